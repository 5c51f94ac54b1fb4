// Exchanges waited for in the Qt event loop against the MSS simulator over TLS: the loop keeps
// running and painting while the server takes its time, the operator's stop ends a hung exchange
// at once, a trickling answer ends as a time-out within its bound, the key agreement with a
// costly server is not the GUI thread's work, input to the host's windows is held off while the
// plug-in's own windows keep theirs, and other threads still get the plain wait.
#include <QDialog>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <ctime>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TestPaths.h"
#include "include/quendel/ra_plugin.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/Log.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/transport/HttpsConnect.h"
#include "plugin/transport/TExchangeEngine.h"
#include "plugin/transport/TExchangeSession.h"
#include "plugin/ui/QtEngineWaiter.h"
#include "tests/support/SimulatorSettings.h"
#include "tests/support/StallMonitor.h"
#include "tools/mss-simulator/MssSimulator.h"

using namespace quendel;
using msssim::Fault;
using testsupport::StallMonitor;

namespace {

class TLogLines : public IHostWindow
{
public:
    std::intptr_t SendMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) override
    {
        if (message == WM_HOST_LOG && lParam != 0)
            lines.emplace_back(reinterpret_cast<const char*>(lParam));
        return 0;
    }
    bool Contains(const std::string& part) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }
    std::vector<std::string> lines;
};

/// Records the texts a label paints while `recording` is set.
class TPaintRecorder : public QObject
{
public:
    explicit TPaintRecorder(QLabel& label) : m_label(label) { label.installEventFilter(this); }
    bool recording = false;
    QStringList painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (recording && watched == &m_label && event->type() == QEvent::Paint)
            painted << m_label.text();
        return false;
    }

private:
    QLabel& m_label;
};

struct TOutcome
{
    int code = -1;
    std::string error;
    std::vector<char> response;
};

std::vector<char> GetReqMessage()
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TIVRA><Request product_version=\"1.00\" "
        "product_name=\"Kavisto\"><Header><Type version=\"1\">MssRaCom</Type><SubType>GetReq"
        "</SubType><AnswerFormat><Language>cs</Language></AnswerFormat></Header><Body><ReqId>1"
        "</ReqId></Body></Request></TIVRA>";
    return std::vector<char>(text.begin(), text.end());
}

double CpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

TOutcome Exchange(const TInetSettings& settings, TExchangeSession* session = nullptr)
{
    TOutcome outcome;
    outcome.code = HttpsConnect(settings, "GetReq", GetReqMessage(), outcome.response, nullptr,
                                outcome.error, session);
    return outcome;
}

} // namespace

class TransferDriverTest : public QObject
{
    Q_OBJECT

private:
    // A server whose every handshake costs the client about a second of CPU: TLS 1.2 with
    // finite-field Diffie-Hellman in a 10000-bit group.
    static msssim::MssSimulatorOptions HostileOptions()
    {
        msssim::MssSimulatorOptions options;
        options.dhParametersFile = QUENDEL_TEST_DATA_DIR "/transport/dh10000.pem";
        return options;
    }

private slots:
    void initTestCase()
    {
        SetPluginLanguage(PLUGIN_LANG_CZECH);
        SetDefaultEngineWaiter(&QtEngineWaiter());
    }

    void init()
    {
        m_log.lines.clear();
        TheLog().Configure(&m_log, WM_HOST_LOG, 1, 0);
        m_sim = std::make_unique<msssim::MssSimulator>();
        QVERIFY(m_sim->Start() != 0);
        m_settings = testsupport::DirectSettings(*m_sim, 30);
    }

    void cleanup()
    {
        m_sim->Stop();
        DeleteLog();
    }

    void loopRunsAndPaintsWhileTheServerTakesItsTime()
    {
        m_sim->AddFault(Fault::Delayed(std::chrono::milliseconds(600)));
        QLabel label(QStringLiteral("..."));
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        TPaintRecorder recorder(label);
        StallMonitor monitor;

        label.setText(QStringLiteral("Probíhá spojení s MSS serverem..."));
        recorder.recording = true;
        monitor.Start();
        const TOutcome outcome = Exchange(m_settings);
        monitor.Stop();
        recorder.recording = false;

        QCOMPARE(outcome.code, 0);
        QVERIFY(!outcome.response.empty());
        QVERIFY2(recorder.painted.contains(QStringLiteral("Probíhá spojení s MSS serverem...")),
                 qPrintable(recorder.painted.join(QLatin1Char('|'))));
        QVERIFY2(monitor.MaxGapMs() < testsupport::FROZEN_MS,
                 qPrintable(QString::number(monitor.MaxGapMs())));
        QVERIFY(monitor.Ticks() >= 3); // the loop ran during the server's 600 ms
    }

    void stopEndsAHungExchangeAtOnce()
    {
        m_sim->AddFault(Fault::Hung());
        QElapsedTimer sinceStop;
        bool inFlight = false;
        bool stopped = false;
        QTimer::singleShot(300, [&] {
            inFlight = ExchangeInFlight();
            sinceStop.start();
            stopped = AbortExchange();
        });

        const TOutcome outcome = Exchange(m_settings);
        const qint64 stopToReturn = sinceStop.elapsed();

        QVERIFY(inFlight);
        QVERIFY(stopped);
        QCOMPARE(outcome.code, RC_CANCELLED);
        QVERIFY(outcome.error.empty());
        QVERIFY2(stopToReturn < testsupport::FROZEN_MS, qPrintable(QString::number(stopToReturn)));
        QCOMPARE(m_sim->Requests().size(), std::size_t(1)); // not sent again
        QVERIFY(m_log.Contains("HttpsConnect() stopped by the operator"));
        QVERIFY(!ExchangeInFlight());
        QVERIFY(!AbortExchange());
    }

    void tricklingAnswerEndsAsATimeOutWithinItsBound()
    {
        m_sim->AddFault(Fault::Trickled(std::chrono::milliseconds(400)));
        m_settings.timeout = 1;
        StallMonitor monitor;
        QElapsedTimer clock;
        clock.start();
        monitor.Start();
        const TOutcome outcome = Exchange(m_settings);
        monitor.Stop();
        const qint64 elapsed = clock.elapsed();

        // The code and text of a time-out; the bound is three times TIMEOUT (with room for a busy
        // machine: the fault is an exchange that lasts as long as the server trickles, minutes).
        QCOMPARE(outcome.code, 131);
        QVERIFY2(outcome.error.find("Kód zprávy: 131\n\n0x00002EE2 (12002)- ") != std::string::npos,
                 outcome.error.c_str());
        QVERIFY2(outcome.error.find("(the exchange took longer than 3 s)") != std::string::npos,
                 outcome.error.c_str());
        QVERIFY2(elapsed < 3000 + 2000, qPrintable(QString::number(elapsed)));
        QCOMPARE(m_sim->Requests().size(), std::size_t(1));
        QVERIFY2(monitor.MaxGapMs() < testsupport::FROZEN_MS,
                 qPrintable(QString::number(monitor.MaxGapMs())));
    }

    void keyAgreementIsNotTheGuiThreadsWork()
    {
        msssim::MssSimulator hostile(HostileOptions());
        QVERIFY2(hostile.Start() != 0, hostile.LastError().c_str());
        const TInetSettings settings = testsupport::DirectSettings(hostile, 120);

        const double guiBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double processBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const TOutcome outcome = Exchange(settings);
        const double gui = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - guiBefore;
        const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
        hostile.Stop();

        QCOMPARE(outcome.code, 0);
        // The process (client and the server in it) worked for the key agreement; the GUI thread
        // only waited. Done on the GUI thread, the client's half would be its share.
        const QByteArray figures =
            QByteArray::number(gui, 'f', 3) + " s of " + QByteArray::number(process, 'f', 3) + " s";
        qInfo("CPU of the GUI thread during the exchange: %s", figures.constData());
        QVERIFY2(process > 0.2, figures.constData());
        QVERIFY2(gui < 0.1 * process, figures.constData());
    }

    // A stop returns at once while the key agreement goes on; a plug-in that is shut down waits
    // for it, so that no thread is left inside OpenSSL when the process's exit tears it down.
    void shutdownWaitsForAStoppedKeyAgreement()
    {
        msssim::MssSimulator hostile(HostileOptions());
        QVERIFY2(hostile.Start() != 0, hostile.LastError().c_str());
        const TInetSettings settings = testsupport::DirectSettings(hostile, 120);

        TExchangeEngine engine;
        SetExchangeEngine(&engine);
        const auto restore = qScopeGuard([] { SetExchangeEngine(nullptr); });
        pid_t engineThread = 0;
        QCOMPARE(int(engine.Run([&] { engineThread = gettid(); })), int(TExchangeEngine::TRunEnd::Done));
        const QString engineTask = QStringLiteral("/proc/self/task/%1").arg(engineThread);
        // Stopped once the client has connected, in the middle of its key agreement.
        const int connections = hostile.ConnectionCount();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (hostile.ConnectionCount() > connections && AbortExchange())
                poll.stop();
        });
        poll.start(5);
        QCOMPARE(Exchange(settings).code, RC_CANCELLED);
        poll.stop();

        QVERIFY2(QFileInfo::exists(engineTask), "the engine's thread runs until it is shut down");
        engine.Shutdown();
        QVERIFY(!QFileInfo::exists(engineTask));
        // The engine serves again after a shut-down, on a new thread.
        QCOMPARE(Exchange(m_settings).code, 0);
        hostile.Stop();
    }

    void inputToTheHostIsHeldOff()
    {
        m_sim->AddFault(Fault::Hung());
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* button = new QPushButton(QStringLiteral("Generate"));
        layout->addWidget(button);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        bool closed = true;
        QTimer::singleShot(100, [&] { QTest::mouseClick(button, Qt::LeftButton); });
        QTimer::singleShot(150, [&] { closed = host.close(); });
        QTimer::singleShot(200, [&] { QTest::keyClick(&host, Qt::Key_Escape); });

        const TOutcome outcome = Exchange(m_settings);

        QCOMPARE(outcome.code, RC_CANCELLED); // Esc stopped it
        QCOMPARE(clicks, 0);
        QVERIFY(!closed);
        QVERIFY(host.isVisible());
        // Afterwards the host has its input back.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    void aModalDialogOfTheHostIsHeldOffToo()
    {
        m_sim->AddFault(Fault::Hung());
        QDialog hostDialog;
        hostDialog.setModal(true);
        auto* button = new QPushButton(QStringLiteral("Generate"), &hostDialog);
        hostDialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hostDialog));
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        QTimer::singleShot(100, [&] { QTest::mouseClick(button, Qt::LeftButton); });
        QTimer::singleShot(200, [&] { QTest::keyClick(&hostDialog, Qt::Key_Escape); });

        const TOutcome outcome = Exchange(m_settings);

        QCOMPARE(outcome.code, RC_CANCELLED);
        QCOMPARE(clicks, 0);
        QVERIFY(hostDialog.isVisible()); // its Esc stopped the exchange, not the dialog
    }

    void aPluginWindowKeepsItsInput()
    {
        m_sim->AddFault(Fault::Hung());
        QDialog pluginDialog;
        pluginDialog.setModal(true);
        pluginDialog.setProperty(PLUGIN_WINDOW_PROPERTY, true);
        connect(&pluginDialog, &QDialog::rejected, [] { AbortExchange(); });
        pluginDialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pluginDialog));
        QTimer::singleShot(100, [&] { QTest::keyClick(&pluginDialog, Qt::Key_Escape); });

        const TOutcome outcome = Exchange(m_settings);

        QCOMPARE(outcome.code, RC_CANCELLED);
        QVERIFY(!pluginDialog.isVisible());
        QCOMPARE(pluginDialog.result(), int(QDialog::Rejected));
    }

    void otherThreadsWaitWithoutTheEventLoop()
    {
        TOutcome outcome;
        std::thread worker([&] { outcome = Exchange(m_settings); });
        worker.join();
        QCOMPARE(outcome.code, 0);
        QVERIFY(!outcome.response.empty());
    }

    void keptConnectionServesTheLoopAndOtherThreadsInTurn()
    {
        TExchangeSession session;
        QCOMPARE(Exchange(m_settings, &session).code, 0);
        TOutcome onWorker;
        std::thread worker([&] { onWorker = Exchange(m_settings, &session); });
        worker.join();
        QCOMPARE(onWorker.code, 0);
        const TOutcome last = Exchange(m_settings, &session);
        QCOMPARE(last.code, 0);
        QVERIFY(!last.response.empty());
        QCOMPARE(m_sim->ConnectionCount(), 1);
    }

private:
    TLogLines m_log;
    std::unique_ptr<msssim::MssSimulator> m_sim;
    TInetSettings m_settings;
};

QTEST_MAIN(TransferDriverTest)
#include "TransferDriverTest.moc"
