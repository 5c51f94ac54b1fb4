#include "host/Demo.h"

#include "host/CHostMainWindow.h"
#include "tools/mss-simulator/MssSimulator.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextStream>

#include <iostream>

namespace {

/// The CIF (application identity) that the demo server treats as already activated.
constexpr const char* DEMO_ACTIVATED_CIF = "111111";
/// Polling period of the demo, seconds: a request is ready after three polls.
constexpr int DEMO_POLL_SECONDS = 2;
constexpr const char* FORM_PROGRAM_NAME = "ostrel";
/// The demo's language: the plug-in's (DEF_LANGDLL_CODE) and the form program's.
constexpr const char* DEMO_PLUGIN_LANGUAGE = "EN";
constexpr const char* DEMO_FORM_LANGUAGE = "en";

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
    return QDir(options.formProgramDir).absoluteFilePath(QString::fromLatin1(FORM_PROGRAM_NAME));
}

} // namespace

THostDemo::THostDemo()
{
    m_serviceRequests = {
        {"900001", "ready: the certificate request is written at the first poll",
         msssim::kStateWaitForCaId, "Petr", "Svoboda"},
        {"900002", "not processed by the client yet: the plug-in says so and ends",
         msssim::kStateWaitForSignRequest, "Eva", "Novotná"},
        {"900003", "certificate already issued: the dialog keeps polling until you cancel it",
         msssim::kStateExecutedOk, "Jan", "Dvořák"},
    };
}

THostDemo::~THostDemo()
{
    Stop();
}

bool THostDemo::Start(HostOptions& options, QString& error)
{
    if (!m_dir.isValid()) {
        error = QStringLiteral("cannot create a temporary folder: %1").arg(m_dir.errorString());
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
    if (m_server->Start() == 0) {
        error = QStringLiteral("the MSS simulator cannot start: %1")
                    .arg(QString::fromStdString(m_server->LastError()));
        m_server.reset();
        return false;
    }

    QFile file(ConfigPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        error = QStringLiteral("cannot write %1: %2").arg(ConfigPath(), file.errorString());
        return false;
    }
    QTextStream out(&file);
    out << "; rahost --demo: configuration for the MSS simulator inside rahost\n"
        << "[GENERAL]\n"
        << "DEF_LANGDLL_CODE=" << DEMO_PLUGIN_LANGUAGE << '\n'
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
    out.flush();
    file.close();
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot write %1: %2").arg(ConfigPath(), file.errorString());
        return false;
    }
    options.configPath = ConfigPath();

    // The plug-in passes the form program no language; the form program takes it from the
    // definition file in its current directory, which it inherits from the host. So the demo
    // works in its folder, with a definition file there that names the demo's language.
    if (!WriteFormDefinition(error))
        return false;
    for (QString* path :
         {&options.formProgramDir, &options.pluginPath, &options.certificateFile, &options.keyFile})
        if (!path->isEmpty())
            *path = QFileInfo(*path).absoluteFilePath();
    m_previousCurrentDir = QDir::currentPath();
    if (!QDir::setCurrent(m_dir.path())) {
        error = QStringLiteral("cannot work in %1").arg(m_dir.path());
        m_previousCurrentDir.clear();
        return false;
    }
    return true;
}

bool THostDemo::WriteFormDefinition(QString& error) const
{
    QFile file(m_dir.filePath(QStringLiteral("ostrel.xml")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<!-- rahost --demo: the form program in the demo's language -->\n"
                           "<Ostrel>\n  <language>%1</language>\n</Ostrel>\n")
                .arg(QString::fromLatin1(DEMO_FORM_LANGUAGE))
                .toUtf8()) < 0 ||
        !file.flush()) {
        error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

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

QString THostDemo::WelcomeText(const HostOptions& options) const
{
    QString text;
    QTextStream out(&text);
    out << "Demo: an MSS simulator runs inside rahost at "
        << QString::fromStdString(m_server ? m_server->Url() : std::string()) << '\n';
    out << "Activation (QUENDEL): fill in the form, read the activation codes; the request is "
           "ready after three polls ("
        << DEMO_POLL_SECONDS << " s each). CIF " << DEMO_ACTIVATED_CIF
        << " counts as already activated.\n";
    const QString formProgram = FormProgramPath(options);
    if (!QFileInfo(formProgram).isExecutable())
        out << "The form program " << formProgram
            << " is not built: an activation ends with \"The selected request could not be "
               "read.\"\n";
    out << "Reactivation (QUENDEL_REACTIVATON): the demo server knows these service request "
           "numbers:";
    for (const TDemoServiceRequest& request : m_serviceRequests)
        out << "\n  " << QString::fromStdString(request.number) << " - "
            << QString::fromStdString(request.description);
    return text;
}

int RunHostDemo(const HostOptions& options)
{
    HostOptions effective = options;
    THostDemo demo;
    QString error;
    if (!demo.Start(effective, error)) {
        QMessageBox::critical(nullptr, QStringLiteral("rahost --demo"), error);
        return HOST_EXIT_FAILED;
    }

    CHostMainWindow window(effective);
    window.setWindowTitle(window.windowTitle() + QStringLiteral(" (demo)"));
    std::string startError;
    if (!window.StartSession(startError)) {
        QMessageBox::critical(nullptr, QStringLiteral("rahost --demo"),
                              QString::fromStdString(startError));
        return HOST_EXIT_FAILED;
    }

    const QString welcome = demo.WelcomeText(effective);
    auto* banner = new QLabel(welcome);
    banner->setObjectName(QStringLiteral("demoInfo"));
    banner->setTextInteractionFlags(Qt::TextSelectableByMouse);
    banner->setMargin(6);
    auto* dock = new QDockWidget(QStringLiteral("Demo"), &window);
    dock->setObjectName(QStringLiteral("demoDock"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setWidget(banner);
    window.addDockWidget(Qt::TopDockWidgetArea, dock);
    std::cerr << welcome.toStdString() << '\n';

    window.show();
    const int result = QApplication::exec();
    demo.Stop();
    return result;
}
