/*
 * Drives one plug-in session through TPluginLibrary. Start checks the configuration file, reads
 * the optional certificate and key, fills the HostContext, loads the library and makes the
 * start-up calls in the order ra_plugin.h gives, collecting each described generator. Generate
 * runs OP_VIRTUAL_GENERATE by identifier. The context holds c_str() pointers into the session's
 * own strings, so these must stay unchanged while the plug-in may read them.
 */
#include "host/THostSession.h"

#include <QFile>
#include <QFileInfo>

namespace {

// On failure `error` names the file by `what` and gives Qt's reason; `text` is only assigned on
// success.
bool ReadTextFile(const QString& path, const char* what, std::string& text, std::string& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = std::string("cannot read the ") + what + " " + path.toStdString() + ": " +
                file.errorString().toStdString();
        return false;
    }
    text = file.readAll().toStdString();
    return true;
}

} // namespace

THostSession::~THostSession()
{
    Stop();
}

bool THostSession::Start(const HostOptions& options, IHostWindow* window, std::string& error)
{
    // Ends any earlier session before the strings and context it pointed into are overwritten.
    Stop();
    m_generators.clear();

    // The plug-in reads a missing configuration file as an empty one; the host says so clearly.
    const QFileInfo config(options.configPath);
    if (options.configPath.isEmpty() || !config.isFile() || !config.isReadable()) {
        error = "cannot read the configuration file " + options.configPath.toStdString();
        return false;
    }
    m_configPath = config.absoluteFilePath().toStdString();
    m_formProgramDir = options.formProgramDir.toStdString();
    // The plug-in puts this folder directly before the program's file name, so "/usr/bin" becomes
    // "/usr/bin/"; an empty folder stays empty.
    if (!m_formProgramDir.empty() && m_formProgramDir.back() != '/')
        m_formProgramDir += '/';

    m_certificate = OperatorCertificate();
    m_certificatePem.clear();
    m_privateKeyPem.clear();
    if (!options.certificateFile.isEmpty()) {
        if (!ReadTextFile(options.certificateFile, "operator certificate", m_certificatePem,
                          error) ||
            !ReadTextFile(options.keyFile, "operator key", m_privateKeyPem, error))
            return false;
        if (m_certificatePem.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
            error = "the operator certificate " + options.certificateFile.toStdString() +
                    " is not a PEM certificate";
            return false;
        }
        m_certificate.certificatePem = m_certificatePem.c_str();
        m_certificate.privateKeyPem = m_privateKeyPem.c_str();
    }

    m_context = HostContext();
    m_context.configPath = m_configPath.c_str();
    m_context.formProgramDir = m_formProgramDir.c_str();
    // certificatePem is set only when a certificate file was given, so without one this slot stays
    // null.
    m_context.operatorCertificate = m_certificate.certificatePem ? &m_certificate : nullptr;

    if (!m_library.Load(options.pluginPath.toStdString(), error))
        return false;
    // Set right after loading, so Stop pairs OP_INIT with OP_TERM.
    m_started = true;

    m_library.Dispatch(OP_INIT, window, &m_context);

    // The plug-in's own entry.
    THostGeneratorInfo own;
    CString id, flags, name, group;
    std::uint32_t major = 0, minor = 0;
    int kind = 0, number = 0;
    // OP_GET_INFO rebuilds the plug-in's generator list, so it must come before OP_VIRTUAL_INIT;
    // if either call fails, the own entry is left out.
    if (m_library.Dispatch(OP_GET_INFO, &id, &major, &minor, &kind, &flags) == 0 &&
        m_library.Dispatch(OP_GET_NAME, &name, &group, &number) == 0) {
        m_generators.push_back(
            {id.Str(), name.Str(), group.Str(), flags.Str(), kind, number, major, minor, false});
    }

    // The virtual generators.
    int count = 0;
    // count stays 0 when the plug-in stores no number, which leaves the loop empty.
    m_library.DispatchVirtual(nullptr, OP_VIRTUAL_INIT, window, &m_context, &count);
    for (int i = 0; i < count; ++i) {
        THostGeneratorInfo info;
        CString vid, vflags, vname, vgroup;
        // A generator whose descriptor calls fail is skipped, so m_generators may hold fewer than
        // count virtual entries.
        if (m_library.DispatchVirtual(RAIndexArg(static_cast<std::uint32_t>(i)),
                                      OP_VIRTUAL_GET_INFO, &vid, &info.majorVersion,
                                      &info.minorVersion, &info.kind, &vflags) != 0)
            continue;
        if (m_library.DispatchVirtual(&vid, OP_VIRTUAL_GET_NAME, &vname, &vgroup, &info.number) !=
            0)
            continue;
        info.identifier = vid.Str();
        info.flagText = vflags.Str();
        info.name = vname.Str();
        info.group = vgroup.Str();
        info.isVirtual = true;
        m_generators.push_back(info);
    }
    return true;
}

void THostSession::Stop()
{
    // A second Stop sends no OP_TERM, and Unload then finds no handle.
    if (m_started)
        m_library.Dispatch(OP_TERM);
    m_started = false;
    m_library.Unload();
}

int THostSession::Generate(const std::string& identifier, const std::string& outputPath,
                           const std::string* parameterText)
{
    if (!m_started)
        return RA_RESULT_FAILED;
    CString id(identifier);
    CString output(outputPath);
    // These outputs exist only because the operation writes them; their contents are dropped.
    CString outA, outB;
    int outInt = 0;
    CString parameters(parameterText ? *parameterText : std::string());
    return m_library.DispatchVirtual(&id, OP_VIRTUAL_GENERATE, nullptr, &output, &outA, &outInt,
                                     &outB, parameterText ? &parameters : nullptr);
}
