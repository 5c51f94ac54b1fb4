/*
 * Runs rahost's demo: an MSS simulator inside the process, with a configuration and a form
 * definition in a temporary folder. THostDemo::Start starts the simulator seeded with three
 * service requests. It writes a configuration pointing at the simulator's URL and CA file, and
 * writes the form program's definition file. Last, it makes the option paths absolute and makes
 * the folder the current directory. Stop stops the simulator and restores the previous current
 * directory. RunHostDemo first removes folders left by finished demos. It then starts the demo,
 * opens the main window with an information dock and runs the event loop.
 */
#include "host/Demo.h"

#include "host/CHostMainWindow.h"
#include "host/HostTexts.h"
#include "host/TQuitOnSignals.h"
#include "tools/mss-simulator/MssSimulator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <iostream>

#include <signal.h>
#include <unistd.h>

namespace {

/// The CIF (application identity) that the demo server treats as already activated.
constexpr const char* DEMO_ACTIVATED_CIF = "111111";
/// Polling period of the demo, seconds: a request is ready after three polls.
constexpr int DEMO_POLL_SECONDS = 2;
// Used both as the plug-in's NUBRIX setting and to find the form program's executable in
// formProgramDir.
constexpr const char* FORM_PROGRAM_NAME = "ostrel";
/// Beginning of the names of the demo's folders in the temporary directory; the owner's process
/// number follows, so that a later demo can tell a left-over folder from a live one.
constexpr const char* DEMO_FOLDER_PREFIX = "rahost-demo-";

/// The plug-in's language code (DEF_LANGDLL_CODE) and the form program's (its definition file).
const char* PluginLanguageCode(THostLanguage language)
{
    // Any language other than Czech falls back to English.
    return language == THostLanguage::Czech ? "CS" : "EN";
}
const char* FormLanguageCode(THostLanguage language)
{
    return language == THostLanguage::Czech ? "cz" : "en";
}

// Signal 0 sends nothing and only checks the process; EPERM means it exists under another user, so
// it still counts as alive. Numbers of 0 or less are never alive.
bool ProcessAlive(qint64 pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// One request in one fixed state; the common name joins the given name and surname, so "Petr" and
// "Svoboda" give "Petr Svoboda".
msssim::ServiceRequestSeed Seed(const TDemoServiceRequest& request)
{
    msssim::ServiceRequestSeed seed;
    seed.reqId = request.number;
    seed.states = {request.state};
    seed.userData = {{"CountryName", "CZ"},
                     {"CommonName", request.givenName + " " + request.surname},
                     {"GivenName", request.givenName},
                     {"SurName", request.surname}};
    return seed;
}

QString FormProgramPath(const HostOptions& options)
{
    // A relative formProgramDir would resolve against the current directory; Start makes it
    // absolute before changing that directory.
    return QDir(options.formProgramDir).absoluteFilePath(QString::fromLatin1(FORM_PROGRAM_NAME));
}

} // namespace

// The folder's name is the prefix, this process's number, then "-XXXXXX", under the system
// temporary path; with process 4242 it begins "rahost-demo-4242-".
THostDemo::THostDemo(THostLanguage language)
    : m_language(language),
      m_dir(QDir(QDir::tempPath())
                .filePath(QString::fromLatin1(DEMO_FOLDER_PREFIX) +
                          QString::number(QCoreApplication::applicationPid()) +
                          QStringLiteral("-XXXXXX")))
{
    // One request per simulator state, each with the description the welcome text shows.
    m_serviceRequests = {
        {"900001", "ready: the certificate request is written at the first poll",
         msssim::kStateWaitForCaId, "Petr", "Svoboda"},
        {"900002", "not processed by the client yet: the plug-in says so and ends",
         msssim::kStateWaitForSignRequest, "Eva", "Novotná"},
        {"900003", "certificate already issued: the dialog keeps polling until you cancel it",
         msssim::kStateExecutedOk, "Jan", "Dvořák"},
    };
}

// For a folder "rahost-demo-4242-abc123", the text after the prefix is "4242-abc123", and its
// first part gives process 4242. The folder is removed only if that number parses, the entry is no
// symbolic link, it belongs to this user and process 4242 no longer runs. Returns how many folders
// were removed.
int THostDemo::RemoveLeftOverFolders(const QString& tempDir)
{
    int removed = 0;
    const QFileInfoList folders =
        QDir(tempDir).entryInfoList({QString::fromLatin1(DEMO_FOLDER_PREFIX) + QStringLiteral("*")},
                                    QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& folder : folders) {
        // rahost-demo-<pid>-XXXXXX of this user whose process is gone.
        const QString rest = folder.fileName().mid(int(std::strlen(DEMO_FOLDER_PREFIX)));
        bool isNumber = false;
        const qint64 pid = rest.section(u'-', 0, 0).toLongLong(&isNumber);
        if (!isNumber || folder.isSymLink() || folder.ownerId() != ::getuid() || ProcessAlive(pid))
            continue;
        if (QDir(folder.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

THostDemo::~THostDemo()
{
    Stop();
}

bool THostDemo::Start(HostOptions& options, QString& error)
{
    // The temporary folder may fail to be created; every later step writes into it.
    if (!m_dir.isValid()) {
        error = HostText("cannot create a temporary folder: %1").arg(m_dir.errorString());
        return false;
    }

    msssim::MssSimulatorOptions serverOptions;
    serverOptions.caOutFile = m_dir.filePath(QStringLiteral("demo-ca.pem")).toStdString();
    serverOptions.service.activatedCifs = {DEMO_ACTIVATED_CIF};
    for (const TDemoServiceRequest& request : m_serviceRequests)
        serverOptions.service.serviceRequests.push_back(Seed(request));
    serverOptions.log = [](const std::string& line) {
        std::cerr << "mss-simulator: " << line << '\n';
    };
    m_server = std::make_unique<msssim::MssSimulator>(serverOptions);
    // A result of 0 is treated as failure; the error is read before the simulator is released.
    if (m_server->Start() == 0) {
        error = HostText("the MSS simulator cannot start: %1")
                    .arg(QString::fromStdString(m_server->LastError()));
        m_server.reset();
        return false;
    }

    QFile file(ConfigPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        error = HostText("cannot write %1: %2").arg(ConfigPath(), file.errorString());
        return false;
    }
    QTextStream out(&file);
    // COMMPERIOD carries DEMO_POLL_SECONDS, the polling period the welcome text names; CAFILE and
    // the MSS URL come from the running simulator.
    out << "; rahost --demo: configuration for the MSS simulator inside rahost\n"
        << "[GENERAL]\n"
        << "DEF_LANGDLL_CODE=" << PluginLanguageCode(m_language) << '\n'
        << "[OPTIONS]\n"
        << "OPT_LOGGING=1\n"
        << "OPT_LOG_DEBUG=0\n"
        << "OPT_USEIEPARAMS=1\n"
        << "OPT_IGNORE_INETSECURITY_ERRS=0\n"
        << "[HTTP]\n"
        << "TIMEOUT=30\n"
        << "CAFILE=" << QString::fromStdString(m_server->CaCertificateFile()) << '\n'
        << "[PLUGINS]\n"
        << "RAPLUGIN_KAVISTO_MSS_URL=" << QString::fromStdString(m_server->Url()) << '\n'
        << "RAPLUGIN_KAVISTO_CERTTYPE=KAVISTO\n"
        << "RAPLUGIN_KAVISTO_RACERTTYPE=KAVISTO_RA\n"
        << "RAPLUGIN_KAVISTO_SYSTEM=RAHOST_DEMO\n"
        << "RAPLUGIN_KAVISTO_COMMPERIOD=" << DEMO_POLL_SECONDS << '\n'
        << "RAPLUGIN_KAVISTO_NUBRIX=" << FORM_PROGRAM_NAME << '\n';
    // Flushing and closing before checking the error also catches failures that show only when the
    // data reaches the file.
    out.flush();
    file.close();
    if (file.error() != QFileDevice::NoError) {
        error = HostText("cannot write %1: %2").arg(ConfigPath(), file.errorString());
        return false;
    }
    options.configPath = ConfigPath();

    // The plug-in passes the form program no language; the form program takes it from the
    // definition file in its current directory, which it inherits from the host. So the demo
    // works in its folder, with a definition file there that names the demo's language.
    if (!WriteFormDefinition(error))
        return false;
    // Relative paths must become absolute before the current directory changes, or they would
    // resolve inside the demo folder.
    for (QString* path :
         {&options.formProgramDir, &options.pluginPath, &options.certificateFile, &options.keyFile})
        if (!path->isEmpty())
            *path = QFileInfo(*path).absoluteFilePath();
    // Remembered for Stop; cleared on failure so that Stop does not switch directories.
    m_previousCurrentDir = QDir::currentPath();
    if (!QDir::setCurrent(m_dir.path())) {
        error = HostText("cannot work in %1").arg(m_dir.path());
        m_previousCurrentDir.clear();
        return false;
    }
    return true;
}

QString THostDemo::FormDefinitionPath() const
{
    return m_dir.filePath(QStringLiteral("ostrel.xml"));
}

// Writes the definition file that names the demo's form language; a failed open, write or flush
// reports the file name and the error.
bool THostDemo::WriteFormDefinition(QString& error) const
{
    // No "--" may appear inside an XML comment.
    QFile file(FormDefinitionPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<!-- The form program of the rahost demo, in the demo's "
                                  "language. -->\n"
                                  "<Ostrel>\n  <language>%1</language>\n</Ostrel>\n")
                       .arg(QString::fromLatin1(FormLanguageCode(m_language)))
                       .toUtf8()) < 0 ||
        !file.flush()) {
        error = HostText("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

// The previous directory is restored once, because it is cleared afterwards; later calls only stop
// the server again.
void THostDemo::Stop()
{
    if (m_server)
        m_server->Stop();
    if (!m_previousCurrentDir.isEmpty()) {
        QDir::setCurrent(m_previousCurrentDir);
        m_previousCurrentDir.clear();
    }
}

QString THostDemo::ConfigPath() const
{
    return m_dir.filePath(QStringLiteral("rahost-demo.cfg"));
}

// Builds the demo's guide: the server URL (empty without a server), the activation steps with the
// polling period and the pre-activated CIF, and a note when the form program cannot be executed.
// Then come the known service request numbers.
QString THostDemo::WelcomeText(const HostOptions& options) const
{
    QStringList lines;
    lines << HostText("Demo: an MSS simulator runs inside rahost at %1")
                 .arg(QString::fromStdString(m_server ? m_server->Url() : std::string()));
    lines << HostText("Activation (QUENDEL): fill in the form, read the activation codes; the "
                      "request is ready after three polls (%1 s each). CIF %2 counts as already "
                      "activated.")
                 .arg(DEMO_POLL_SECONDS)
                 .arg(QString::fromLatin1(DEMO_ACTIVATED_CIF));
    const QString formProgram = FormProgramPath(options);
    if (!QFileInfo(formProgram).isExecutable()) {
        // The plug-in's own message for a request that could not be read, in its language.
        const char* unreadable = m_language == THostLanguage::Czech
                                     ? "Zvolenou žádost se nepodařilo načíst."
                                     : "The selected request could not be read.";
        lines << HostText("The form program %1 is not built: an activation ends with \"%2\"")
                     .arg(formProgram, QString::fromUtf8(unreadable));
    }
    lines << HostText("Reactivation (QUENDEL_REACTIVATON): the demo server knows these service "
                      "request numbers:");
    for (const TDemoServiceRequest& request : m_serviceRequests)
        lines << QStringLiteral("  %1 - %2")
                     .arg(QString::fromStdString(request.number),
                          HostText(request.description.c_str()));
    // Lines are joined with newlines, both for the dock label and for standard error.
    return lines.join(u'\n');
}

// The dock has no features, so it cannot be closed, moved or floated.
void ShowDemoInfo(CHostMainWindow& window, const QString& welcome)
{
    window.setWindowTitle(window.windowTitle() + HostText(" (demo)"));
    auto* banner = new QLabel(welcome);
    banner->setObjectName(QStringLiteral("demoInfo"));
    banner->setTextInteractionFlags(Qt::TextSelectableByMouse);
    banner->setMargin(6);
    auto* dock = new QDockWidget(HostText("Demo"), &window);
    dock->setObjectName(QStringLiteral("demoDock"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setWidget(banner);
    window.addDockWidget(Qt::TopDockWidgetArea, dock);
}

// The demo is declared before the window, so on return the window (and its session) is destroyed
// before the demo's destructor stops the server again.
int RunHostDemo(const HostOptions& options)
{
    HostOptions effective = options;
    // Cleans up after earlier demos whose processes are gone; this demo's own folder belongs to a
    // live process.
    THostDemo::RemoveLeftOverFolders(QDir::tempPath());
    // Ended by a signal, the demo still stops its server and removes its folder.
    TQuitOnSignals quitOnSignals;
    THostDemo demo(HostLanguage());
    QString error;
    // On failure nothing has been shown yet; the error goes to a message box and the exit code is
    // HOST_EXIT_FAILED.
    if (!demo.Start(effective, error)) {
        QMessageBox::critical(nullptr, QStringLiteral("rahost --demo"), error);
        return HOST_EXIT_FAILED;
    }

    CHostMainWindow window(effective);
    std::string startError;
    if (!window.StartSession(startError)) {
        QMessageBox::critical(nullptr, QStringLiteral("rahost --demo"),
                              QString::fromStdString(startError));
        return HOST_EXIT_FAILED;
    }
    const QString welcome = demo.WelcomeText(effective);
    ShowDemoInfo(window, welcome);
    // The same text also goes to standard error.
    std::cerr << welcome.toStdString() << '\n';

    window.show();
    const int result = QApplication::exec();
    // Restores the current directory and stops the server as soon as the event loop ends.
    demo.Stop();
    return result;
}
