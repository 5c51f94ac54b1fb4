// TRaMssClient against the MSS simulator over TLS on loopback: one command end to end, the
// server's refusals (121, the server's code kept), unreadable answers (122) and failed transfers.
#include "LogCapture.h"
#include "TestPaths.h"
#include "XmlTree.h"
#include "platform/Encoding.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/protocol/PutReqBuilder.h"
#include "plugin/protocol/RaRequest.h"
#include "plugin/protocol/TRaMssClient.h"
#include "tools/mss-simulator/MssSimulator.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace quendel;

namespace {

// One data file feeds both the PutReq built here and the RA request built in the activation test.
const std::string kDataFile = std::string(QUENDEL_TEST_DATA_DIR) + "/protocol/request-data.xml";
// The second and third values come back in the simulator's record as certType and system.
const TPutReqSettings kPutReqSettings{"cs", "KAVISTO-1", "CRM"};

class ClientTest : public testing::Test
{
protected:
    // Every test that talks to the server calls this first; the settings point at this simulator's
    // URL and CA file, with strict security on. A non-zero return from Start means the simulator
    // is running.
    void Start(msssim::MssSimulatorOptions options = {})
    {
        m_sim = std::make_unique<msssim::MssSimulator>(std::move(options));
        ASSERT_NE(m_sim->Start(), 0) << m_sim->LastError();
        m_settings.url = m_sim->Url();
        m_settings.caFile = m_sim->CaCertificateFile();
        m_settings.strictSecurity = 1;
        m_settings.timeout = 30;
    }

    void SetUp() override { SetPluginLanguage(PLUGIN_LANG_ENGLISH); }
    // m_sim is null when a test failed before Start, so Stop is called only after a start.
    void TearDown() override
    {
        if (m_sim) {
            m_sim->Stop();
        }
        SetPluginLanguage(PLUGIN_LANG_CZECH);
    }

    // force puts ForceCreate into the request, and identity receives the identity the builder read
    // from the data file.
    TXmlBytes PutReqBytes(bool force, std::string* identity = nullptr)
    {
        std::string aiid;
        TXmlBytes request;
        EXPECT_TRUE(CreateCmdPutReq(MbToWide(kDataFile), force, kPutReqSettings, aiid, request));
        if (identity) {
            *identity = aiid;
        }
        return request;
    }

    // Returns the HTTP body of the newest request the simulator recorded, or nothing when it
    // recorded none.
    std::vector<char> LastBodyReceived() const
    {
        const auto requests = m_sim->Requests();
        if (requests.empty()) {
            return {};
        }
        const std::string& body = requests.back().http.body;
        return std::vector<char>(body.begin(), body.end());
    }

    std::unique_ptr<msssim::MssSimulator> m_sim;
    TInetSettings m_settings;
    // One client serves every call of a test, so LastAnswerInfo always describes the latest
    // command.
    TRaMssClient m_client;
};

TEST_F(ClientTest, ActivationFromPutReqToTheRaRequest)
{
    Start();
    std::string identity;
    TPutReqResult put;
    std::string error;
    ASSERT_EQ(m_client.PutReq(m_settings, PutReqBytes(false, &identity), nullptr, put, error), 0)
        << error;
    // The data file's identity reaches the simulator as cif as well.
    EXPECT_EQ(identity, "123456");
    EXPECT_FALSE(put.ID.empty());
    EXPECT_FALSE(put.LoginPass.empty());
    ASSERT_FALSE(put.ReqId.empty());
    // A successful command leaves the last answer info empty.
    EXPECT_TRUE(m_client.LastAnswerInfo().IsEmpty());

    // The simulator looks requests up by ReqId, which shows what the PutReq carried.
    const auto known = m_sim->FindRequest(put.ReqId);
    ASSERT_TRUE(known.has_value());
    EXPECT_EQ(known->userId, put.ID);
    EXPECT_EQ(known->loginPass, put.LoginPass);
    EXPECT_EQ(known->cif, "123456");
    EXPECT_EQ(known->certType, "KAVISTO-1");
    EXPECT_EQ(known->system, "CRM");
    EXPECT_FALSE(known->forceCreate);

    // The default walk: public key, sign request, CA ID (one GetReq each).
    const char* const walk[] = {STATE_WAIT_FOR_PUBLIC_KEY, STATE_WAIT_FOR_SIGN_REQUEST,
                                STATE_WAIT_FOR_CA_ID};
    TGetReqResult get;
    for (const char* state : walk) {
        // The same ReqId and result are reused; each GetReq overwrites State.
        ASSERT_EQ(m_client.GetReq(m_settings, put.ReqId, "en", nullptr, get, error), 0) << error;
        EXPECT_EQ(get.State, state);
    }
    // XmlSubtree renders an element as Name[attributes]'text'(children); this checks the last
    // GetReq, which asked for English.
    EXPECT_EQ(XmlSubtree(LastBodyReceived(), "/TIVRA/Request"),
              "Request[product_version=1.00,product_name=Kavisto](Header(Type[version=1]'MssRaCom',"
              "SubType'GetReq',AnswerFormat(Language'en')),Body(ReqId'" +
                  put.ReqId + "'))");
    // In WAIT_FOR_CA_ID the answer carries the certificate request, identical to what the
    // simulator stored.
    ASSERT_NE(get.Request.find("BEGIN CERTIFICATE REQUEST"), std::string::npos) << get.Request;
    EXPECT_EQ(get.Request, m_sim->FindRequest(put.ReqId)->pkcs10);

    // The certificate request for the host.
    testsupport::TempDir dir("protocol-client");
    ASSERT_TRUE(dir.Valid());
    const std::string out = dir.File("request.xml");
    TXmlBytes document;
    ASSERT_TRUE(BuildRARequest(MbToWide(kDataFile), "QUENDEL", document));
    // The Request text from GetReq is written into the host document unchanged, as the Pkcs10
    // check below shows.
    ASSERT_TRUE(FillRARequest(document, get.Request, {{"ReqId", put.ReqId}, {"ID", put.ID}},
                              {"RA-1", ""}, out));
    EXPECT_EQ(XmlSubtree(ReadFileBytes(out), "//Pkcs10"), "Pkcs10'" + get.Request + "'");

    // Cancel sends "cs", and the simulator marks the request cancelled.
    ASSERT_EQ(m_client.CancelReq(m_settings, put.ReqId, "cs", nullptr, error), 0) << error;
    EXPECT_TRUE(m_sim->FindRequest(put.ReqId)->cancelled);
    EXPECT_EQ(XmlSubtree(LastBodyReceived(), "/TIVRA/Request/Header/SubType"),
              "SubType'CancelReq'");
}

TEST_F(ClientTest, AlreadyActivatedIsRecognisableAndForceCreateRepeatsIt)
{
    msssim::MssSimulatorOptions options;
    // With this identity already marked as activated, the server refuses a normal PutReq with 164.
    options.service.activatedCifs = {"123456"};
    Start(options);

    TPutReqResult put;
    std::string error;
    EXPECT_EQ(m_client.PutReq(m_settings, PutReqBytes(false), nullptr, put, error),
              RC_SERVER_REFUSED);
    EXPECT_EQ(m_client.LastAnswerInfo().error_code, 164);
    EXPECT_EQ(m_client.LastAnswerInfo().sub_type, "PutReq");
    EXPECT_FALSE(m_client.LastAnswerInfo().error_message.empty());
    // The error text quotes the server's own message with a full stop added.
    EXPECT_EQ(error, "An error occurred while processing request.\n\nServer response:\n164: " +
                         m_client.LastAnswerInfo().error_message + ".");
    // A refused PutReq fills no result.
    EXPECT_TRUE(put.ReqId.empty());

    // With force the same identity is accepted, and the success clears the 164 info left by the
    // previous call.
    ASSERT_EQ(m_client.PutReq(m_settings, PutReqBytes(true), nullptr, put, error), 0) << error;
    EXPECT_TRUE(m_client.LastAnswerInfo().IsEmpty());
    EXPECT_TRUE(m_sim->FindRequest(put.ReqId)->forceCreate);
    // ForceCreate is sent as the last child of Body.
    EXPECT_EQ(XmlSubtree(LastBodyReceived(), "/TIVRA/Request/Body/*[last()]"), "ForceCreate");
}

enum class Command
{
    Put,
    Get,
    Cancel
};

struct FaultCase
{
    const char* name;
    Command command;
    msssim::Fault fault;
    int code;
    int serverCode;       ///< error_code kept in the last answer info (121 only)
    // Compared as a prefix only; an empty head accepts any text.
    std::string textHead; ///< how the error text starts
};

void PrintTo(const FaultCase& row, std::ostream* os)
{
    *os << row.name;
}

class ClientFaultTest : public ClientTest, public testing::WithParamInterface<FaultCase>
{
};

TEST_P(ClientFaultTest, GivesItsCode)
{
    const FaultCase& row = GetParam();
    Start();
    // A known request, made before the fault is armed.
    TPutReqResult put;
    std::string error;
    // A real request is made before the fault is armed, so Get and Cancel refer to an existing
    // ReqId.
    ASSERT_EQ(m_client.PutReq(m_settings, PutReqBytes(false), nullptr, put, error), 0) << error;
    m_sim->AddFault(row.fault);

    // Starts at -1 so that a row never passes as 0 without a command having run.
    int code = -1;
    TGetReqResult get;
    switch (row.command) {
    case Command::Put: {
        TPutReqResult again;
        code = m_client.PutReq(m_settings, PutReqBytes(true), nullptr, again, error);
        break;
    }
    case Command::Get:
        code = m_client.GetReq(m_settings, put.ReqId, "en", nullptr, get, error);
        break;
    case Command::Cancel:
        code = m_client.CancelReq(m_settings, put.ReqId, "en", nullptr, error);
        break;
    }
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(error.substr(0, row.textHead.size()), row.textHead) << error;
    EXPECT_EQ(m_client.LastAnswerInfo().error_code, row.serverCode);
    // Only a refusal keeps the last answer info; every other failure clears it.
    if (row.code != RC_SERVER_REFUSED) {
        EXPECT_TRUE(m_client.LastAnswerInfo().IsEmpty());
    }
    // A failed GetReq leaves State empty.
    if (row.command == Command::Get && row.code != 0) {
        EXPECT_TRUE(get.State.empty());
    }

    // The fault is used up: the next command succeeds and clears the last answer info.
    ASSERT_EQ(m_client.GetReq(m_settings, put.ReqId, "en", nullptr, get, error), 0) << error;
    EXPECT_TRUE(m_client.LastAnswerInfo().IsEmpty());
}

const std::string kRefused = "An error occurred while processing request.\n\nServer response:\n";
const std::string kFailed = "An error occurred while processing request.\n\n";

// Limits the fault to the named command, so the PutReq made before it is not affected.
msssim::Fault For(msssim::Fault fault, const char* command)
{
    return fault.For(command);
}

// Loads fine but has status ok without <OK>, so the text ends in "Error: 1138" rather than a parse
// summary.
const std::string kOkWithoutOk =
    "<?xml version=\"1.0\"?><TIVRA><Answer product_name=\"Kavisto\" product_version=\"1.00\">"
    "<Header><Type>MssRaCom</Type><SubType>GetReq</SubType></Header><Body status=\"ok\"/>"
    "</Answer></TIVRA>";
// A PutReq sub type in the answer to CancelReq fails with 1142.
const std::string kWrongSubType =
    "<?xml version=\"1.0\"?><TIVRA><Answer product_name=\"Kavisto\" product_version=\"1.00\">"
    "<Header><Type>MssRaCom</Type><SubType>PutReq</SubType></Header><Body status=\"ok\"><OK/>"
    "</Body></Answer></TIVRA>";

// A cut-off or non-XML answer cannot be loaded, so its text carries the "0x" parse summary. An
// HTTP 500 gives 140 and its text is not checked.
INSTANTIATE_TEST_SUITE_P(
    Faults, ClientFaultTest,
    testing::Values(FaultCase{"PutReqRefused", Command::Put,
                              For(msssim::Fault::Error(503, "maintenance"), "PutReq"),
                              RC_SERVER_REFUSED, 503, kRefused + "503: maintenance."},
                    FaultCase{"GetReqRefused", Command::Get,
                              For(msssim::Fault::Error(164, "x"), "GetReq"), RC_SERVER_REFUSED, 164,
                              kRefused + "164: x."},
                    FaultCase{"CancelReqRefused", Command::Cancel,
                              For(msssim::Fault::Error(111, "not now"), "CancelReq"),
                              RC_SERVER_REFUSED, 111, kRefused + "111: not now."},
                    FaultCase{"PutReqCutOff", Command::Put,
                              For(msssim::Fault::Malformed(), "PutReq"), RC_ANSWER_FAILED, 0,
                              kFailed + "0x"},
                    FaultCase{"GetReqNotXml", Command::Get,
                              For(msssim::Fault::Malformed("<html>busy</html"), "GetReq"),
                              RC_ANSWER_FAILED, 0, kFailed + "0x"},
                    FaultCase{"GetReqWithoutOk", Command::Get,
                              For(msssim::Fault::Malformed(kOkWithoutOk), "GetReq"),
                              RC_ANSWER_FAILED, 0, kFailed + "Error: 1138"},
                    FaultCase{"CancelReqWrongSubType", Command::Cancel,
                              For(msssim::Fault::Malformed(kWrongSubType), "CancelReq"),
                              RC_ANSWER_FAILED, 0, kFailed + "Error: 1142"},
                    FaultCase{"GetReqHttp500", Command::Get,
                              For(msssim::Fault::Status(500), "GetReq"), 140, 0, ""}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(ClientTest, UnknownRequestIsRefusedByTheServer)
{
    Start();
    TGetReqResult get;
    std::string error;
    // An unknown ReqId is refused by the server rather than failing in the client.
    EXPECT_EQ(m_client.GetReq(m_settings, "NO-SUCH", "cs", nullptr, get, error), RC_SERVER_REFUSED);
    // The server's code is kept as error_code.
    EXPECT_EQ(m_client.LastAnswerInfo().error_code, msssim::kErrorUnknownRequest);
}

TEST_F(ClientTest, TransferFailureLeavesTheAnswerInfoEmpty)
{
    Start();
    // A scheme other than the simulator's makes the transfer fail before any answer exists.
    m_settings.url = "ftp://127.0.0.1/mss";
    TGetReqResult get{"s", "r", "c", "m"};
    std::string error;
    const int code = m_client.GetReq(m_settings, "R", "cs", nullptr, get, error);
    // Transfer failures return codes from their own range, apart from 121 and 122.
    EXPECT_GE(code, RC_CONNECTION_FIRST);
    EXPECT_LE(code, RC_CONNECTION_LAST);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(m_client.LastAnswerInfo().IsEmpty());
    // Even without an answer, the result that started as "s", "r", "c", "m" is cleared.
    EXPECT_EQ(get.State + get.Request + get.Code + get.Message, "");
}

} // namespace
