// rahost's "Check connection…": the check runs on its own thread while the host's window keeps
// working, and the window shows the report of the configuration rahost was started with.
#include "host/CCheckConnectionWindow.h"
#include "host/CHostMainWindow.h"
#include "host/HostOptions.h"
#include "tools/mss-simulator/MssSimulator.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class CheckWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void RunsOffTheGuiThreadAndShowsTheReport();
};

void CheckWindowTest::RunsOffTheGuiThreadAndShowsTheReport()
{
    msssim::MssSimulator sim;
    QVERIFY(sim.Start() != 0);
    // The server holds its answer long enough that a check run on the GUI thread could not
    // have returned from the menu action yet.
    sim.AddFault(msssim::Fault::Delayed(std::chrono::seconds(3)).For("GetReq"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    HostOptions options;
    options.configPath = dir.filePath(QStringLiteral("rahost.cfg"));
    QFile config(options.configPath);
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("[GENERAL]\nDEF_LANGDLL_CODE=EN\n[OPTIONS]\nOPT_USEIEPARAMS=0\n"
                                "[HTTP]\nTIMEOUT=30\nCAFILE=%1\n[PLUGINS]\n"
                                "RAPLUGIN_KAVISTO_MSS_URL=%2\n")
                     .arg(QString::fromStdString(sim.CaCertificateFile()),
                          QString::fromStdString(sim.Url()))
                     .toUtf8());
    config.close();

    CHostMainWindow window(options);
    window.show();
    QVERIFY(window.CheckConnectionAction() != nullptr);
    QCOMPARE(window.CheckConnectionAction()->text(), QStringLiteral("Check &connection…"));
    window.CheckConnectionAction()->trigger();
    CCheckConnectionWindow* check = window.CheckWindow();
    QVERIFY(check != nullptr);
    QVERIFY(check->isVisible());
    QVERIFY(check->IsRunning());
    QVERIFY(check->ReportText().isEmpty());

    // A bound against a check that never ends, not a measure of its speed.
    QTRY_VERIFY_WITH_TIMEOUT(!check->IsRunning(), 120000);
    QCOMPARE(check->ExitCode(), 0);
    QVERIFY2(check->ReportText().contains(QStringLiteral("OK       MSS server: ")),
             qPrintable(check->ReportText()));
    QVERIFY(check->ReportText().contains(options.configPath));
}

QTEST_MAIN(CheckWindowTest)
#include "CheckWindowTest.moc"
