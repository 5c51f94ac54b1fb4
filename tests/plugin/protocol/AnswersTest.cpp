// The checks applied to every answer (codes 1120-1161), the reading of each command's answer,
// and what the client makes of the codes (121 / 122 with their texts).
#include "LogCapture.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/protocol/ProtocolCodes.h"
#include "plugin/protocol/TRaMssClient.h"
#include "plugin/protocol/TXmlTivraAnsw.h"

#include <gtest/gtest.h>

#include <string>

using namespace quendel;

namespace {

// The product attributes of a well-formed answer. The name is compared without regard to case, so
// "KAVISTO" passes. The version is never compared, so "9.99" passes; it is only copied into
// AnswerInfo.
const std::string kAttrs = R"(product_name="Kavisto" product_version="1.00")";

// Type defaults to the one the reader expects. Passing another type makes the answer fail with
// 1141, and passing another sub type than the command's own makes it fail with 1142.
std::string Header(const std::string& subType, const std::string& type = "MssRaCom")
{
    return "<Header><Type version=\"1\">" + type + "</Type><SubType>" + subType +
           "</SubType></Header>";
}

// Attributes, header and body are pasted in as they are. An empty header or body therefore gives
// the missing-element codes 1136 and 1137 rather than a parse error.
std::string Answer(const std::string& attrs, const std::string& header, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TIVRA><Answer " + attrs + ">" + header +
           body + "</Answer></TIVRA>";
}

// The command's own reader looks inside <OK> for its children. The status text decides the branch:
// "ok" or "OK" is accepted, while an unknown word such as "pending" gives 1140.
std::string OkBody(const std::string& inner, const std::string& status = "ok")
{
    return "<Body status=\"" + status + "\"><OK>" + inner + "</OK></Body>";
}

// This is the shape of a server refusal, which always gives 1120 with detail "code: message", for
// example "164: already activated". The status defaults to "error", and "Error" is accepted as
// well.
std::string ErrorBody(const std::string& code, const std::string& message,
                      const std::string& status = "error")
{
    return "<Body status=\"" + status + "\"><Error><Code>" + code + "</Code><Message>" + message +
           "</Message></Error></Body>";
}

// These are the three children a PutReq answer must carry. The reader takes them in the order ID,
// LoginPass, ReqId, and StopsAtTheFirstMissingChild relies on that order.
const std::string kPutOk = "<ID>U-17</ID><LoginPass>pw-9</LoginPass><ReqId>R-42</ReqId>";

// The copy goes through iterators, so it keeps embedded NUL bytes; the 10-byte BinaryNoise string
// reaches the reader in full.
TXmlBytes Bytes(const std::string& text)
{
    return TXmlBytes(text.begin(), text.end());
}

enum class Command
{
    Put,
    Get,
    Cancel
};

// The name serves as the expected header sub type and also builds the logging class name, for
// example Put gives "PutReq" and so "TXmlRaMssAnswPutReq".
const char* SubTypeOf(Command command)
{
    switch (command) {
    case Command::Put:
        return "PutReq";
    case Command::Get:
        return "GetReq";
    default:
        return "CancelReq";
    }
}

struct Outcome
{
    // Starts at -1 so that a row can never pass as a success (0) without ProcessAnswer having run.
    int code = -1;
    std::string detail;
    TTivraAnswerInfo info;
};

// Each command is handled by its own answer class; CancelReq has no result structure. The code is
// computed as the argument before finish runs, so ErrorDetail and AnswerInfo are read from the
// same object after processing.
Outcome Process(Command command, const std::string& text)
{
    Outcome outcome;
    auto finish = [&](TXmlTivraAnsw& answer, int code) {
        outcome.code = code;
        outcome.detail = answer.ErrorDetail();
        outcome.info = answer.AnswerInfo();
    };
    if (command == Command::Put) {
        TXmlRaMssAnswPutReq answer;
        TPutReqResult result;
        finish(answer, answer.ProcessAnswer(Bytes(text), result));
    } else if (command == Command::Get) {
        TXmlRaMssAnswGetReq answer;
        TGetReqResult result;
        finish(answer, answer.ProcessAnswer(Bytes(text), result));
    } else {
        TXmlRaMssAnswCancelReq answer;
        finish(answer, answer.ProcessAnswer(Bytes(text)));
    }
    return outcome;
}

// One row holds the raw answer text, the code ProcessAnswer must return (0 for success) and the
// ErrorDetail it must leave behind.
struct AnswerCase
{
    const char* name;
    Command command;
    std::string answer;
    int code;
    std::string detail;
};

// The row name becomes the test name suffix, so every name within a suite must be unique and
// usable as an identifier.
std::string PrintCase(const testing::TestParamInfo<AnswerCase>& info)
{
    return info.param.name;
}
// Prints only the row name, so a failure message does not dump the parameter, which can hold
// 100000 nested elements.
void PrintTo(const AnswerCase& row, std::ostream* os)
{
    *os << row.name;
}

class AnswerCodeTest : public testing::TestWithParam<AnswerCase>
{
};

TEST_P(AnswerCodeTest, GivesItsCode)
{
    const AnswerCase& row = GetParam();
    // Captures the log only while Process runs in this test, so the log check below sees only this
    // row's lines.
    TLogCapture log;
    const Outcome outcome = Process(row.command, row.answer);
    EXPECT_EQ(outcome.code, row.code);
    EXPECT_EQ(outcome.detail, row.detail);
    // Rows that succeed are not checked in the log at all.
    if (row.code != 0) {
        // Every failing answer leaves its code in the log, with the command's own prefix.
        const std::string prefix = std::string("TXmlRaMssAnsw") + SubTypeOf(row.command) +
                                   "::ProcessAnswer(): xml_error " + std::to_string(row.code) +
                                   " " + row.detail;
        // For example, PutWithoutId must log "TXmlRaMssAnswPutReq::ProcessAnswer(): xml_error 1161
        // ID".
        EXPECT_TRUE(log.Contains(prefix)) << prefix;
    }
}

const std::string P = "PutReq";
const std::string G = "GetReq";
const std::string C = "CancelReq";

// Codes by check: 1132 for a document that cannot be loaded; 1135 for a wrong root or Answer
// element or a missing product attribute; 1136 for a header without Type or SubType; 1137 for a
// missing Body or status; 1138 for ok without <OK> (matched by case, so <Ok/> fails); 1139 for
// error without <Error>; 1140 for an unknown status; 1141, 1142 and 1143 for type, sub type and
// product name; 1120 for a server refusal; 1161 for a missing child inside OK.
INSTANTIATE_TEST_SUITE_P(
    Envelope, AnswerCodeTest,
    testing::Values(
        AnswerCase{"Valid", Command::Put, Answer(kAttrs, Header(P), OkBody(kPutOk)), 0, ""},
        AnswerCase{"StatusInCapitals", Command::Put,
                   Answer(kAttrs, Header(P), OkBody(kPutOk, "OK")), 0, ""},
        AnswerCase{"NamesInOtherCase", Command::Get,
                   Answer(R"(product_name="KAVISTO" product_version="1.00")",
                          Header("getreq", "mssracom"), OkBody("<State>X</State>")),
                   0, ""},
        AnswerCase{
            "VersionNotCompared", Command::Cancel,
            Answer(R"(product_name="Kavisto" product_version="9.99")", Header(C), OkBody("")), 0,
            ""},
        AnswerCase{"EmptyBytes", Command::Put, "", 1132, ""},
        AnswerCase{"NotXml", Command::Get, "HTTP/1.1 200 OK", 1132, ""},
        AnswerCase{"CutOff", Command::Cancel, "<TIVRA><Answer product_name=\"Kav", 1132, ""},
        AnswerCase{"RequestInsteadOfAnswer", Command::Put,
                   "<TIVRA><Request " + kAttrs + ">" + Header(P) + OkBody(kPutOk) +
                       "</Request></TIVRA>",
                   1135, ""},
        AnswerCase{"OtherRoot", Command::Get,
                   "<TIVRO><Answer " + kAttrs + ">" + Header(G) + OkBody("") + "</Answer></TIVRO>",
                   1135, ""},
        AnswerCase{"NoProductVersion", Command::Put,
                   Answer(R"(product_name="Kavisto")", Header(P), OkBody(kPutOk)), 1135, ""},
        AnswerCase{"NoProductName", Command::Put,
                   Answer(R"(product_version="1.00")", Header(P), OkBody(kPutOk)), 1135, ""},
        AnswerCase{"NoHeader", Command::Get, Answer(kAttrs, "", OkBody("<State>X</State>")), 1136,
                   ""},
        AnswerCase{"NoType", Command::Get,
                   Answer(kAttrs, "<Header><SubType>GetReq</SubType></Header>", OkBody("")), 1136,
                   ""},
        AnswerCase{"NoSubType", Command::Cancel,
                   Answer(kAttrs, "<Header><Type>MssRaCom</Type></Header>", OkBody("")), 1136, ""},
        AnswerCase{"NoBody", Command::Put, Answer(kAttrs, Header(P), ""), 1137, ""},
        AnswerCase{"NoStatus", Command::Put, Answer(kAttrs, Header(P), "<Body><OK/></Body>"), 1137,
                   ""},
        AnswerCase{"PutOkWithoutOk", Command::Put,
                   Answer(kAttrs, Header(P), "<Body status=\"ok\"/>"), 1138, ""},
        AnswerCase{"GetOkWithoutOk", Command::Get,
                   Answer(kAttrs, Header(G), "<Body status=\"ok\"/>"), 1138, ""},
        AnswerCase{"CancelOkWithoutOk", Command::Cancel,
                   Answer(kAttrs, Header(C), "<Body status=\"ok\"><Ok/></Body>"), 1138, ""},
        AnswerCase{"ErrorWithoutError", Command::Put,
                   Answer(kAttrs, Header(P), "<Body status=\"error\"><OK/></Body>"), 1139, ""},
        AnswerCase{"UnknownStatus", Command::Get,
                   Answer(kAttrs, Header(G), OkBody("<State>X</State>", "pending")), 1140, ""},
        AnswerCase{"OtherType", Command::Put, Answer(kAttrs, Header(P, "MssCaCom"), OkBody(kPutOk)),
                   1141, ""},
        AnswerCase{"OtherSubType", Command::Put, Answer(kAttrs, Header(G), OkBody(kPutOk)), 1142,
                   ""},
        AnswerCase{"OtherProduct", Command::Cancel,
                   Answer(R"(product_name="Tivra" product_version="1.00")", Header(C), OkBody("")),
                   1143, ""},
        // The product name is compared before type and sub type.
        AnswerCase{
            "EverythingOther", Command::Cancel,
            Answer(R"(product_name="Tivra" product_version="1.00")", Header(P, "X"), OkBody("")),
            1143, ""},
        AnswerCase{"ServerRefused", Command::Put,
                   Answer(kAttrs, Header(P), ErrorBody("164", "already activated")), 1120,
                   "164: already activated"},
        AnswerCase{"ServerRefusedInCapitals", Command::Get,
                   Answer(kAttrs, Header(G), ErrorBody("7", "busy", "Error")), 1120, "7: busy"},
        // With status "error" the names are not compared at all.
        AnswerCase{"RefusedWithOtherNames", Command::Cancel,
                   Answer(R"(product_name="Tivra" product_version="1.00")", Header(P, "X"),
                          ErrorBody("500", "internal")),
                   1120, "500: internal"},
        AnswerCase{"RefusedWithoutNumber", Command::Put,
                   Answer(kAttrs, Header(P), ErrorBody("abc", "no number")), 1120, "0: no number"},
        AnswerCase{"RefusedWithoutCodeAndMessage", Command::Put,
                   Answer(kAttrs, Header(P), "<Body status=\"error\"><Error/></Body>"), 1120,
                   "0: "},
        AnswerCase{"PutWithoutId", Command::Put,
                   Answer(kAttrs, Header(P), OkBody("<LoginPass>p</LoginPass><ReqId>r</ReqId>")),
                   1161, "ID"},
        AnswerCase{"PutWithoutReqId", Command::Put,
                   Answer(kAttrs, Header(P), OkBody("<ID>u</ID><LoginPass>p</LoginPass>")), 1161,
                   "ReqId"},
        AnswerCase{"GetWithoutState", Command::Get,
                   Answer(kAttrs, Header(G), OkBody("<Request>x</Request>")), 1161, "State"},
        AnswerCase{"CancelOkWithContent", Command::Cancel,
                   Answer(kAttrs, Header(C), OkBody("<Anything a=\"1\">x</Anything>")), 0, ""},
        AnswerCase{"CancelEmptyOk", Command::Cancel,
                   Answer(kAttrs, Header(C), "<Body status=\"ok\"><OK/></Body>"), 0, ""}),
    PrintCase);

// Input from outside that must not reach further than a result code.
INSTANTIATE_TEST_SUITE_P(
    Hostile, AnswerCodeTest,
    testing::Values(
        AnswerCase{
            "EntityExpansion", Command::Put,
            "<?xml version=\"1.0\"?><!DOCTYPE TIVRA [<!ENTITY a \"aaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
            "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f "
            "\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
            "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]><TIVRA><Answer " +
                kAttrs + ">" + Header(P) + ErrorBody("1", "&h;") + "</Answer></TIVRA>",
            1132, ""},
        AnswerCase{"DeepNesting", Command::Get,
                   std::string("<TIVRA>") +
                       [] {
                           // Well-formed, but far deeper than any answer.
                           std::string s;
                           // Nests 100000 levels of <a> inside TIVRA. The expected 1132 comes from
                           // the loader, before any check of the answer's envelope.
                           for (int i = 0; i < 100000; ++i) {
                               s += "<a>";
                           }
                           for (int i = 0; i < 100000; ++i) {
                               s += "</a>";
                           }
                           // Closing TIVRA keeps the document well-formed, so the 1132 is caused
                           // by depth and not by a syntax error.
                           return s + "</TIVRA>";
                       }(),
                   1132, ""},
        AnswerCase{"BinaryNoise", Command::Cancel, std::string("\x00\xff\xfe<\x01TIVRA>", 10), 1132,
                   ""}),
    PrintCase);

TEST(AnswerReading, ExternalEntityIsNotRead)
{
    const std::string text =
        "<?xml version=\"1.0\"?><!DOCTYPE TIVRA [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<TIVRA><Answer " +
        kAttrs + ">" + Header(P) + ErrorBody("1", "[&x;]") + "</Answer></TIVRA>";
    // Put was chosen because the entity sits in an error body, which reaches 1120 without any name
    // check.
    const Outcome outcome = Process(Command::Put, text);
    // Either refused as a document or read without the file's content.
    if (outcome.code == 1120) {
        // If the answer was read, the message must not contain the text the entity would have
        // pulled in from the file.
        EXPECT_EQ(outcome.info.error_message.find("root:"), std::string::npos);
    } else {
        // Any other outcome must be the loader refusing the document as a whole.
        EXPECT_EQ(outcome.code, 1132);
    }
}

TEST(AnswerReading, AnswerInfoHoldsTheEnvelope)
{
    // The code " 164" has a leading space and is still read as 164. Version "2.5" is kept even
    // though it is never compared.
    const Outcome refused =
        Process(Command::Put, Answer(R"(product_name="Kavisto" product_version="2.5")", Header(P),
                                     ErrorBody(" 164", "already activated")));
    ASSERT_EQ(refused.code, 1120);
    EXPECT_EQ(refused.info.product_version, "2.5");
    EXPECT_EQ(refused.info.product_name, "Kavisto");
    EXPECT_EQ(refused.info.type, "MssRaCom");
    EXPECT_EQ(refused.info.sub_type, "PutReq");
    // ok is a 0/1 flag: 0 after a refusal and 1 after an accepted answer.
    EXPECT_EQ(refused.info.ok, 0);
    EXPECT_EQ(refused.info.error_code, 164);
    EXPECT_EQ(refused.info.error_message, "already activated");
    // ServerErrorText joins the code and message as "code: message", the same text that
    // ErrorDetail gives for 1120.
    EXPECT_EQ(refused.info.ServerErrorText(), "164: already activated");

    // On success error_code stays 0, so a non-zero error_code alone marks a refusal.
    const Outcome accepted = Process(Command::Put, Answer(kAttrs, Header(P), OkBody(kPutOk)));
    EXPECT_EQ(accepted.info.ok, 1);
    EXPECT_EQ(accepted.info.error_code, 0);
}

TEST(AnswerReading, ErrorCodeOutOfRangeIsZero)
{
    // The digits overflow int, and the result is the same as for the non-numeric "abc" row: the
    // code becomes 0.
    const Outcome outcome = Process(
        Command::Cancel, Answer(kAttrs, Header(C), ErrorBody("99999999999999999999", "big")));
    EXPECT_EQ(outcome.code, 1120);
    EXPECT_EQ(outcome.info.error_code, 0);
    // The detail text follows the stored code, so it reads "0: big" and not the digits as sent.
    EXPECT_EQ(outcome.detail, "0: big");
}

TEST(AnswerReading, MismatchAndUnknownStatusAreLogged)
{
    // One capture gathers the log of all four calls, so each Contains searches everything logged
    // so far.
    TLogCapture log;
    Process(Command::Put,
            Answer(R"(product_name="Tivra" product_version="1")", Header(P), OkBody(kPutOk)));
    // Mismatch lines put the expected value first: Kavisto!=Tivra.
    EXPECT_TRUE(
        log.Contains("TXmlTivraAnsw::ProcessElmAnswer(): product_name not match: Kavisto!=Tivra"));
    // Here the product name matches, so the comparison goes on to the type.
    Process(Command::Put, Answer(kAttrs, Header(P, "Other"), OkBody(kPutOk)));
    EXPECT_TRUE(log.Contains("TXmlTivraAnsw::ProcessElmAnswer(): type not match: MssRaCom!=Other"));
    // A GetReq header sent to the PutReq reader gives PutReq!=GetReq.
    Process(Command::Put, Answer(kAttrs, Header(G), OkBody(kPutOk)));
    EXPECT_TRUE(
        log.Contains("TXmlTivraAnsw::ProcessElmAnswer(): sub_type not match: PutReq!=GetReq"));
    // The status check logs under its own method name, not under ProcessElmAnswer.
    Process(Command::Put, Answer(kAttrs, Header(P), OkBody(kPutOk, "maybe")));
    EXPECT_TRUE(log.Contains("TXmlTivraAnsw::ProcessElmAnswerBodyStatus(): unknown status: maybe"));
}

TEST(PutReqAnswer, ReadsTheActivationCodes)
{
    TXmlRaMssAnswPutReq answer;
    TPutReqResult result;
    // Each child's text is copied unchanged into the field of the same name.
    ASSERT_EQ(answer.ProcessAnswer(Bytes(Answer(kAttrs, Header(P), OkBody(kPutOk))), result), 0);
    EXPECT_EQ(result.ID, "U-17");
    EXPECT_EQ(result.LoginPass, "pw-9");
    EXPECT_EQ(result.ReqId, "R-42");
}

TEST(PutReqAnswer, StopsAtTheFirstMissingChild)
{
    TXmlRaMssAnswPutReq answer;
    TPutReqResult result;
    const std::string text = Answer(kAttrs, Header(P), OkBody("<ID>U-17</ID><ReqId>R-42</ReqId>"));
    // The detail names the first missing element.
    EXPECT_EQ(answer.ProcessAnswer(Bytes(text), result), 1161);
    EXPECT_EQ(answer.ErrorDetail(), "LoginPass");
    // ID was read before LoginPass was found missing, so a partial result remains after a failure.
    EXPECT_EQ(result.ID, "U-17");
    EXPECT_EQ(result.LoginPass, "");
    EXPECT_EQ(result.ReqId, ""); // not read after the missing LoginPass
}

// The reading of GetReq depends on the state.
struct StateCase
{
    const char* name;
    std::string ok;
    int code;
    // The fields are filled in the order State, Request, Code, Message, the same order the rows
    // and the initialiser below use.
    TGetReqResult expected;
    std::string detail;
};

void PrintTo(const StateCase& row, std::ostream* os)
{
    *os << row.name;
}

class GetReqStateTest : public testing::TestWithParam<StateCase>
{
};

TEST_P(GetReqStateTest, ReadsWhatTheStateCarries)
{
    const StateCase& row = GetParam();
    TXmlRaMssAnswGetReq answer;
    // Every field starts as "old", so the checks show that the reader clears the fields the state
    // does not carry: WaitForPublicKey ends with Request "" even though kAll holds a Request.
    TGetReqResult result{"old", "old", "old", "old"};
    EXPECT_EQ(answer.ProcessAnswer(Bytes(Answer(kAttrs, Header(G), OkBody(row.ok))), result),
              row.code);
    EXPECT_EQ(result.State, row.expected.State);
    EXPECT_EQ(result.Request, row.expected.Request);
    EXPECT_EQ(result.Code, row.expected.Code);
    EXPECT_EQ(result.Message, row.expected.Message);
    // On success the detail is "", and on 1161 it names the missing child.
    EXPECT_EQ(answer.ErrorDetail(), row.detail);
}

const std::string kCsr =
    "-----BEGIN CERTIFICATE REQUEST-----\nMIIB\n-----END CERTIFICATE REQUEST-----";
// Carries every optional child at once. WAIT_FOR_CA_ID keeps only Request, EXCUTED_ERROR keeps
// only Code and Message, and the other states keep none. State itself is matched without regard to
// case.
const std::string kAll = "<Request>" + kCsr + "</Request><Code>12</Code><Message>m</Message>";

// The two ExecutedError rows with a child missing show that a missing Code does not stop Message
// from being read, and the reverse. An unknown state is accepted with code 0 and only State
// filled.
INSTANTIATE_TEST_SUITE_P(
    States, GetReqStateTest,
    testing::Values(StateCase{"WaitForPublicKey",
                              "<State>STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY</State>" + kAll,
                              0,
                              {"STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY", "", "", ""},
                              ""},
                    StateCase{"WaitForCaId",
                              "<State>STATE_SREQUIREMENT_WAIT_FOR_CA_ID</State>" + kAll,
                              0,
                              {"STATE_SREQUIREMENT_WAIT_FOR_CA_ID", kCsr, "", ""},
                              ""},
                    StateCase{"WaitForCaIdLowerCase",
                              "<State>state_srequirement_wait_for_ca_id</State>" + kAll,
                              0,
                              {"state_srequirement_wait_for_ca_id", kCsr, "", ""},
                              ""},
                    StateCase{"WaitForCaIdWithoutRequest",
                              "<State>STATE_SREQUIREMENT_WAIT_FOR_CA_ID</State><Code>1</Code>",
                              1161,
                              {"STATE_SREQUIREMENT_WAIT_FOR_CA_ID", "", "", ""},
                              "Request"},
                    StateCase{"ExecutedError",
                              "<State>STATE_SREQUIREMENT_EXCUTED_ERROR</State>" + kAll,
                              0,
                              {"STATE_SREQUIREMENT_EXCUTED_ERROR", "", "12", "m"},
                              ""},
                    StateCase{"ExecutedErrorWithoutCode",
                              "<State>STATE_SREQUIREMENT_EXCUTED_ERROR</State><Message>m</Message>",
                              1161,
                              {"STATE_SREQUIREMENT_EXCUTED_ERROR", "", "", "m"},
                              "Code"},
                    StateCase{"ExecutedErrorWithoutMessage",
                              "<State>STATE_SREQUIREMENT_EXCUTED_ERROR</State><Code>12</Code>",
                              1161,
                              {"STATE_SREQUIREMENT_EXCUTED_ERROR", "", "12", ""},
                              "Message"},
                    StateCase{"ExecutedOk",
                              "<State>STATE_SREQUIREMENT_EXCUTED_OK</State>" + kAll,
                              0,
                              {"STATE_SREQUIREMENT_EXCUTED_OK", "", "", ""},
                              ""},
                    StateCase{"UnknownState",
                              "<State>STATE_FROM_A_NEWER_SERVER</State>" + kAll,
                              0,
                              {"STATE_FROM_A_NEWER_SERVER", "", "", ""},
                              ""},
                    StateCase{"NoState", kAll, 1161, {"", "", "", ""}, "State"}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

TEST(GetReqAnswer, FailedAnswerLeavesTheResultEmpty)
{
    TXmlRaMssAnswGetReq answer;
    TGetReqResult result{"s", "r", "c", "m"};
    // An unclosed root cannot be loaded.
    EXPECT_EQ(answer.ProcessAnswer(Bytes("<TIVRA>"), result), 1132);
    // All four fields are cleared even on a load failure, so no value from an earlier call is left
    // behind.
    EXPECT_EQ(result.State + result.Request + result.Code + result.Message, "");
}

// What the client makes of the message layer's codes.
class ReportTest : public testing::Test
{
protected:
    // Each test starts in English; TearDown sets Czech again whatever language the test switched
    // to.
    void SetUp() override { SetPluginLanguage(PLUGIN_LANG_ENGLISH); }
    void TearDown() override { SetPluginLanguage(PLUGIN_LANG_CZECH); }
};

TEST_F(ReportTest, ServerRefusalIs121WithTheServerText)
{
    TXmlRaMssAnswPutReq answer;
    TPutReqResult result;
    const int code = answer.ProcessAnswer(
        Bytes(Answer(kAttrs, Header(P), ErrorBody("164", "  already activated  "))), result);
    std::string text;
    TTivraAnswerInfo last;
    // 1120 maps to RC_SERVER_REFUSED (121), and the result text comes from the server's code and
    // message.
    EXPECT_EQ(ReportAnswerError(code, answer, text, last), RC_SERVER_REFUSED);
    // Trailing spaces of the message are dropped and a full stop is added, while the leading
    // spaces stay, giving "164:   already activated.".
    EXPECT_EQ(text, "An error occurred while processing request.\n\nServer response:\n164: "
                    "  already activated.");
    EXPECT_EQ(last.error_code, 164);
    // The last answer info keeps the message as received, trailing spaces included.
    EXPECT_EQ(last.error_message, "  already activated  ");
}

TEST_F(ReportTest, MissingChildIs122WithTheCode)
{
    TXmlRaMssAnswPutReq answer;
    TPutReqResult result;
    const int code =
        answer.ProcessAnswer(Bytes(Answer(kAttrs, Header(P), OkBody("<ID>u</ID>"))), result);
    std::string text;
    TTivraAnswerInfo last;
    // Every non-zero code other than 1120 maps to RC_ANSWER_FAILED (122).
    EXPECT_EQ(ReportAnswerError(code, answer, text, last), RC_ANSWER_FAILED);
    // The document loaded without its own error, so the text shows the bare code after "Error: ".
    EXPECT_EQ(text, "An error occurred while processing request.\n\nError: 1161");
    // Outside 121 the last answer info is cleared.
    EXPECT_TRUE(last.IsEmpty());

    SetPluginLanguage(PLUGIN_LANG_CZECH);
    ReportAnswerError(code, answer, text, last);
    // The second call overwrites text; only the heading and the word before the code change with
    // the language.
    EXPECT_EQ(text, "Chyba při zpracování požadavku.\n\nChyba: 1161");
}

TEST_F(ReportTest, UnloadableAnswerIs122WithTheParseError)
{
    TXmlRaMssAnswCancelReq answer;
    // Empty bytes cannot be loaded, so the document records a negative error code of its own.
    const int code = answer.ProcessAnswer(TXmlBytes());
    ASSERT_EQ(code, 1132);
    ASSERT_LT(answer.LastErrorCode, 0);
    std::string text;
    TTivraAnswerInfo last;
    EXPECT_EQ(ReportAnswerError(code, answer, text, last), RC_ANSWER_FAILED);
    // When the document holds an error, the summary of that error takes the place of "Error: N".
    const std::string prefix = "An error occurred while processing request.\n\n0x";
    ASSERT_EQ(text.substr(0, prefix.size()), prefix);
    EXPECT_NE(text.find("TXml::LoadXml()"), std::string::npos) << text;
    // The summary's trailing space is trimmed from the reported text.
    EXPECT_NE(text.back(), ' ');
}

TEST_F(ReportTest, ZeroIsNotAnError)
{
    TXmlRaMssAnswCancelReq answer;
    std::string text = "kept";
    TTivraAnswerInfo last;
    // Code 0 returns 0 and leaves both text and last untouched.
    EXPECT_EQ(ReportAnswerError(0, answer, text, last), 0);
    // The same holds for build errors.
    EXPECT_EQ(ReportBuildError(0, answer, text), 0);
    EXPECT_EQ(text, "kept");
}

TEST_F(ReportTest, BuildErrorIs122WhateverTheCode)
{
    TXml document;
    std::string text;
    SetPluginLanguage(PLUGIN_LANG_CZECH);
    // Build errors are always 122, whatever the code passed in.
    EXPECT_EQ(ReportBuildError(1134, document, text), RC_ANSWER_FAILED);
    EXPECT_EQ(text, "Chyba při zpracování požadavku.\n\nChyba: 1134");

    // Once the document holds an error, its summary is used; the constant prints as its hex bit
    // pattern and the trailing spaces are trimmed.
    document.SetError(TXML_NTE_FAIL, "TXml::AddElement():name=Bodyerror: details  ");
    EXPECT_EQ(ReportBuildError(1133, document, text), RC_ANSWER_FAILED);
    EXPECT_EQ(text,
              "Chyba při zpracování požadavku.\n\n0x80090020 TXml::AddElement():name=Bodyerror: "
              "details");
}

TEST(ErrorSummary, ShowsTheCodeAsItsBitPattern)
{
    TXml document;
    // The code is printed as its unsigned 32-bit pattern in lowercase hex, without padding.
    document.SetError(static_cast<int32_t>(0xC00CE558u), "parse");
    EXPECT_EQ(ErrorSummary(document), "0xc00ce558 parse");
    document.SetError(0x1F, "positive");
    EXPECT_EQ(ErrorSummary(document), "0x1f positive");
    // ErrorSummary itself keeps the space after "0x0" even with an empty message; only the Report
    // functions trim it.
    document.SetError(0, "");
    EXPECT_EQ(ErrorSummary(document), "0x0 ");
}

} // namespace
