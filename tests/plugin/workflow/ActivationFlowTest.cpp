// The activation run end to end, as a host drives it: the plug-in's entry points, the MSS
// simulator over TLS with its own CA, a stand-in form program that leaves a request-data file
// (or none), and scripted answers for every box. The processing dialog is ticked by the test
// (its own timer is set to an hour), except in the test that lets the real timer poll.
#include "WorkflowFixture.h"

#include "TestPaths.h"

#include "plugin/workflow/TDlgProcessing.h"

#include "platform/Encoding.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/FileUtils.h"
#include "plugin/common/Log.h"
#include "plugin/common/TextUtils.h"
#include "xml/TXml.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace quendel;

namespace {

// The placeholder stays unless GetElmAttr writes the value, so an attribute that is not found
// shows up in the failure message as "<missing>" rather than as an empty string.
std::string Attribute(TXml& document, const std::string& path, const std::string& name)
{
    std::string value = "<missing>";
    document.GetElmAttr(name, value, document.GetElmNode(path));
    return value;
}

// The text is parsed afresh each time; the result is false both for text that does not load as XML
// and for a path with no node.
bool HasElement(const std::string& xml, const std::string& path)
{
    TXml document;
    return document.LoadXml(xml.data(), xml.size()) && !document.GetElmNode(path).IsNull();
}

// The body of the certificate request the run writes; the paths below are built from it.
const std::string COMMERCIAL = "/TIVRA/Request/Body/Commercial";

} // namespace

class ActivationFlowTest : public QObject
{
    Q_OBJECT

private slots:
    // The default run from start to end: the form program leaves data, the server accepts the
    // request and advances through its states, and the request document is written.
    void successfulActivation()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());

        // "QUENDEL" is the client passed by the host; it reappears below as Header/Client in the
        // written document.
        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_OK);

        // One box: the confirmation after the request was saved.
        QCOMPARE(f.Boxes().Boxes().size(), std::size_t(1));
        QVERIFY(f.Boxes().Boxes()[0].IsInformation());
        QCOMPARE(f.Boxes().Boxes()[0].text,
                 std::string("Potvrzuji zadání bezpečnostního identifikátoru zobrazeného na "
                             "displeji mobilního zařízení do CRM."));

        // What the server saw: one PutReq without ForceCreate, then GetReqs until CA ID.
        const auto puts = f.RequestsFor("PutReq");
        QCOMPARE(puts.size(), std::size_t(1));
        // ForceCreate is absent on a first submission; alreadyActivated shows it appearing only on
        // the second PutReq after a Yes.
        QVERIFY(!HasElement(puts[0].http.body, "/TIVRA/Request/Body/ForceCreate"));
        QCOMPARE(ElementText(puts[0].http.body, "/TIVRA/Request/Body/CertType"),
                 std::string("MOBILE_QUALIFIED"));
        QCOMPARE(ElementText(puts[0].http.body, "/TIVRA/Request/Body/ApplicationIdentity/System"),
                 std::string("CRM_TEST"));
        // The PutReq went over TLS, not plain HTTP.
        QVERIFY(puts[0].tls);
        const auto known = f.Server().KnownRequests();
        QCOMPARE(known.size(), std::size_t(1));
        const msssim::RequestInfo& request = known[0];
        QCOMPARE(request.cif, std::string("654321"));
        QCOMPARE(f.RequestsFor("GetReq").size(), std::size_t(3)); // public key, sign, CA ID
        QVERIFY(f.RequestsFor("CancelReq").empty());

        // The certificate request, element by element.
        TXml document;
        // The document the run wrote at OutputPath; the path is converted because Load takes a
        // wide string.
        QVERIFY(document.Load(MbToWide(f.OutputPath())));
        QCOMPARE(Attribute(document, "/TIVRA/Request", "product_name"),
                 std::string("Certification Authority"));
        QCOMPARE(Attribute(document, "/TIVRA/Request", "product_version"), std::string("7.08"));
        // ChildNames compares a list, so the order of the elements is checked as well as their
        // names.
        QCOMPARE(ChildNames(document, "/TIVRA/Request/Header"),
                 (std::vector<std::string>{"Type", "Client"}));
        QCOMPARE(Text(document, "/TIVRA/Request/Header/Type"), std::string("CertificateRequest"));
        QCOMPARE(Attribute(document, "/TIVRA/Request/Header/Type", "version"), std::string("3"));
        QCOMPARE(Text(document, "/TIVRA/Request/Header/Client"), std::string("QUENDEL"));
        QCOMPARE(ChildNames(document, COMMERCIAL),
                 (std::vector<std::string>{"Request", "User", "PluginData", "BillingData"}));
        QCOMPARE(ChildNames(document, COMMERCIAL + "/Request"),
                 (std::vector<std::string>{"SendCert", "RevocationPassword", "Profile", "Pkcs10",
                                           "CertType"}));
        QCOMPARE(Attribute(document, COMMERCIAL + "/Request/SendCert", "value"), std::string("0"));
        QCOMPARE(Text(document, COMMERCIAL + "/Request/SendCert/Email"),
                 std::string("marie.dvorakova@example.cz"));
        QCOMPARE(Text(document, COMMERCIAL + "/Request/RevocationPassword"),
                 std::string("Qw3rTy12"));
        QCOMPARE(Text(document, COMMERCIAL + "/Request/Profile"), std::string("f"));
        QCOMPARE(Text(document, COMMERCIAL + "/Request/CertType"), std::string("KAVISTO_RA"));
        QCOMPARE(ChildNames(document, COMMERCIAL + "/User"),
                 (std::vector<std::string>{"Name", "Location", "UserData", "ApplicationIdentity"}));
        QCOMPARE(Text(document, COMMERCIAL + "/User/Name/Surname"), std::string("Dvořáková"));
        QCOMPARE(Text(document, COMMERCIAL + "/User/ApplicationIdentity/AIID"),
                 std::string("654321"));
        QCOMPARE(ChildNames(document, COMMERCIAL + "/PluginData"),
                 (std::vector<std::string>{"ReqId", "ID"}));
        // ReqId and ID are the server's own record of the request, tying the document to it.
        QCOMPARE(Text(document, COMMERCIAL + "/PluginData/ReqId"), request.reqId);
        QCOMPARE(Text(document, COMMERCIAL + "/PluginData/ID"), request.userId);
        QCOMPARE(Text(document, COMMERCIAL + "/BillingData/PayParentID"), std::string("PP-77"));

        // The PKCS#10 is the server's, signed by the key it holds, for the client's name.
        const std::string pkcs10 = Text(document, COMMERCIAL + "/Request/Pkcs10");
        // The PKCS#10 in the document is exactly the text the server holds.
        QCOMPARE(pkcs10, request.pkcs10);
        std::string subject;
        QVERIFY2(VerifyPkcs10(pkcs10, subject), pkcs10.c_str());
        QVERIFY2(subject.find("CN=Marie Dvořáková") != std::string::npos, subject.c_str());

        // The form program got the data file and an 8-character password; the file is gone.
        const auto arguments = f.FormArguments();
        QCOMPARE(arguments.size(), std::size_t(2));
        QVERIFY(arguments[0].rfind("reqfile=", 0) == 0);
        // substr(8) drops "reqfile=" and substr(7) drops "passwd=", the lengths of the two
        // prefixes.
        const std::string dataFile = arguments[0].substr(8);
        QVERIFY(arguments[1].rfind("passwd=", 0) == 0);
        const std::string password = arguments[1].substr(7);
        QCOMPARE(password.size(), std::size_t(8));
        // Every character of the password must come from RandomTextAlphabet.
        QVERIFY(password.find_first_not_of(RandomTextAlphabet) == std::string::npos);
        // The data file was removed once read, and no other temporary file of the run remains.
        QVERIFY(!FileExists(dataFile));
        QVERIFY(f.LeftoverTempFiles().empty());

        // The log: the command line without the password, the codes without the one-time
        // password.
        const std::string formProgram =
            std::string(QUENDEL_BINARY_DIR) + "/tests/workflow_fake_form";
        // The logged command line carries the quoted data file but not the password argument.
        QVERIFY(f.Window().LogContains("GetRequest:GetData: " + formProgram + " reqfile=\"" +
                                       dataFile + "\""));
        QVERIFY(f.Window().LogContains("MSS_ID " + request.reqId + ", USER_ID " + request.userId +
                                       ", APP_ID 654321"));
        QVERIFY(f.Window().LogContains("WaitForRequest(activation):id=" + request.reqId));
        // No log line may contain either the form program's password or the server's login
        // password.
        for (const std::string& line : f.Window().logLines) {
            QVERIFY2(line.find(password) == std::string::npos, line.c_str());
            QVERIFY2(line.find(request.loginPass) == std::string::npos, line.c_str());
        }

        // Host status: in progress, sending, in progress again, and cleared at the end.
        const auto& statuses = f.Window().statuses;
        const std::string inProgress = LoadPluginString(IDS_STATUS_IN_PROGRESS);
        const std::string sending = LoadPluginString(IDS_STATUS_SENDING);
        // The first "sending" status must have an in-progress status both before it and after it,
        // and the last status must be the empty text.
        const auto sendingAt = std::find(statuses.begin(), statuses.end(), sending);
        QVERIFY(sendingAt != statuses.end());
        QVERIFY(std::find(statuses.begin(), sendingAt, inProgress) != sendingAt);
        QVERIFY(std::find(sendingAt, statuses.end(), inProgress) != statuses.end());
        QCOMPARE(statuses.back(), std::string());
    }

    void processingDialogShowsTheServersCodes()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        QString userId, password, requestNumber;
        // The script replaces the fixture's default driving of the processing dialog. It reads
        // three fields by their object names and then ticks the dialog until the run closes it.
        f.processingScript = [&](TDlgProcessing& dialog) {
            userId = dialog.findChild<QLineEdit*>(QStringLiteral("3012"))->text();
            password = dialog.findChild<QLineEdit*>(QStringLiteral("3013"))->text();
            requestNumber = dialog.findChild<QLineEdit*>(QStringLiteral("3020"))->text();
            TWorkflowFixture::TickUntilClosed(dialog);
        };
        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_OK);
        const msssim::RequestInfo request = f.Server().KnownRequests().at(0);
        // Each field shown in the dialog must equal the server's record of the one request.
        QCOMPARE(userId.toStdString(), request.userId);
        QCOMPARE(password.toStdString(), request.loginPass);
        QCOMPARE(requestNumber.toStdString(), request.reqId);
    }

    // The server passes through two states. The period setting is "1", and onDialog runs the
    // processing dialog with exec, so its own timer polls rather than the test ticking it.
    void realTimerPollsUntilTheRequestIsReady()
    {
        msssim::ServiceSettings service;
        service.states = {msssim::kStateWaitForSignRequest, msssim::kStateWaitForCaId};
        TWorkflowFixture f;
        QVERIFY(f.StartServer(service));
        QVERIFY(f.Configure({{"RAPLUGIN_KAVISTO_COMMPERIOD", "1"}}));
        f.Boxes().onDialog = [](QDialog& dialog) { return dialog.exec(); };

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_OK);
        // One GetReq per state, against the three of the default run.
        QCOMPARE(f.RequestsFor("GetReq").size(), std::size_t(2));
        QVERIFY(QFile::exists(QString::fromStdString(f.OutputPath())));
    }

    // The form program ran but left no data file. The run is cancelled quietly: no box, no server
    // traffic, the processing dialog never opened, and nothing written.
    void formLeftEmpty()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.SetFormSource({});

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_CANCELLED);
        QVERIFY(f.Boxes().Boxes().empty());
        QCOMPARE(f.FormArguments().size(), std::size_t(2)); // it did run
        QVERIFY(f.Server().Requests().empty());
        QCOMPARE(f.processingRuns, 0);
        QVERIFY(f.LeftoverTempFiles().empty());
        QVERIFY(!QFile::exists(QString::fromStdString(f.OutputPath())));
    }

    // The form program's exit code of 3 does not fail the run; only its data file counts.
    void formExitCodeIsNotConsulted()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.SetFormExitCode(3);
        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_OK);
    }

    // Both rows name a program that cannot be found: a missing file in a real folder, and a folder
    // text that is taken as a prefix of the program name.
    void formProgramCannotStart_data()
    {
        const QString tests = QStringLiteral(QUENDEL_BINARY_DIR "/tests");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("program");
        QTest::newRow("missing file") << tests + "/"
                                      << "no_such_form_program";
        // A text that names no folder is a prefix: ".../tests/nonesuchworkflow_fake_form".
        QTest::newRow("prefix that names no folder") << tests + "/nonesuch"
                                                     << "workflow_fake_form";
    }

    // The host named the folder without its closing '/': the form program in it still runs.
    void formProgramFolderWithoutItsSlash()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        // Paired with the prefix row of formProgramCannotStart, this shows the difference: a text
        // that names an existing folder gets its separator, while one that names no folder is used
        // as a plain prefix.
        f.SetFormProgramDir(QUENDEL_BINARY_DIR "/tests");
        QVERIFY(f.Configure()); // the form program is the fake one
        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_OK);
        QCOMPARE(f.FormArguments().size(), std::size_t(2));
    }

    void formProgramCannotStart()
    {
        QFETCH(QString, directory);
        QFETCH(QString, program);
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        f.SetFormProgramDir(directory.toStdString());
        // The program name is taken from this setting, joined to the directory set above.
        QVERIFY(f.Configure({{"RAPLUGIN_KAVISTO_NUBRIX", program.toStdString()}}));

        // One error box with code 109; nothing sent and no temporary files left.
        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_FAILED);
        const auto errors = f.Boxes().ErrorBoxes();
        QCOMPARE(errors.size(), std::size_t(1));
        QVERIFY2(errors[0].text.rfind("Zvolenou žádost se nepodařilo načíst.\n\nKód zprávy: 109",
                                      0) == 0,
                 errors[0].text.c_str());
        QVERIFY(f.Server().Requests().empty());
        QVERIFY(f.LeftoverTempFiles().empty());
    }

    void noTemporaryDataFile()
    {
        // A data file that cannot be made is a failed run, not a silent cancel, and the form
        // program is not started without one.
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        // Appending "/missing" points TMPDIR at a folder that does not exist, so the request-data
        // file cannot be created.
        qputenv("TMPDIR", qgetenv("TMPDIR") + "/missing");

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_FAILED);
        QVERIFY(f.FormArguments().empty());
        QVERIFY(f.Server().Requests().empty());
        const auto errors = f.Boxes().ErrorBoxes();
        QCOMPARE(errors.size(), std::size_t(1));
        QVERIFY2(errors[0].text.rfind("Zvolenou žádost se nepodařilo načíst.\n\nKód zprávy: 109",
                                      0) == 0,
                 errors[0].text.c_str());
    }

    // Each row empties one required setting in turn.
    void requiredSettingEmpty_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("certificate type") << "RAPLUGIN_KAVISTO_CERTTYPE";
        QTest::newRow("system") << "RAPLUGIN_KAVISTO_SYSTEM";
        QTest::newRow("RA certificate type") << "RAPLUGIN_KAVISTO_RACERTTYPE";
    }

    void requiredSettingEmpty()
    {
        QFETCH(QString, key);
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        // The empty value overrides only the one key; the rest of the configuration stays as set
        // by default.
        QVERIFY(f.Configure({{key.toStdString(), ""}}));

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_FAILED);
        QVERIFY(f.FormArguments().empty()); // stopped before the form program
        QVERIFY(f.Server().Requests().empty());
        const auto errors = f.Boxes().ErrorBoxes();
        QCOMPARE(errors.size(), std::size_t(1));
        // The error box begins with the configuration error and code 119.
        QVERIFY2(errors[0].text.rfind("Neplatná konfigurace.\n\nKód zprávy: 119", 0) == 0,
                 errors[0].text.c_str());
        QVERIFY(f.LeftoverTempFiles().empty());
    }

    void demoModeOnlyLogs()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        // In demo mode, the run logs its notice, and the test still expects exactly one PutReq at
        // the simulator.
        QVERIFY(f.Configure({{"RAPLUGIN_KAVISTO_DEMOMODE", "1"}}));
        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_OK);
        QVERIFY(f.Window().LogContains("demo mode is on, works offline!!!"));
        QCOMPARE(f.RequestsFor("PutReq").size(), std::size_t(1));
    }

    // Each row pairs the answer given to the already-activated question with the result the host
    // must get.
    void alreadyActivated_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("hostResult");
        QTest::newRow("Yes: submitted again with ForceCreate") << IDYES << RA_RESULT_OK;
        QTest::newRow("No") << IDNO << RA_RESULT_CANCELLED;
        QTest::newRow("Cancel") << IDCANCEL << RA_RESULT_CANCELLED;
    }

    void alreadyActivated()
    {
        QFETCH(int, answer);
        QFETCH(int, hostResult);
        msssim::ServiceSettings service;
        // The simulator treats CIF 654321 as already activated, so the first PutReq draws the
        // question.
        service.activatedCifs = {"654321"};
        TWorkflowFixture f;
        QVERIFY(f.StartServer(service));
        QVERIFY(f.Configure());
        // The scripted answers are given to the boxes in the order they appear.
        f.Boxes().Answer({answer});

        QCOMPARE(f.Generate("QUENDEL"), hostResult);

        const auto questions = f.Boxes().Questions();
        QCOMPARE(questions.size(), std::size_t(1));
        const std::string& question = questions[0].text;
        // The question begins with the fixed text, then a blank line and the server's code and
        // message.
        QVERIFY2(
            question.rfind("Aplikace Kavisto je již pro hodnotu CIF 654321 aktivována. Opravdu "
                           "si přejete provést aktivaci pro CIF 654321?\n\n164: ",
                           0) == 0,
            question.c_str());
        QVERIFY(f.Window().LogContains("APP_ID 654321"));

        const auto puts = f.RequestsFor("PutReq");
        // Yes re-submits the request with ForceCreate and finishes like the default run. No and
        // Cancel end the run with only the question shown, and the processing dialog never runs.
        const bool again = answer == IDYES;
        QCOMPARE(puts.size(), std::size_t(again ? 2 : 1));
        QVERIFY(!HasElement(puts[0].http.body, "/TIVRA/Request/Body/ForceCreate"));
        if (again) {
            QVERIFY(HasElement(puts[1].http.body, "/TIVRA/Request/Body/ForceCreate"));
            QCOMPARE(f.Boxes().InformationBoxes().size(), std::size_t(1)); // 33033
        } else {
            QVERIFY(f.Boxes().Boxes().size() == 1); // the question only, no error box
            QCOMPARE(f.processingRuns, 0);
        }
        QVERIFY(f.LeftoverTempFiles().empty());
    }

    void otherServerErrorIsReported()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        // An error with code 170 on PutReq is not the already-activated case: no question is
        // asked, one error box carries the server's code and text, and the PutReq is not repeated.
        f.Server().AddFault(msssim::Fault::Error(170, "Quota exceeded").For("PutReq"));

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_FAILED);
        QVERIFY(f.Boxes().Questions().empty());
        const auto errors = f.Boxes().ErrorBoxes();
        QCOMPARE(errors.size(), std::size_t(1));
        QVERIFY2(errors[0].text.find("170: Quota exceeded") != std::string::npos,
                 errors[0].text.c_str());
        QCOMPARE(f.RequestsFor("PutReq").size(), std::size_t(1));
        QCOMPARE(f.processingRuns, 0);
    }

    // Each row is the answer to the question that reports the lost connection.
    void connectionFailureWhilePolling_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes: polling goes on") << IDYES;
        QTest::newRow("No: the question was the report") << IDNO;
    }

    void connectionFailureWhilePolling()
    {
        QFETCH(int, answer);
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.Boxes().Answer({answer});
        std::string dialogError;
        // The first GetReq succeeds. Then every GetReq is reset by the server until a box is
        // shown, and the shown box clears the faults, so after a Yes the polling that follows
        // reaches the server again.
        f.processingScript = [&](TDlgProcessing& dialog) {
            dialog.GetReq(); // public key
            // The server goes away for the next exchange (every send of it).
            f.Server().AddFault(msssim::Fault::Reset().For("GetReq").Times(-1));
            f.Boxes().onShow = [&](const TShownBox&) { f.Server().ClearFaults(); };
            dialog.GetReq();
            // The dialog's error text is kept to check that the question quotes it in full after
            // its heading.
            dialogError = dialog.ErrorText();
            TWorkflowFixture::TickUntilClosed(dialog);
        };

        const int result = f.Generate("QUENDEL");

        const auto questions = f.Boxes().Questions();
        QCOMPARE(questions.size(), std::size_t(1));
        QVERIFY2(questions[0].text.rfind("Chyba komunikace se serverem MSS\n\n" + dialogError, 0) ==
                     0,
                 questions[0].text.c_str());
        QVERIFY(dialogError.find("Kód zprávy: 13") != std::string::npos);
        // After Yes, polling goes on and the run completes, writing the output file.
        if (answer == IDYES) {
            QCOMPARE(result, RA_RESULT_OK);
            QVERIFY(QFile::exists(QString::fromStdString(f.OutputPath())));
        } else {
            // The host hears of the failure; the operator, who has just read its whole text in
            // the question, gets no second box that repeats it.
            QCOMPARE(result, RA_RESULT_FAILED);
            QVERIFY(f.Boxes().ErrorBoxes().empty());
            QCOMPARE(f.Boxes().Boxes().size(), std::size_t(1));
            QVERIFY(f.RequestsFor("CancelReq").empty());
        }
        QVERIFY(f.LeftoverTempFiles().empty());
    }

    // Clicking the button named "3016" asks whether to end processing. Yes sends one CancelReq
    // with the request's ReqId, the server marks the request cancelled, and an information box
    // confirms it. No output file is written.
    void cancelConfirmed()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.Boxes().Answer({IDYES});
        f.processingScript = [](TDlgProcessing& dialog) {
            dialog.GetReq();
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("3016")),
                              Qt::LeftButton);
        };

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_CANCELLED);

        const std::string reqId = f.Server().KnownRequests().at(0).reqId;
        const auto cancels = f.RequestsFor("CancelReq");
        QCOMPARE(cancels.size(), std::size_t(1));
        QCOMPARE(ElementText(cancels[0].http.body, "/TIVRA/Request/Body/ReqId"), reqId);
        QVERIFY(f.Server().FindRequest(reqId)->cancelled);
        const auto questions = f.Boxes().Questions();
        QCOMPARE(questions.size(), std::size_t(1));
        QCOMPARE(questions[0].text, LoadPluginString(IDS_ASK_END_PROCESSING));
        const auto info = f.Boxes().InformationBoxes();
        QCOMPARE(info.size(), std::size_t(1));
        // The information text is compared exactly as the catalogue holds it.
        QCOMPARE(info[0].text, "Žádost " + reqId + " byla úpěšně stornována.");
        QVERIFY(f.Boxes().ErrorBoxes().empty());
        QVERIFY(f.Window().LogContains("cancel request '" + reqId + "'"));
        QVERIFY(f.Window().LogContains("processing canceled by the user"));
        QVERIFY(!QFile::exists(QString::fromStdString(f.OutputPath())));
        QVERIFY(f.LeftoverTempFiles().empty());
    }

    // After No, the dialog stays open and the run completes with the three GetReqs of the default
    // run, sending no CancelReq.
    void cancelDeclined()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.Boxes().Answer({IDNO});
        f.processingScript = [](TDlgProcessing& dialog) {
            dialog.GetReq();
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("3016")),
                              Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            TWorkflowFixture::TickUntilClosed(dialog);
        };

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_OK);
        QVERIFY(f.RequestsFor("CancelReq").empty());
        QCOMPARE(f.RequestsFor("GetReq").size(), std::size_t(3));
    }

    // The first two CancelReqs fail with 503, and the third succeeds. The three answers are Yes to
    // ending processing, then Yes to each retry question.
    void cancelFailsTwiceThenSucceeds()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.Server().AddFault(msssim::Fault::Error(503, "Busy").For("CancelReq").Times(2));
        f.Boxes().Answer({IDYES, IDYES, IDYES});
        f.processingScript = [](TDlgProcessing& dialog) {
            dialog.GetReq();
            // Called directly instead of through the button, giving the same question and flow.
            dialog.OnCancelActivation();
        };

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_CANCELLED);

        const std::string reqId = f.Server().KnownRequests().at(0).reqId;
        QCOMPARE(f.RequestsFor("CancelReq").size(), std::size_t(3));
        const auto questions = f.Boxes().Questions();
        QCOMPARE(questions.size(), std::size_t(3)); // end processing?, then two retries
        // Questions 1 and 2 are the retry questions; each names the request and quotes the
        // server's "503: Busy".
        for (std::size_t i = 1; i < 3; ++i) {
            QVERIFY2(questions[i].text.rfind("Žádost " + reqId +
                                                 " se nepodařilo stornovat.\n\nPřejete si znovu "
                                                 "odeslat žádost o stornování?\n\n",
                                             0) == 0,
                     questions[i].text.c_str());
            QVERIFY(questions[i].text.find("503: Busy") != std::string::npos);
        }
        const auto info = f.Boxes().InformationBoxes();
        QCOMPARE(info.size(), std::size_t(1));
        QCOMPARE(info[0].text, "Žádost " + reqId + " byla úpěšně stornována.");
        QVERIFY(f.Boxes().ErrorBoxes().empty());
    }

    // Every CancelReq fails. Yes ends processing, No declines the retry, so one CancelReq is sent.
    // The run still ends cancelled, with no information box and no error box.
    void cancelGivenUp()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.Server().AddFault(msssim::Fault::Error(503, "Busy").For("CancelReq").Times(-1));
        f.Boxes().Answer({IDYES, IDNO});
        f.processingScript = [](TDlgProcessing& dialog) { dialog.OnCancelActivation(); };

        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_CANCELLED);
        QCOMPARE(f.RequestsFor("CancelReq").size(), std::size_t(1));
        QVERIFY(f.Boxes().InformationBoxes().empty());
        QVERIFY(f.Boxes().ErrorBoxes().empty());
    }

    // The request-data file is refused by its size before it is parsed: up to 1 MiB it goes
    // through, one byte more ends the run with 109 and nothing is sent.
    void requestDataSizeLimit_data()
    {
        // The size 0 row leaves the fixture as written, since the padding loop does not run.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("fixture as written") << qint64(0) << true;
        QTest::newRow("exactly 1 MiB") << qint64(1024 * 1024) << true;
        QTest::newRow("1 MiB and a byte") << qint64(1024 * 1024 + 1) << false;
        QTest::newRow("48 MB") << qint64(48 * 1000 * 1000) << false;
    }

    void requestDataSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());

        // The fixture, padded after its root element with comment lines to the size of the row.
        QFile source(QString::fromStdString(RequestDataFixture()));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray data = source.readAll();
        // Each pass appends a comment of min(room, 4096) bytes: 4 for "<!--", n-8 x's, and 4 for
        // "-->\n". Below 8 bytes of room, newlines fill the gap exactly. For example, 4100 bytes
        // of room gives a 4096-byte comment, then four newlines.
        while (data.size() < size) {
            const qint64 room = size - data.size();
            data += room < 8 ? QByteArray(room, '\n')
                             : "<!--" + QByteArray(std::min<qint64>(room, 4096) - 8, 'x') + "-->\n";
        }
        // The result has exactly the row's size, or the fixture's own size when that is larger.
        QCOMPARE(data.size(), std::max<qint64>(size, source.size()));
        QTemporaryDir dir;
        const QString padded = dir.filePath(QStringLiteral("padded.xml"));
        QFile out(padded);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(data), data.size());
        out.close();
        // The fake form program leaves this padded file as its request data.
        f.SetFormSource(padded.toStdString());

        const int result = f.Generate("QUENDEL");
        QVERIFY(f.LeftoverTempFiles().empty());
        if (accepted) {
            QCOMPARE(result, RA_RESULT_OK);
            QCOMPARE(f.RequestsFor("PutReq").size(), std::size_t(1));
            QVERIFY(QFile::exists(QString::fromStdString(f.OutputPath())));
            return;
        }
        QCOMPARE(result, RA_RESULT_FAILED);
        QVERIFY(f.Server().Requests().empty());
        QVERIFY(!QFile::exists(QString::fromStdString(f.OutputPath())));
        const auto errors = f.Boxes().ErrorBoxes();
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(errors[0].text,
                 std::string("Zvolenou žádost se nepodařilo načíst.\n\nKód zprávy: 109"));
        // The log names the exact byte count and the limit of 1048576 bytes, which is 1024 × 1024.
        QVERIFY(f.Window().LogContains("GetRequest:GetData: request-data file refused: " +
                                       std::to_string(data.size()) + " bytes, more than 1048576"));
    }

    // The server's PKCS#10 is checked before it is handed over: a valid one (armoured or bare
    // base64) goes into the document; a broken signature, a short key or a text that is not a
    // request ends the run with 122 and the reason, and no file is written.
    void signedRequestIsChecked_data()
    {
        // Each row gives the flaw the simulator puts into its PKCS#10, whether it is sent
        // armoured, and the expected reason; an empty reason means the request is accepted.
        QTest::addColumn<int>("flaw");
        QTest::addColumn<bool>("pem");
        QTest::addColumn<QString>("reason");
        QTest::newRow("valid PEM") << int(msssim::Pkcs10Flaw::None) << true << QString();
        QTest::newRow("valid bare base64") << int(msssim::Pkcs10Flaw::None) << false << QString();
        QTest::newRow("broken signature")
            << int(msssim::Pkcs10Flaw::BrokenSignature) << true
            << QStringLiteral("Podpis žádosti o certifikát od serveru MSS nesouhlasí s jejím "
                              "klíčem, žádost nedokládá, že klíč drží mobilní zařízení.");
        QTest::newRow("RSA 1024") << int(msssim::Pkcs10Flaw::ShortKey) << false
                                  << QStringLiteral("Klíč žádosti o certifikát od serveru MSS "
                                                    "nevyhovuje (RSA 1024 bits). Požaduje se RSA "
                                                    "alespoň 2048 bitů nebo EC P-256 či silnější.");
        QTest::newRow("not a request")
            << int(msssim::Pkcs10Flaw::NotARequest) << true
            << QStringLiteral("Data od serveru MSS nejsou žádost o certifikát PKCS#10.");
    }

    void signedRequestIsChecked()
    {
        QFETCH(int, flaw);
        QFETCH(bool, pem);
        QFETCH(QString, reason);
        TWorkflowFixture f;
        msssim::ServiceSettings service;
        // The flaw is stored as an int in the data column and converted back here.
        service.pkcs10Flaw = static_cast<msssim::Pkcs10Flaw>(flaw);
        service.pkcs10Pem = pem;
        QVERIFY(f.StartServer(service));
        QVERIFY(f.Configure());

        const int result = f.Generate("QUENDEL");
        const auto known = f.Server().KnownRequests();
        QCOMPARE(known.size(), std::size_t(1));
        // The server did produce a PKCS#10 even in the flawed rows, so any refusal comes from the
        // client's check.
        QVERIFY(!known[0].pkcs10.empty());
        QVERIFY(f.LeftoverTempFiles().empty());
        if (reason.isEmpty()) {
            QCOMPARE(result, RA_RESULT_OK);
            TXml document;
            QVERIFY(document.Load(MbToWide(f.OutputPath())));
            // Whether armoured or bare, the document holds the server's text exactly as served.
            QCOMPARE(Text(document, COMMERCIAL + "/Request/Pkcs10"), known[0].pkcs10);
            QVERIFY(f.Window().LogContains("PKCS#10 request: key EC P-256 (256 bits), subject '"));
            QVERIFY(f.Window().LogContains(": accepted"));
            return;
        }
        QCOMPARE(result, RA_RESULT_FAILED);
        QVERIFY(!QFile::exists(QString::fromStdString(f.OutputPath())));
        const auto errors = f.Boxes().ErrorBoxes();
        QCOMPARE(errors.size(), std::size_t(1));
        // The error box is the fixed heading, a blank line and the reason, and no information box
        // follows.
        QCOMPARE(QString::fromStdString(errors[0].text),
                 QStringLiteral("Chyba při zpracování požadavku.\n\n") + reason);
        QVERIFY(f.Boxes().InformationBoxes().empty());
        QVERIFY(f.Window().LogContains("PKCS#10 request"));
        QVERIFY(f.Window().LogContains("refused"));
    }

    // Escape closes the processing dialog and ends the run as cancelled, sending no CancelReq and
    // showing no box.
    void escapeCancelsWithoutTheServer()
    {
        TWorkflowFixture f;
        QVERIFY(f.StartServer());
        QVERIFY(f.Configure());
        f.processingScript = [](TDlgProcessing& dialog) {
            dialog.GetReq();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        };
        QCOMPARE(f.Generate("QUENDEL"), RA_RESULT_CANCELLED);
        QVERIFY(f.RequestsFor("CancelReq").empty());
        QVERIFY(f.Boxes().Boxes().empty());
    }
};

QTEST_MAIN(ActivationFlowTest)
#include "ActivationFlowTest.moc"
