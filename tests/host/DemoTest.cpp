// rahost --demo: the simulator inside the host with a configuration of its own, and runs through
// the host window against it with the plug-in loaded as a host loads it. The plug-in's dialogs
// and boxes are real modal windows here, answered through their widgets.
#include "host/Demo.h"
#include "form/data/AppSettings.h"
#include "form/data/DefinitionFile.h"
#include "host/CHostMainWindow.h"
#include "host/HostCommandLine.h"
#include "tools/mss-simulator/MssSimulator.h"

#include "TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sstream>

namespace {

// Answers the modal windows that open while a generation runs: types `requestNumber` into the
// request-number dialog, lets the processing dialog poll, records and closes message boxes.
class TModalAnswerer : public QObject
{
public:
    explicit TModalAnswerer(QString requestNumber) : m_requestNumber(std::move(requestNumber))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Answer(); });
        m_timer.start(20);
    }

    QStringList boxes;
    bool sawProcessingDialog = false;

private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal->objectName() == QLatin1String("3004")) {
            modal->findChild<QLineEdit*>(QStringLiteral("3020"))->setText(m_requestNumber);
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        } else if (modal->objectName() == QLatin1String("3002")) {
            sawProcessingDialog = true; // its own timer polls the demo server
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        }
    }

    QString m_requestNumber;
    QTimer m_timer;
};

struct TDemoRun
{
    explicit TDemoRun(THostLanguage language = THostLanguage::English) : demo(language) {}

    QTemporaryDir dir;
    THostDemo demo;
    HostOptions options;

    bool Start()
    {
        options.formProgramDir = dir.path(); // no form program here
        options.pluginPath = QStringLiteral(QUENDEL_PLUGIN_PATH);
        QString error;
        const bool started = demo.Start(options, error);
        if (!started)
            qWarning() << error;
        return started;
    }

    QString OutputPath() const { return dir.filePath(QStringLiteral("request.xml")); }
};

} // namespace

class DemoTest : public QObject
{
    Q_OBJECT

private slots:
    void configurationForTheEmbeddedServer()
    {
        TDemoRun run;
        QVERIFY(run.Start());
        msssim::MssSimulator* server = run.demo.Server();
        QVERIFY(server && server->IsRunning());
        QCOMPARE(run.options.configPath, run.demo.ConfigPath());

        QSettings config(run.options.configPath, QSettings::IniFormat);
        const QString url =
            config.value(QStringLiteral("PLUGINS/RAPLUGIN_KAVISTO_MSS_URL")).toString();
        QCOMPARE(url.toStdString(), server->Url());
        QVERIFY(url.startsWith(QStringLiteral("https://127.0.0.1:")));
        const QString caFile = config.value(QStringLiteral("HTTP/CAFILE")).toString();
        QCOMPARE(caFile.toStdString(), server->CaCertificateFile());
        QVERIFY(QFile::exists(caFile));
        QCOMPARE(config.value(QStringLiteral("OPTIONS/OPT_IGNORE_INETSECURITY_ERRS")).toInt(), 0);
        QCOMPARE(config.value(QStringLiteral("PLUGINS/RAPLUGIN_KAVISTO_NUBRIX")).toString(),
                 QStringLiteral("ostrel"));

        const QString welcome = run.demo.WelcomeText(run.options);
        QVERIFY(welcome.contains(QString::fromStdString(server->Url())));
        for (const TDemoServiceRequest& request : run.demo.ServiceRequests()) {
            QVERIFY(welcome.contains(QString::fromStdString(request.number)));
            QVERIFY(server->FindRequest(request.number).has_value());
        }
        QVERIFY(welcome.contains(QStringLiteral("is not built")));
    }

    // Runs through the host window: the request number typed into the plug-in's dialog, the
    // boxes the run shows, its result and what the request view then holds.
    void generationThroughTheHostWindow_data()
    {
        QTest::addColumn<QString>("generator");
        QTest::addColumn<QString>("requestNumber");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("processingDialog");
        QTest::addColumn<QString>("box"); // the one box shown, empty for none
        QTest::addColumn<bool>("boxStartsOnly"); // the box's text starts with `box`
        QTest::addColumn<QStringList>("request");
        QTest::newRow("reactivation")
            << "QUENDEL_REACTIVATON" << "900001" << RA_RESULT_OK << true << QString() << false
            << QStringList{"<Client>QUENDEL_REACTIVATON</Client>", "<ReqId>900001</ReqId>",
                           "BEGIN CERTIFICATE REQUEST"};
        QTest::newRow("reactivation not processed yet")
            << "QUENDEL_REACTIVATON" << "900002" << RA_RESULT_CANCELLED << false
            << "Application for reactivation 900002 has not been received yet, contact your "
               "client."
            << false << QStringList();
        QTest::newRow("activation without the form program")
            << "QUENDEL" << QString() << RA_RESULT_FAILED << false
            << "The selected request could not be read." << true << QStringList();
    }

    void generationThroughTheHostWindow()
    {
        QFETCH(QString, generator);
        QFETCH(QString, requestNumber);
        QFETCH(int, result);
        QFETCH(bool, processingDialog);
        QFETCH(QString, box);
        QFETCH(bool, boxStartsOnly);
        QFETCH(QStringList, request);
        TDemoRun run;
        QVERIFY(run.Start());
        CHostMainWindow window(run.options);
        std::string error;
        QVERIFY2(window.StartSession(error), error.c_str());
        window.show();

        TModalAnswerer answerer(requestNumber);
        QCOMPARE(window.GenerateTo(generator, run.OutputPath()), result);
        if (processingDialog)
            QVERIFY(answerer.sawProcessingDialog);
        if (box.isEmpty()) {
            QVERIFY(answerer.boxes.isEmpty());
        } else {
            QCOMPARE(answerer.boxes.size(), 1);
            if (boxStartsOnly)
                QVERIFY2(answerer.boxes[0].startsWith(box), qPrintable(answerer.boxes[0]));
            else
                QCOMPARE(answerer.boxes[0], box);
        }
        const QString view = window.RequestView()->toPlainText();
        for (const QString& part : request)
            QVERIFY2(view.contains(part), qPrintable(part));
    }

    // The command-line mode answers the question for the request number itself: a reactivation
    // runs to the written request with nobody at the window.
    void reactivationFromTheCommandLine()
    {
        TDemoRun run;
        QVERIFY(run.Start());
        run.options.generateId = QStringLiteral("QUENDEL_REACTIVATON");
        run.options.requestNumber = QStringLiteral("900001");
        run.options.outputPath = run.OutputPath();
        std::ostringstream err;
        QCOMPARE(RunCommandLine(run.options, err), HOST_EXIT_OK);
        QFile file(run.OutputPath());
        QVERIFY2(file.open(QIODevice::ReadOnly), err.str().c_str());
        const QByteArray request = file.readAll();
        QVERIFY(request.contains("<Client>QUENDEL_REACTIVATON</Client>"));
        QVERIFY(request.contains("<ReqId>900001</ReqId>"));
    }

    // The plug-in passes the form program no language: the form program finds the demo's in
    // the definition file of its current directory, which the demo provides. A stand-in form
    // program keeps what it finds there, and the form program's own reader reads it.
    void formProgramFindsTheDemosLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("formLanguage");
        QTest::addColumn<QByteArray>("pluginLanguage");
        QTest::newRow("cs") << int(THostLanguage::Czech) << "cz" << QByteArray("CS");
        QTest::newRow("en") << int(THostLanguage::English) << "en" << QByteArray("EN");
    }

    void formProgramFindsTheDemosLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, formLanguage);
        QFETCH(QByteArray, pluginLanguage);
        TDemoRun run(static_cast<THostLanguage>(language));
        const QString seen = run.dir.filePath(QStringLiteral("seen.xml"));
        QFile program(run.dir.filePath(QStringLiteral("ostrel")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write(QStringLiteral("#!/bin/sh\ncp ostrel.xml '%1'\n").arg(seen).toUtf8());
        program.close();
        QVERIFY(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
        const QString before = QDir::currentPath();
        QVERIFY(run.Start());
        CHostMainWindow window(run.options);
        std::string error;
        QVERIFY2(window.StartSession(error), error.c_str());

        TModalAnswerer answerer({});
        // The stand-in writes no request data: the operator gave up.
        QCOMPARE(window.GenerateTo(QStringLiteral("QUENDEL"), run.OutputPath()),
                 RA_RESULT_CANCELLED);
        ostrel::TAppSettings settings;
        settings.m_definitionFilePath = seen;
        QString problem;
        QCOMPARE(ostrel::ReadDefinitionFile(settings, &problem), 1);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(settings.m_guiLanguageCode, formLanguage);
        QFile config(run.options.configPath);
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(config.readAll().contains("[GENERAL]\nDEF_LANGDLL_CODE=" + pluginLanguage + "\n"));

        run.demo.Stop();
        QCOMPARE(QDir::currentPath(), before);
    }

    // The demo's folder goes with the demo; folders of demos whose process was killed go at the
    // next start, those of running demos stay.
    void temporaryFoldersAreRemoved()
    {
        QString folder;
        {
            TDemoRun run;
            QVERIFY(run.Start());
            folder = run.demo.FolderPath();
            QVERIFY(QFileInfo(folder).fileName().startsWith(
                QStringLiteral("rahost-demo-%1-").arg(QCoreApplication::applicationPid())));
            QVERIFY(QFile::exists(run.demo.FormDefinitionPath()));
        }
        QVERIFY(!QFileInfo::exists(folder));

        QTemporaryDir temp;
        QDir dir(temp.path());
        // A process number above any the kernel hands out: that process is gone.
        const QString leftOver = QStringLiteral("rahost-demo-999999999-AbCdEf");
        const QString live =
            QStringLiteral("rahost-demo-%1-GhIjKl").arg(QCoreApplication::applicationPid());
        for (const QString& name : {leftOver, live, QStringLiteral("rahost-demo-x-MnOpQr")})
            QVERIFY(dir.mkpath(name + QStringLiteral("/log")));
        QCOMPARE(THostDemo::RemoveLeftOverFolders(temp.path()), 1);
        QVERIFY(!dir.exists(leftOver));
        QVERIFY(dir.exists(live));
        QVERIFY(dir.exists(QStringLiteral("rahost-demo-x-MnOpQr")));
    }

    // The program in Czech: the host's texts in Czech; ended by SIGTERM it leaves no folder.
    void rahostProgramStartsTheDemo()
    {
        QTemporaryDir temp;
        QProcess rahost;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), temp.path());
        rahost.setProcessEnvironment(environment);
        rahost.setProcessChannelMode(QProcess::MergedChannels); // the text goes to stderr
        rahost.start(
            QStringLiteral(RAHOST_PROGRAM_PATH),
            {QStringLiteral("--demo"), QStringLiteral("--demo-language"), QStringLiteral("cs")});
        QVERIFY(rahost.waitForStarted());
        QByteArray output;
        while (!output.contains("900003") && rahost.state() == QProcess::Running &&
               rahost.waitForReadyRead(30000))
            output += rahost.readAll();
        QVERIFY2(output.contains("Ukázka: uvnitř rahost běží simulátor MSS na adrese "
                                 "https://127.0.0.1:"),
                 output.constData());
        QVERIFY(output.contains("900001"));
        const QStringList folders =
            QDir(temp.path())
                .entryList({QStringLiteral("rahost-demo-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        QFile config(temp.filePath(folders[0] + QStringLiteral("/rahost-demo.cfg")));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(config.readAll().contains("DEF_LANGDLL_CODE=CS\n"));

        rahost.terminate();
        QVERIFY(rahost.waitForFinished(30000));
        QCOMPARE(rahost.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rahost.exitCode(), 128 + SIGTERM);
        QVERIFY2(QDir(temp.path())
                     .entryList({QStringLiteral("rahost-demo-*")}, QDir::AllEntries)
                     .isEmpty(),
                 qPrintable(QDir(temp.path()).entryList().join(u' ')));
    }
};

QTEST_MAIN(DemoTest)
#include "DemoTest.moc"
