// Exchanges that do not freeze the host, end to end through the plug-in's entry points against
// the MSS simulator over TLS, with scripted boxes: a trickling answer ends as a time-out within
// its bound, Esc, closing the window and Cancel activation stop a hung GetReq at once and go on
// as they always did, Esc stops a hung PutReq or CancelReq, the event loop keeps running through
// every exchange, an accepted server certificate holds for one run only, the XML parser's
// complaint about a broken request-data file reaches the log, and a huge polling period is
// capped.
#include "WorkflowFixture.h"

#include "TestPaths.h"

#include "plugin/common/Catalogue.h"
#include "plugin/workflow/TDlgProcessing.h"
#include "plugin/workflow/WaitForRequest.h"
#include "tests/support/AllocationLimit.h"
#include "tests/support/StallMonitor.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

#include <sys/stat.h>

using namespace quendel;
using msssim::Fault;
using testsupport::StallMonitor;

namespace {

/// Watches the host status: the PutReq and CancelReq exchanges run between a "sending" or
/// "connecting" status and its clear.
void WatchHostExchanges(TWorkflowFixture& f, StallMonitor& monitor)
{
    const std::string sending = LoadPluginString(IDS_STATUS_SENDING);
    const std::string connecting = LoadPluginString(IDS_STATUS_CONNECTING);
    f.Window().onStatus = [&monitor, sending, connecting](const std::string& status) {
        if (status == sending || status == connecting)
            monitor.Start();
        else if (status.empty())
            monitor.Stop();
    };
}

/// Presses Esc in `host` (the host's window, no plug-in window being up) `delayMs` after the host
/// shows `status`, and starts `sinceKey` then.
void EscapeAfterStatus(TWorkflowFixture& f, QWidget& host, const std::string& status, int delayMs,
                       QElapsedTimer& sinceKey)
{
    f.Window().onStatus = [&host, &sinceKey, status, delayMs](const std::string& shown) {
        if (shown == status)
            QTimer::singleShot(delayMs, &host, [&host, &sinceKey] {
                sinceKey.start();
                QTest::keyClick(&host, Qt::Key_Escape);
            });
    };
}

/// One polling step inside the monitor.
void Poll(TDlgProcessing& dialog, StallMonitor& monitor)
{
    monitor.Start();
    dialog.GetReq();
    monitor.Stop();
}

msssim::ServiceSettings SeededService(std::vector<std::string> states)
{
    msssim::ServiceRequestSeed seed;
    seed.reqId = "900001";
    seed.states = std::move(states);
    seed.userData = {{"CountryName", "CZ"}, {"CommonName", "Petr Svoboda"}};
    msssim::ServiceSettings service;
    service.serviceRequests.push_back(seed);
    return service;
}

QString Ms(qint64 value)
{
    return QString::number(value) + QStringLiteral(" ms");
}

} // namespace

class ExchangeFlowTest : public QObject
{
    Q_OBJECT

private slots:
    void tricklingAnswerEndsAsATimeOutWithinItsBound()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure({{"TIMEOUT", "2"}}));
        f.Server().AddFault(Fault::Trickled(std::chrono::milliseconds(500)).For("GetReq"));
        f.Boxes().Answer({IDNO}); // no further polling after the failure
        StallMonitor monitor;
        qint64 pollMs = -1;
        f.processingScript = [&](TDlgProcessing& dialog) {
            QElapsedTimer clock;
            clock.start();
            Poll(dialog, monitor);
            pollMs = clock.elapsed();
        };

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_FAILED);

        // Within three times TIMEOUT, the documented bound for a whole exchange, with room for a
        // busy machine (the fault: an exchange as long as the server trickles, minutes).
        QVERIFY2(pollMs >= 0 && pollMs < 6000 + 2000, qPrintable(Ms(pollMs)));
        // The polling question reports the time-out; answered No, it is not repeated in a box.
        QVERIFY(f.Boxes().ErrorBoxes().empty());
        const auto questions = f.Boxes().Questions();
        QCOMPARE(questions.size(), std::size_t(1));
        QVERIFY2(questions[0].text.find("0x00002EE2 (12002)- ") != std::string::npos,
                 questions[0].text.c_str());
        QCOMPARE(f.RequestsFor("GetReq").size(), std::size_t(1));
        QVERIFY2(monitor.MaxGapMs() < testsupport::FROZEN_MS, qPrintable(Ms(monitor.MaxGapMs())));
    }

    void hungGetReqIsStoppedAtOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("closing the window") << "close";
    }

    void hungGetReqIsStoppedAtOnce()
    {
        QFETCH(QString, how);
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.Server().AddFault(Fault::Hung().For("GetReq"));
        StallMonitor monitor;
        WatchHostExchanges(f, monitor);
        QElapsedTimer sinceKey;
        qint64 keyToReturn = -1;
        bool wasExchanging = false;
        f.processingScript = [&](TDlgProcessing& dialog) {
            QTimer::singleShot(300, &dialog, [&] {
                wasExchanging = dialog.IsExchanging();
                sinceKey.start();
                if (how == QLatin1String("Esc"))
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                else
                    dialog.close();
            });
            Poll(dialog, monitor);
            keyToReturn = sinceKey.elapsed();
            QVERIFY(!dialog.isVisible());
        };

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_CANCELLED);

        QVERIFY(wasExchanging);
        QVERIFY2(keyToReturn >= 0 && keyToReturn < testsupport::FROZEN_MS,
                 qPrintable(Ms(keyToReturn)));
        QVERIFY(f.RequestsFor("CancelReq").empty()); // as Esc always did: nothing sent
        QCOMPARE(f.RequestsFor("GetReq").size(), std::size_t(1));
        QVERIFY(f.Boxes().Boxes().empty());
        QVERIFY(f.Window().LogContains("processing canceled by the user"));
        QVERIFY2(monitor.MaxGapMs() < testsupport::FROZEN_MS, qPrintable(Ms(monitor.MaxGapMs())));
    }

    void cancelActivationDuringAHungGetReq_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes: the request is cancelled") << IDYES;
        QTest::newRow("No: polling goes on") << IDNO;
    }

    void cancelActivationDuringAHungGetReq()
    {
        QFETCH(int, answer);
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.Server().AddFault(Fault::Hung().For("GetReq"));
        f.Boxes().Answer({answer});
        StallMonitor monitor;
        WatchHostExchanges(f, monitor);
        QElapsedTimer sinceClick;
        qint64 clickToQuestion = -1;
        f.Boxes().onShow = [&](const TShownBox& box) {
            if (box.IsQuestion() && clickToQuestion < 0)
                clickToQuestion = sinceClick.elapsed();
        };
        f.processingScript = [&](TDlgProcessing& dialog) {
            QTimer::singleShot(300, &dialog, [&] {
                sinceClick.start();
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("3016")),
                                  Qt::LeftButton);
            });
            Poll(dialog, monitor);
            while (dialog.isVisible() && dialog.IsPolling())
                Poll(dialog, monitor);
        };

        const int result = f.Generate("QUENDEL");

        // The question comes once the exchange has stopped, well within half a second.
        QVERIFY2(clickToQuestion >= 0 && clickToQuestion < testsupport::FROZEN_MS,
                 qPrintable(Ms(clickToQuestion)));
        const auto questions = f.Boxes().Questions();
        QCOMPARE(questions.size(), std::size_t(1));
        QCOMPARE(questions[0].text, LoadPluginString(IDS_ASK_END_PROCESSING));
        if (answer == IDYES) {
            QCOMPARE(result, RA_RESULT_CANCELLED);
            QCOMPARE(f.RequestsFor("CancelReq").size(), std::size_t(1));
            const auto information = f.Boxes().InformationBoxes();
            QCOMPARE(information.size(), std::size_t(1));
            QVERIFY(information[0].text.find("stornována") != std::string::npos);
        } else {
            QCOMPARE(result, RA_RESULT_OK);
            QVERIFY(f.RequestsFor("CancelReq").empty());
            QCOMPARE(f.RequestsFor("GetReq").size(), std::size_t(4)); // the stopped one, 3 more
        }
        QVERIFY2(monitor.MaxGapMs() < testsupport::FROZEN_MS, qPrintable(Ms(monitor.MaxGapMs())));
    }

    void escapeStopsAHungSubmission()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.Server().AddFault(Fault::Hung().For("PutReq"));
        QWidget host; // stands for the host's main window, which has the focus
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QElapsedTimer sinceKey;
        // After the pause that precedes PutReq.
        EscapeAfterStatus(f, host, LoadPluginString(IDS_STATUS_SENDING), 600, sinceKey);

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_CANCELLED);

        QVERIFY(sinceKey.isValid());
        QVERIFY2(sinceKey.elapsed() < testsupport::FROZEN_MS, qPrintable(Ms(sinceKey.elapsed())));
        QCOMPARE(f.RequestsFor("PutReq").size(), std::size_t(1));
        QVERIFY(f.RequestsFor("GetReq").empty());
        QCOMPARE(f.processingRuns, 0);
        QVERIFY(f.Boxes().Boxes().empty()); // a cancel: no error box
        QVERIFY(f.LeftoverTempFiles().empty());
    }

    void escapeGivesUpAHungCancellation()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.Server().AddFault(Fault::Hung().For("CancelReq"));
        f.Boxes().Answer({IDYES}); // end the activation
        QWidget host;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QElapsedTimer sinceKey;
        EscapeAfterStatus(f, host, LoadPluginString(IDS_STATUS_CONNECTING), 300, sinceKey);
        f.processingScript = [](TDlgProcessing& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("3016")),
                              Qt::LeftButton);
        };

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_CANCELLED);

        QVERIFY(sinceKey.isValid());
        QVERIFY2(sinceKey.elapsed() < testsupport::FROZEN_MS, qPrintable(Ms(sinceKey.elapsed())));
        QCOMPARE(f.RequestsFor("CancelReq").size(), std::size_t(1));
        // Only the question that ended the activation: no offer to try the cancellation again.
        QCOMPARE(f.Boxes().Boxes().size(), std::size_t(1));
        QVERIFY(f.Window().LogContains("stopped by the operator"));
    }

    void eventLoopRunsThroughASlowActivation()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.Server().AddFault(Fault::Delayed(std::chrono::milliseconds(300)).Times(-1));
        StallMonitor monitor;
        WatchHostExchanges(f, monitor);
        f.processingScript = [&](TDlgProcessing& dialog) {
            for (int i = 0; i < 10 && dialog.isVisible(); ++i)
                Poll(dialog, monitor);
        };

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_OK);

        QCOMPARE(f.RequestsFor("GetReq").size(), std::size_t(3));
        QCOMPARE(monitor.Spans(), 4); // PutReq and three GetReqs
        QVERIFY2(monitor.MaxGapMs() < testsupport::FROZEN_MS, qPrintable(Ms(monitor.MaxGapMs())));
    }

    void acceptedCertificateHoldsForOneRun()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer(SeededService({msssim::kStateExecutedOk, msssim::kStateExecutedOk,
                                             msssim::kStateExecutedOk, msssim::kStateWaitForCaId})));
        // No CA file: the simulator's certificate is not trusted.
        QVERIFY(f.Configure({{"CAFILE", ""}}));
        f.Boxes().AnswerCertificates({IDOK, IDOK});
        f.requestNumberInputs = {"900001"};

        QCOMPARE(f.Generate("QUENDEL_REACTIVATON"), RA_RESULT_OK);
        QCOMPARE(f.RequestsFor("GetReq").size(), std::size_t(4));
        QCOMPARE(f.Boxes().CertificateWarnings().size(), std::size_t(1));

        // The next run asks again.
        QCOMPARE(f.Generate("QUENDEL_REACTIVATON"), RA_RESULT_OK);
        QCOMPARE(f.RequestsFor("GetReq").size(), std::size_t(5));
        QCOMPARE(f.Boxes().CertificateWarnings().size(), std::size_t(2));
    }

    void brokenRequestDataLeavesTheParsersTextInTheLog()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.SetFormSource(std::string(QUENDEL_TEST_DATA_DIR) +
                        "/protocol/request-data-truncated.xml");

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_FAILED);

        QVERIFY(f.RequestsFor("PutReq").empty());
        const auto& lines = f.Window().logLines;
        const auto parser = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("TXml::LoadFromFile() error: code = 0x", 0) == 0;
        });
        QVERIFY(parser != lines.end());
        QVERIFY2(parser->find(", at line ") != std::string::npos, parser->c_str());
    }

    void memoryRunningOutDuringAHugeAnswerEndsTheRunWithAnErrorBox()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.Server().AddFault(Fault::Endless(1024ull * 1024ull * 1024ull).For("PutReq"));
        int result = 0;
        {
            // Every allocation above 4 MiB fails while the server sends 1 GB.
            const testsupport::TAllocationLimit limit(4u * 1024u * 1024u);
            result = f.Generate("QUENDEL");
        }

        QCOMPARE(result, RA_RESULT_FAILED);
        const auto boxes = f.Boxes().ErrorBoxes();
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY2(boxes[0].text.find("Kód zprávy: 136") != std::string::npos &&
                     boxes[0].text.find("0x00000008 (8)- ") != std::string::npos,
                 boxes[0].text.c_str());
        QVERIFY(f.LeftoverTempFiles().empty()); // the request-data file is gone
    }

    void caFileThatIsAFifoEndsTheRunWithAClearError()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QTemporaryDir dir;
        const std::string fifo = dir.path().toStdString() + "/ca.pem";
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        QVERIFY(f.Configure({{"CAFILE", fifo}, {"TIMEOUT", "5"}}));

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_FAILED);

        const auto boxes = f.Boxes().ErrorBoxes();
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY2(boxes[0].text.find("CAFILE '" + fifo + "' is not a regular file") !=
                     std::string::npos,
                 boxes[0].text.c_str());
        QCOMPARE(f.Server().ConnectionCount(), 0);
        QVERIFY(f.LeftoverTempFiles().empty());
    }

    void pollingPeriodIsCappedAtADay()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer(SeededService({msssim::kStateWaitForCaId})));
        QVERIFY(f.Configure({{"RAPLUGIN_KAVISTO_COMMPERIOD", "99999999999"}}));
        f.requestNumberInputs = {"900001"};
        unsigned period = 0;
        f.processingScript = [&](TDlgProcessing& dialog) {
            period = dialog.Period();
            TWorkflowFixture::TickUntilClosed(dialog);
        };

        QCOMPARE(f.Generate("QUENDEL_REACTIVATON"), RA_RESULT_OK);
        QCOMPARE(period, MAX_POLLING_PERIOD_MS);
        QVERIFY(f.Window().LogContains("longer than a day, one day is used"));
    }
};

QTEST_MAIN(ExchangeFlowTest)
#include "ExchangeFlowTest.moc"
