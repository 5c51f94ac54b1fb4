// The reactivation run end to end, as a host drives it: the request-number dialog, the plug-in's
// own request-data file, the processing dialog in reactivation mode against pre-seeded service
// requests of the MSS simulator over TLS, and the RA certificate request.
#include "WorkflowFixture.h"

#include "plugin/workflow/TDlgProcessing.h"

#include "platform/Encoding.h"
#include "plugin/common/TextUtils.h"
#include "xml/TXml.h"

#include <QPushButton>
#include <QtTest>

using namespace quendel;

namespace {

// Base XPath of the commercial part of the written request-data file; requestReady appends
// Request, User, PluginData and BillingData to it.
const std::string COMMERCIAL = "/TIVRA/Request/Body/Commercial";
// Request number the simulator is seeded with; most tests type it into the request-number dialog,
// and unknownRequestNumber types another one instead.
const std::string REQUEST_NUMBER = "900001";

// Builds simulator settings with one service request under REQUEST_NUMBER, carrying the given
// states and user data whose CommonName requestReady later looks for in the PKCS#10 subject.
msssim::ServiceSettings SeededService(std::vector<std::string> states)
{
    msssim::ServiceRequestSeed seed;
    seed.reqId = REQUEST_NUMBER;
    seed.states = std::move(states);
    seed.userData = {{"CountryName", "CZ"},
                     {"CommonName", "Petr Svoboda"},
                     {"GivenName", "Petr"},
                     {"SurName", "Svoboda"}};
    msssim::ServiceSettings service;
    service.serviceRequests.push_back(seed);
    return service;
}

} // namespace

// Each slot builds its own fixture, server and configuration, so no state passes between test
// functions.
class ReactivationFlowTest : public QObject
{
    Q_OBJECT

private slots:
    // Happy path: the seeded request waits for a CA id, so the reactivation finishes with exactly
    // one GetReq and no PutReq, and the written file carries the request number, a fresh
    // revocation password and a verifiable PKCS#10.
    void requestReady()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer(SeededService({msssim::kStateWaitForCaId})));
        QVERIFY(f.Configure());
        // Leading spaces and a trailing tab test that the entered number is trimmed, since the
        // GetReq body check below expects the bare number.
        f.requestNumberInputs = {"  " + REQUEST_NUMBER + " \t"};

        QCOMPARE(f.Generate("QUENDEL_REACTIVATON"), RA_RESULT_OK);

        QVERIFY(f.Boxes().Boxes().empty()); // no confirmation after a reactivation
        QVERIFY(f.FormArguments().empty()); // no form program
        QVERIFY(f.RequestsFor("PutReq").empty());
        const auto getReqs = f.RequestsFor("GetReq");
        QCOMPARE(getReqs.size(), std::size_t(1));
        QCOMPARE(ElementText(getReqs[0].http.body, "/TIVRA/Request/Body/ReqId"), REQUEST_NUMBER);
        QVERIFY(f.Window().LogContains("WaitForRequest(reactivation):id=" + REQUEST_NUMBER));

        TXml document;
        QVERIFY(document.Load(MbToWide(f.OutputPath())));
        QCOMPARE(Text(document, "/TIVRA/Request/Header/Client"),
                 std::string("QUENDEL_REACTIVATON"));
        // The vector comparison covers child order too, so writing these elements in another order
        // fails the test.
        QCOMPARE(
            ChildNames(document, COMMERCIAL + "/Request"),
            (std::vector<std::string>{"SendCert", "RevocationPassword", "Pkcs10", "CertType"}));
        // The password must be exactly eight characters drawn only from RandomTextAlphabet, and
        // the final loop checks that no log line contains it.
        const std::string password = Text(document, COMMERCIAL + "/Request/RevocationPassword");
        QCOMPARE(password.size(), std::size_t(8));
        QVERIFY(password.find_first_not_of(RandomTextAlphabet) == std::string::npos);
        QCOMPARE(Text(document, COMMERCIAL + "/Request/CertType"), std::string("KAVISTO_RA"));
        QCOMPARE(ChildNames(document, COMMERCIAL + "/User"),
                 (std::vector<std::string>{"Location", "UserData", "ApplicationIdentity"}));
        QCOMPARE(ChildNames(document, COMMERCIAL + "/PluginData"),
                 (std::vector<std::string>{"ReqId"}));
        QCOMPARE(Text(document, COMMERCIAL + "/PluginData/ReqId"), REQUEST_NUMBER);
        QCOMPARE(Text(document, COMMERCIAL + "/BillingData/PayParentID"), std::string("PP-77"));

        std::string subject;
        // VerifyPkcs10 fills subject, which is printed on failure so a wrong name can be seen
        // directly.
        QVERIFY(VerifyPkcs10(Text(document, COMMERCIAL + "/Request/Pkcs10"), subject));
        QVERIFY2(subject.find("CN=Petr Svoboda") != std::string::npos, subject.c_str());
        QVERIFY(f.LeftoverTempFiles().empty());
        for (const std::string& line : f.Window().logLines)
            QVERIFY2(line.find(password) == std::string::npos, line.c_str());
    }

    // Rows pair each unfinished simulator state with the expected information text; the English
    // row checks that DEF_LANGDLL_CODE switches both the message and the GetReq answer language.
    void notProcessedYet_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        const QString cs = QStringLiteral("Žádost o reaktivaci 900001 nebyla doposud zpracována, "
                                          "kontaktujte klienta.");
        QTest::newRow("sign request") << msssim::kStateWaitForSignRequest << "CZ" << cs;
        QTest::newRow("public key") << msssim::kStateWaitForPublicKey << "CZ" << cs;
        QTest::newRow("cert") << msssim::kStateWaitForCert << "CZ" << cs;
        QTest::newRow("cert, English")
            << msssim::kStateWaitForCert << "EN"
            << "Application for reactivation 900001 has not been received yet, contact your "
               "client.";
    }

    // Any of these states ends the run as cancelled after a single GetReq, with one information
    // box and no output file left behind.
    void notProcessedYet()
    {
        QFETCH(QString, state);
        QFETCH(QString, language);
        QFETCH(QString, text);
        TWorkflowFixture f;
        QVERIFY(f.StartServer(SeededService({state.toStdString()})));
        QVERIFY(f.Configure({{"DEF_LANGDLL_CODE", language.toStdString()}}));
        f.requestNumberInputs = {REQUEST_NUMBER};

        QCOMPARE(f.Generate("QUENDEL_REACTIVATON"), RA_RESULT_CANCELLED);

        QCOMPARE(f.Boxes().Boxes().size(), std::size_t(1));
        QVERIFY(f.Boxes().Boxes()[0].IsInformation());
        QCOMPARE(QString::fromStdString(f.Boxes().Boxes()[0].text), text);
        QCOMPARE(f.RequestsFor("GetReq").size(), std::size_t(1));
        // The requested answer language follows the setting: "EN" maps to "en", and the only other
        // value used here, "CZ", maps to "cs".
        QCOMPARE(ElementText(f.RequestsFor("GetReq")[0].http.body,
                             "/TIVRA/Request/Header/AnswerFormat/Language"),
                 std::string(language == "EN" ? "en" : "cs"));
        QVERIFY(!QFile::exists(QString::fromStdString(f.OutputPath())));
        QVERIFY(f.LeftoverTempFiles().empty());
    }

    // ExecutedOk does not end a reactivation: the script polls four times by hand, records that
    // the dialog is still visible and polling, then clicks the button named "2", which the
    // expected RA_RESULT_CANCELLED shows acts as Cancel.
    void executedOkKeepsPollingUntilCancelled()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer(SeededService({msssim::kStateExecutedOk})));
        QVERIFY(f.Configure());
        f.requestNumberInputs = {REQUEST_NUMBER};
        bool stillOpen = false;
        // Runs as the user inside the processing dialog; stillOpen is captured by reference so its
        // value can be checked after Generate returns.
        f.processingScript = [&](TDlgProcessing& dialog) {
            for (int i = 0; i < 4; ++i)
                dialog.GetReq();
            stillOpen = dialog.isVisible() && dialog.IsPolling();
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
        };

        QCOMPARE(f.Generate("QUENDEL_REACTIVATON"), RA_RESULT_CANCELLED);
        QVERIFY(stillOpen);
        QCOMPARE(f.RequestsFor("GetReq").size(), std::size_t(4));
        QVERIFY(f.RequestsFor("CancelReq").empty()); // a reactivation's Cancel asks nothing
        QVERIFY(f.Boxes().Boxes().empty());
        QVERIFY(f.LeftoverTempFiles().empty());
    }

    // Whitespace-only numbers are refused inside the dialog: both inputs are used up in one dialog
    // run, the processing dialog never opens and the server receives nothing.
    void blankRequestNumberIsRefused()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer(SeededService({msssim::kStateWaitForCaId})));
        QVERIFY(f.Configure());
        f.requestNumberInputs = {"   ", "\t "}; // OK twice; the dialog stays; then Cancel

        QCOMPARE(f.Generate("QUENDEL_REACTIVATON"), RA_RESULT_CANCELLED);
        QCOMPARE(f.requestNumberRuns, 1);
        QCOMPARE(f.processingRuns, 0);
        QVERIFY(f.Server().Requests().empty());
        QVERIFY(f.Boxes().Boxes().empty());
        QVERIFY(f.LeftoverTempFiles().empty());
    }

    // Only the RA certificate type is required for a reactivation; emptying either of the other
    // two keys still gives RA_RESULT_OK.
    void requiredSettings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("hostResult");
        QTest::newRow("RA certificate type empty")
            << "RAPLUGIN_KAVISTO_RACERTTYPE" << RA_RESULT_FAILED;
        // The PutReq settings are the activation's own.
        QTest::newRow("certificate type empty") << "RAPLUGIN_KAVISTO_CERTTYPE" << RA_RESULT_OK;
        QTest::newRow("system empty") << "RAPLUGIN_KAVISTO_SYSTEM" << RA_RESULT_OK;
    }

    void requiredSettings()
    {
        QFETCH(QString, key);
        QFETCH(int, hostResult);
        TWorkflowFixture f;
        QVERIFY(f.StartServer(SeededService({msssim::kStateWaitForCaId})));
        // Overrides only this one key, with an empty value.
        QVERIFY(f.Configure({{key.toStdString(), ""}}));
        f.requestNumberInputs = {REQUEST_NUMBER};

        QCOMPARE(f.Generate("QUENDEL_REACTIVATON"), hostResult);
        // Only the failing row checks the error box, and it must come before any request-number
        // dialog run.
        if (hostResult == RA_RESULT_FAILED) {
            QCOMPARE(f.requestNumberRuns, 0); // 119 before the dialog
            const auto errors = f.Boxes().ErrorBoxes();
            QCOMPARE(errors.size(), std::size_t(1));
            // rfind starting at position 0 is a prefix test, so whatever follows the code in the
            // message may vary.
            QVERIFY2(errors[0].text.rfind("Neplatná konfigurace.\n\nKód zprávy: 119", 0) == 0,
                     errors[0].text.c_str());
        }
        QVERIFY(f.LeftoverTempFiles().empty());
    }

    // A number the simulator was not seeded with still gets one GetReq, then the run fails with a
    // single error box quoting the server's answer.
    void unknownRequestNumber()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer(SeededService({msssim::kStateWaitForCaId})));
        QVERIFY(f.Configure());
        f.requestNumberInputs = {"123"};

        QCOMPARE(f.Generate("QUENDEL_REACTIVATON"), RA_RESULT_FAILED);
        QCOMPARE(f.RequestsFor("GetReq").size(), std::size_t(1));
        const auto errors = f.Boxes().ErrorBoxes();
        QCOMPARE(errors.size(), std::size_t(1));
        // The server's refusal (121) with its own code, shown as the dialog left it.
        QVERIFY2(errors[0].text.find("Odpověď serveru:\n110: ") != std::string::npos,
                 errors[0].text.c_str());
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is defined in
// this source file.
QTEST_MAIN(ReactivationFlowTest)
#include "ReactivationFlowTest.moc"
