/*
 * Builds a sandbox in which tests run the plug-in as a host would. The constructor makes a
 * temporary folder, points TMPDIR and the fake form program's environment variables at it, and
 * routes every plug-in dialog through DriveDialog. StartServer is called before Configure, because
 * Configure writes the simulator's URL and CA file into the host configuration and then
 * initialises the plug-in with the recording window and a context pointing at the fixture's
 * strings. Generate then runs a generator. Afterwards, the form log, the temporary folder and the
 * server's recorded requests can be inspected, and XML and PKCS#10 helpers can check the output.
 */
#include "WorkflowFixture.h"

#include "TestPaths.h"
#include "plugin/interface/TRAPlugin.h"
#include "plugin/workflow/TDlgProcessing.h"
#include "plugin/workflow/TDlgRequestNumber.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fstream>

using namespace quendel;

namespace {

// These environment variables are the only channel to the fake form program the plug-in starts, so
// they must be set before Generate.
constexpr const char* FORM_LOG_VARIABLE = "WORKFLOW_FAKE_FORM_LOG";
constexpr const char* FORM_SOURCE_VARIABLE = "WORKFLOW_FAKE_FORM_SOURCE";
constexpr const char* FORM_EXIT_VARIABLE = "WORKFLOW_FAKE_FORM_EXIT";

// Section of each key the tests write.
const std::map<std::string, std::string> KEY_SECTIONS = {
    {"OPT_LOGGING", "OPTIONS"},
    {"OPT_LOG_DEBUG", "OPTIONS"},
    {"OPT_IGNORE_INETSECURITY_ERRS", "OPTIONS"},
    {"DEF_LANGDLL_CODE", "GENERAL"},
    {"CAFILE", "HTTP"},
    {"TIMEOUT", "HTTP"},
    {"RAPLUGIN_KAVISTO_MSS_URL", "PLUGINS"},
    {"RAPLUGIN_KAVISTO_CERTTYPE", "PLUGINS"},
    {"RAPLUGIN_KAVISTO_RACERTTYPE", "PLUGINS"},
    {"RAPLUGIN_KAVISTO_SYSTEM", "PLUGINS"},
    {"RAPLUGIN_KAVISTO_PAYPARENT", "PLUGINS"},
    {"RAPLUGIN_KAVISTO_COMMPERIOD", "PLUGINS"},
    {"RAPLUGIN_KAVISTO_NUBRIX", "PLUGINS"},
    {"RAPLUGIN_KAVISTO_DEMOMODE", "PLUGINS"},
};

// These deleters let unique_ptr free OpenSSL objects with their own free calls on every return
// path.
struct TBioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct TReqFree
{
    void operator()(X509_REQ* request) const { X509_REQ_free(request); }
};

} // namespace

std::intptr_t TRecordingHostWindow::SendMessage(unsigned message, std::uintptr_t wParam,
                                                std::intptr_t lParam)
{
    // lParam carries a C string or null. A null log text is dropped, while a null status text is
    // recorded as a clear.
    const char* text = reinterpret_cast<const char*>(lParam);
    if (message == WM_HOST_LOG && text)
        logLines.emplace_back(text);
    if (message == WM_HOST_STATUS) {
        // Any status other than HOST_STATUS_SHOW is recorded as "". onStatus runs after the push,
        // so it already sees the new entry.
        statuses.emplace_back(wParam == HOST_STATUS_SHOW && text ? text : "");
        if (onStatus)
            onStatus(statuses.back());
    }
    return 0;
}

bool TRecordingHostWindow::LogContains(const std::string& part) const
{
    for (const std::string& line : logLines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// Constructing m_boxes installs it as the global message boxes and dialog runner until the fixture
// is destroyed.
TWorkflowFixture::TWorkflowFixture() : m_boxes(std::make_unique<TScriptedBoxes>())
{
    m_tempDir = m_dir.filePath(QStringLiteral("tmp")).toStdString();
    QDir().mkpath(QString::fromStdString(m_tempDir));
    // The data file of a run is made in TMPDIR: a folder of this test shows what is left.
    qputenv("TMPDIR", QByteArray::fromStdString(m_tempDir));
    qputenv(FORM_LOG_VARIABLE, m_dir.filePath(QStringLiteral("form-arguments.txt")).toUtf8());
    SetFormSource(RequestDataFixture());
    // The exit code is unset so that one set by an earlier fixture in the same process does not
    // carry over.
    qunsetenv(FORM_EXIT_VARIABLE);
    m_configPath = m_dir.filePath(QStringLiteral("host.cfg")).toStdString();
    // The trailing '/' is kept, since the path is handed to the host context as it stands.
    m_formDir = std::string(QUENDEL_BINARY_DIR) + "/tests/";
    m_boxes->onDialog = [this](QDialog& dialog) { return DriveDialog(dialog); };
}

// The server is stopped first. The members then unwind in reverse order: m_boxes restores the
// previous handlers, and m_dir removes the folder with everything left in it.
TWorkflowFixture::~TWorkflowFixture()
{
    if (m_server)
        m_server->Stop();
    qunsetenv(FORM_SOURCE_VARIABLE);
    qunsetenv(FORM_EXIT_VARIABLE);
    qunsetenv(FORM_LOG_VARIABLE);
}

// A new call replaces and destroys any earlier simulator. Any nonzero result of Start counts as
// started.
bool TWorkflowFixture::StartServer(msssim::ServiceSettings service)
{
    msssim::MssSimulatorOptions options;
    options.service = std::move(service);
    m_server = std::make_unique<msssim::MssSimulator>(options);
    return m_server->Start() != 0;
}

// Without a server, CAFILE and the MSS URL are written with empty values.
bool TWorkflowFixture::Configure(const std::map<std::string, std::string>& overrides)
{
    std::map<std::string, std::string> values = {
        {"OPT_LOGGING", "1"},
        {"DEF_LANGDLL_CODE", "CZ"}, // the language stays from run to run unless set
        {"CAFILE", m_server ? m_server->CaCertificateFile() : ""},
        {"TIMEOUT", "30"},
        {"RAPLUGIN_KAVISTO_MSS_URL", m_server ? m_server->Url() : ""},
        {"RAPLUGIN_KAVISTO_CERTTYPE", "MOBILE_QUALIFIED"},
        {"RAPLUGIN_KAVISTO_RACERTTYPE", "KAVISTO_RA"},
        {"RAPLUGIN_KAVISTO_SYSTEM", "CRM_TEST"},
        {"RAPLUGIN_KAVISTO_PAYPARENT", "PP-77"},
        {"RAPLUGIN_KAVISTO_COMMPERIOD", "3600"},
        {"RAPLUGIN_KAVISTO_NUBRIX", "workflow_fake_form"},
    };
    for (const auto& [key, value] : overrides)
        values[key] = value;

    // Both maps are ordered, so sections come out as GENERAL, HTTP, OPTIONS, PLUGINS, with keys
    // sorted inside each. An override {"TIMEOUT","5"} lands in HTTP beside CAFILE.
    std::map<std::string, std::vector<std::string>> sections;
    for (const auto& [key, value] : values)
        sections[KEY_SECTIONS.at(key)].push_back(key + "=" + value);
    std::ofstream out(m_configPath, std::ios::trunc);
    for (const auto& [section, lines] : sections) {
        out << '[' << section << "]\n";
        for (const std::string& line : lines)
            out << line << '\n';
    }
    out.close();
    // The stream is checked after close so that a failed final flush also counts as failure.
    if (!out)
        return false;

    m_context = HostContext();
    // The context keeps raw pointers into m_configPath and m_formDir. SetFormProgramDir therefore
    // has to come before Configure, and neither string may change while the plug-in may still use
    // them.
    m_context.configPath = m_configPath.c_str();
    m_context.formProgramDir = m_formDir.c_str();

    // A fresh generator list on this configuration: the plug-in's own entry, then the two
    // generators.
    TRAPlugin& plugin = TRAPlugin::Instance();
    CString id, flags;
    std::uint32_t major = 0, minor = 0;
    int kind = 0, count = 0;
    // The info outputs are discarded; only the generator count from the init call decides the
    // result.
    plugin.Dispatch(OP_GET_INFO, &id, &major, &minor, &kind, &flags, nullptr);
    plugin.DispatchVirtual(nullptr, OP_VIRTUAL_INIT, &m_window, &m_context, &count, nullptr,
                           nullptr, nullptr);
    return count == 2;
}

// The output path is always OutputPath(), and the plug-in's return value is passed back unchanged.
int TWorkflowFixture::Generate(const std::string& identifier)
{
    CString id(identifier);
    CString output(OutputPath());
    CString a, b;
    int number = -5;
    return TRAPlugin::Instance().DispatchVirtual(&id, OP_VIRTUAL_GENERATE, nullptr, &output, &a,
                                                 &number, &b, nullptr);
}

void TWorkflowFixture::SetFormSource(const std::string& path)
{
    qputenv(FORM_SOURCE_VARIABLE, QByteArray::fromStdString(path));
}

void TWorkflowFixture::SetFormExitCode(int code)
{
    qputenv(FORM_EXIT_VARIABLE, QByteArray::number(code));
}

// If the fake program never ran, the log file is absent, the stream fails and the list stays
// empty.
std::vector<std::string> TWorkflowFixture::FormArguments() const
{
    std::vector<std::string> arguments;
    std::ifstream in(m_dir.filePath(QStringLiteral("form-arguments.txt")).toStdString());
    for (std::string line; std::getline(in, line);)
        arguments.push_back(line);
    return arguments;
}

// QDir::Files lists plain files only, by name, without their folder.
std::vector<std::string> TWorkflowFixture::LeftoverTempFiles() const
{
    std::vector<std::string> files;
    for (const QString& name : QDir(QString::fromStdString(m_tempDir)).entryList(QDir::Files))
        files.push_back(name.toStdString());
    return files;
}

std::string TWorkflowFixture::OutputPath() const
{
    return m_dir.filePath(QStringLiteral("certificate-request.xml")).toStdString();
}

std::string TWorkflowFixture::ConfigPath() const
{
    return m_configPath;
}

// Each GetReq call is one tick. A dialog that never closes stops the loop at maxTicks, returning
// 20 by default.
int TWorkflowFixture::TickUntilClosed(TDlgProcessing& dialog, int maxTicks)
{
    int ticks = 0;
    while (dialog.isVisible() && ticks < maxTicks) {
        dialog.GetReq();
        ++ticks;
    }
    return ticks;
}

// m_server is dereferenced unchecked, so StartServer must have been called.
std::vector<msssim::ReceivedRequest> TWorkflowFixture::RequestsFor(const std::string& command) const
{
    std::vector<msssim::ReceivedRequest> result;
    for (const msssim::ReceivedRequest& request : m_server->Requests())
        if (request.command == command)
            result.push_back(request);
    return result;
}

// Dialogs are told apart by type. Only the two workflow dialogs are driven, and any other dialog
// runs modally.
int TWorkflowFixture::DriveDialog(QDialog& dialog)
{
    if (auto* numberDialog = qobject_cast<TDlgRequestNumber*>(&dialog)) {
        ++requestNumberRuns;
        // The dialog is shown without exec so that the loop can click it and read isVisible.
        // Visibility turning false means OK was accepted, and the loop stops there.
        numberDialog->show();
        auto* edit = numberDialog->findChild<QLineEdit*>(QStringLiteral("3020"));
        auto* ok = numberDialog->findChild<QPushButton*>(QStringLiteral("1"));
        for (const std::string& text : requestNumberInputs) {
            if (!numberDialog->isVisible())
                break;
            // setText replaces the field on each try, unlike typed keys. With inputs {"  ",
            // "900001"}, the first try is refused and the second accepted.
            edit->setText(QString::fromStdString(text));
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        if (numberDialog->isVisible())
            QTest::mouseClick(numberDialog->findChild<QPushButton*>(QStringLiteral("2")),
                              Qt::LeftButton);
        return numberDialog->result();
    }
    if (auto* processing = qobject_cast<TDlgProcessing*>(&dialog)) {
        ++processingRuns;
        processing->show();
        if (processingScript)
            processingScript(*processing);
        else
            TickUntilClosed(*processing);
        // Escape on a still open QDialog rejects it, so the returned result is Rejected.
        if (processing->isVisible())
            QTest::keyClick(processing, Qt::Key_Escape);
        return processing->result();
    }
    return dialog.exec();
}

bool VerifyPkcs10(const std::string& pem, std::string& subject)
{
    // The memory BIO reads pem in place, and pem outlives it within this function.
    std::unique_ptr<BIO, TBioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return false;
    std::unique_ptr<X509_REQ, TReqFree> request(
        PEM_read_bio_X509_REQ(bio.get(), nullptr, nullptr, nullptr));
    if (!request)
        return false;
    // get0 returns the key still owned by the request, so it is not freed here. Verification
    // counts only when X509_REQ_verify returns exactly 1.
    EVP_PKEY* key = X509_REQ_get0_pubkey(request.get());
    if (!key || X509_REQ_verify(request.get(), key) != 1)
        return false;
    std::unique_ptr<BIO, TBioFree> out(BIO_new(BIO_s_mem()));
    // ESC_MSB is removed from the RFC 2253 flags, so bytes with the high bit set, such as UTF-8
    // letters, are printed as they are rather than escaped.
    X509_NAME_print_ex(out.get(), X509_REQ_get_subject_name(request.get()), 0,
                       XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long length = BIO_get_mem_data(out.get(), &data);
    // data points into the BIO's buffer and is copied before the BIO is freed.
    subject.assign(data, static_cast<std::size_t>(length));
    return true;
}

std::string RequestDataFixture()
{
    return std::string(QUENDEL_TEST_DATA_DIR) + "/workflow/request-data.xml";
}

std::vector<std::string> ChildNames(TXml& document, const std::string& path)
{
    std::vector<std::string> names;
    for (const TXmlNode& node : document.GetNodes(path + "/*"))
        names.push_back(node.Name());
    return names;
}

std::string Text(TXml& document, const std::string& path)
{
    // The placeholder is set first and stays when GetElmData finds no element, which makes a
    // missing element visible in a failed comparison.
    std::string text = "<missing " + path + ">";
    document.GetElmData(path, text);
    return text;
}

std::string ElementText(const std::string& xml, const std::string& path)
{
    TXml document;
    std::string text;
    // If the XML fails to load, GetElmData is skipped and the empty string is returned.
    if (document.LoadXml(xml.data(), xml.size()))
        document.GetElmData(path, text);
    return text;
}
