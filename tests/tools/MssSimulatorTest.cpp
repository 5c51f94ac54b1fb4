// The MSS simulator: its protocol logic without sockets, its HTTP parsing, and the server over
// real TLS on loopback with a libcurl client.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "TestPaths.h"
#include "platform/OpenSslHandles.h"
#include "tests/support/TempDir.h"
#include "tools/mss-simulator/MssSimulator.h"

using namespace msssim;
using ::testing::HasSubstr;

namespace {

// --- helpers ---------------------------------------------------------------------------------

std::string Request(const std::string& command, const std::string& body,
                    const std::string& language = "cs")
{
    // Builds a whole request document. The command goes into SubType, and the language into
    // AnswerFormat, which sets the language of error messages. Type and product_name carry the
    // values that the WrongType and WrongProduct refusal rows change.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TIVRA><Request product_version=\"1.00\" "
           "product_name=\"Kavisto\"><Header><Type version=\"1\">MssRaCom</Type><SubType>" +
           command + "</SubType><AnswerFormat><Language>" + language +
           "</Language></AnswerFormat></Header><Body>" + body + "</Body></Request></TIVRA>";
}

std::string PutReqBody(const std::string& cif, bool force = false)
{
    // Holds every field the service copies into the request it records. The CIF goes into AIID,
    // and force appends the empty ForceCreate element, which lets an already activated CIF
    // through.
    return "<CertType>KAV</CertType><UserData><CountryName>CZ</CountryName>"
           "<CommonName>Jan Novák</CommonName><GivenName>Jan</GivenName><SurName>Novák</SurName>"
           "<Rfc822Name>jan@example.cz</Rfc822Name></UserData><ApplicationIdentity><AIID>" +
           cif + "</AIID><System>SYS</System></ApplicationIdentity>" +
           (force ? "<ForceCreate/>" : "");
}

std::string ReqIdBody(const std::string& id)
{
    return "<ReqId>" + id + "</ReqId>";
}

/// Reads one text by XPath from an answer ("" when absent or not XML).
std::string Select(const std::string& xml, const std::string& path)
{
    // NONET stops the parser from fetching any external resource. NOERROR and NOWARNING keep the
    // refusal tests' broken answers from printing. A document that fails to parse gives null, and
    // so the empty string.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!doc)
        return {};
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(
        xmlXPathNewContext(doc.get()), xmlXPathFreeContext);
    // Wrapping the path in string() makes every XPath result come back as text. A node set gives
    // the text of its first node, an empty set gives the empty string, and a number gives its
    // decimal form.
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(("string(" + path + ")").c_str()),
                               ctx.get()),
        xmlXPathFreeObject);
    return result && result->stringval ? reinterpret_cast<const char*>(result->stringval) : "";
}

bool Exists(const std::string& xml, const std::string& path)
{
    // count() gives "0" when nothing matches and, for example, "1" for one OK element. The
    // emptiness check turns an answer that does not parse, where Select returns "", into false
    // rather than true.
    return Select(xml, "count(" + path + ")") != "0" && !Select(xml, "count(" + path + ")").empty();
}

// A fixed point one hour past the clock's epoch. Every Handle call gets the same now, so
// time-driven state changes depend only on the steps the tests add, never on the real clock.
const auto kNow = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);

// --- protocol --------------------------------------------------------------------------------

TEST(MssService, PutReqAnswersActivationCodesAndKnowsTheRequest)
{
    MssService service;
    ServiceAnswer answer = service.Handle(Request("PutReq", PutReqBody("123456")), kNow);
    EXPECT_EQ(answer.command, "PutReq");
    EXPECT_EQ(Select(answer.body, "/TIVRA/Answer/@product_name"), "Kavisto");
    EXPECT_EQ(Select(answer.body, "/TIVRA/Answer/Header/Type"), "MssRaCom");
    EXPECT_EQ(Select(answer.body, "/TIVRA/Answer/Header/SubType"), "PutReq");
    EXPECT_EQ(Select(answer.body, "/TIVRA/Answer/Body/@status"), "ok");
    // Only the length of the two activation codes is checked, eight characters each; their content
    // is the service's choice.
    std::string id = Select(answer.body, "/TIVRA/Answer/Body/OK/ID");
    std::string pass = Select(answer.body, "/TIVRA/Answer/Body/OK/LoginPass");
    std::string reqId = Select(answer.body, "/TIVRA/Answer/Body/OK/ReqId");
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(pass.size(), 8u);
    ASSERT_FALSE(reqId.empty());
    // Looks the request up by the ReqId the answer gave, so the request the service recorded must
    // carry exactly the PutReq's fields.
    auto info = service.Find(reqId);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->cif, "123456");
    EXPECT_EQ(info->certType, "KAV");
    EXPECT_EQ(info->system, "SYS");
    EXPECT_EQ(info->userId, id);
    EXPECT_EQ(info->loginPass, pass);
    EXPECT_FALSE(info->forceCreate);
}

TEST(MssService, AlreadyActivatedCifGets164UnlessForceCreate)
{
    ServiceSettings settings;
    // With the CIF listed as activated, a plain PutReq for it is refused with 164, and the same
    // PutReq with ForceCreate is accepted and recorded as forced.
    settings.activatedCifs = {"777"};
    MssService service(settings);
    // English is asked for here; only the CIF's presence in the message is checked, not its
    // wording.
    std::string refused = service.Handle(Request("PutReq", PutReqBody("777"), "en"), kNow).body;
    EXPECT_EQ(Select(refused, "/TIVRA/Answer/Body/@status"), "error");
    EXPECT_EQ(Select(refused, "/TIVRA/Answer/Body/Error/Code"), "164");
    EXPECT_THAT(Select(refused, "/TIVRA/Answer/Body/Error/Message"), HasSubstr("777"));
    EXPECT_EQ(Select(refused, "/TIVRA/Answer/Header/SubType"), "PutReq");

    std::string forced = service.Handle(Request("PutReq", PutReqBody("777", true)), kNow).body;
    EXPECT_EQ(Select(forced, "/TIVRA/Answer/Body/@status"), "ok");
    auto info = service.Find(Select(forced, "/TIVRA/Answer/Body/OK/ReqId"));
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->forceCreate);
}

TEST(MssService, RememberedActivationRefusesTheSecondPutReq)
{
    ServiceSettings settings;
    // With rememberActivations, a successful PutReq marks its CIF as activated, so a second PutReq
    // for the same CIF behaves as if it were in activatedCifs.
    settings.rememberActivations = true;
    MssService service(settings);
    EXPECT_EQ(Select(service.Handle(Request("PutReq", PutReqBody("5")), kNow).body,
                     "/TIVRA/Answer/Body/@status"),
              "ok");
    EXPECT_EQ(Select(service.Handle(Request("PutReq", PutReqBody("5")), kNow).body,
                     "/TIVRA/Answer/Body/Error/Code"),
              "164");
}

// One row of the refusal table: a test name, a raw request body and the error code the answer must
// carry.
struct RefusalRow
{
    const char* name;
    std::string body;
    int code;
};

// gtest prints a parameter through PrintTo when one exists for its type; printing only the name
// keeps failure output short instead of dumping the body.
void PrintTo(const RefusalRow& row, std::ostream* os)
{
    *os << row.name;
}

class MssServiceRefusal : public ::testing::TestWithParam<RefusalRow>
{
};

TEST_P(MssServiceRefusal, AnswersStatusErrorWithCode)
{
    MssService service;
    // The row's body goes in raw, not through Request, so rows can send text that is not XML or
    // documents of the wrong shape.
    std::string answer = service.Handle(GetParam().body, kNow).body;
    EXPECT_EQ(Select(answer, "/TIVRA/Answer/Body/@status"), "error");
    EXPECT_EQ(Select(answer, "/TIVRA/Answer/Body/Error/Code"), std::to_string(GetParam().code));
    // Every refusal must carry some message text, whatever its wording.
    EXPECT_FALSE(Select(answer, "/TIVRA/Answer/Body/Error/Message").empty());
}

// Doctype is an otherwise valid GetReq that is refused only for its DOCTYPE with an entity
// declaration. WrongType and WrongProduct keep the document's shape and change one value each.
// Requests missing AIID, CertType or ReqId give the missing-data code, and an unknown ReqId gives
// the unknown-request code. The final lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, MssServiceRefusal,
    ::testing::Values(
        RefusalRow{"NotXml", "this is not xml", kErrorMalformedMessage},
        RefusalRow{"Empty", "", kErrorMalformedMessage},
        RefusalRow{"Doctype",
                   "<!DOCTYPE TIVRA [<!ENTITY a \"x\">]>" + Request("GetReq", ReqIdBody("1")),
                   kErrorMalformedMessage},
        RefusalRow{"WrongRoot", "<Other><Request/></Other>", kErrorMalformedMessage},
        RefusalRow{"WrongType",
                   "<TIVRA><Request product_name=\"Kavisto\"><Header><Type>Other</Type>"
                   "<SubType>GetReq</SubType></Header><Body/></Request></TIVRA>",
                   kErrorMalformedMessage},
        RefusalRow{"WrongProduct",
                   "<TIVRA><Request product_name=\"Other\"><Header><Type>MssRaCom</Type>"
                   "<SubType>GetReq</SubType></Header><Body/></Request></TIVRA>",
                   kErrorMalformedMessage},
        RefusalRow{"UnknownCommand", Request("DelReq", ""), kErrorUnknownCommand},
        RefusalRow{"PutReqWithoutAiid",
                   Request("PutReq", "<CertType>K</CertType><UserData/><ApplicationIdentity/>"),
                   kErrorMissingData},
        RefusalRow{"PutReqWithoutCertType",
                   Request("PutReq", "<UserData/><ApplicationIdentity><AIID>1</AIID>"
                                     "</ApplicationIdentity>"),
                   kErrorMissingData},
        RefusalRow{"GetReqWithoutReqId", Request("GetReq", ""), kErrorMissingData},
        RefusalRow{"GetReqUnknown", Request("GetReq", ReqIdBody("999")), kErrorUnknownRequest},
        RefusalRow{"CancelReqUnknown", Request("CancelReq", ReqIdBody("999")),
                   kErrorUnknownRequest}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MssService, ErrorMessagesFollowTheAnswerLanguage)
{
    MssService service;
    std::string cs = service.Handle(Request("GetReq", ReqIdBody("42"), "cs"), kNow).body;
    std::string en = service.Handle(Request("GetReq", ReqIdBody("42"), "en"), kNow).body;
    // Both exact texts are fixed here, so any change to the service's message wording must change
    // this test too.
    EXPECT_EQ(Select(cs, "/TIVRA/Answer/Body/Error/Message"), "Žádost '42' neexistuje");
    EXPECT_EQ(Select(en, "/TIVRA/Answer/Body/Error/Message"), "Request '42' does not exist");
}

// Sends GetReq for reqId polls times and collects the State of each answer. The time given to
// Handle starts at kNow and grows by step after each poll; with the default zero step, every poll
// happens at kNow.
std::vector<std::string> Walk(MssService& service, const std::string& reqId, int polls,
                              std::chrono::milliseconds step = {})
{
    std::vector<std::string> states;
    auto now = kNow;
    for (int i = 0; i < polls; ++i, now += step)
        states.push_back(Select(service.Handle(Request("GetReq", ReqIdBody(reqId)), now).body,
                                "/TIVRA/Answer/Body/OK/State"));
    return states;
}

TEST(MssService, StatesAdvanceByPolls)
{
    ServiceSettings settings;
    // With two polls per state, polls one and two give the first state, and three and four the
    // second. Polls five to seven all give WaitForCaId, so the service stays at that last state
    // instead of running past it.
    settings.pollsPerState = 2;
    MssService service(settings);
    std::string reqId = Select(service.Handle(Request("PutReq", PutReqBody("1")), kNow).body,
                               "/TIVRA/Answer/Body/OK/ReqId");
    EXPECT_THAT(Walk(service, reqId, 7),
                ::testing::ElementsAre(kStateWaitForPublicKey, kStateWaitForPublicKey,
                                       kStateWaitForSignRequest, kStateWaitForSignRequest,
                                       kStateWaitForCaId, kStateWaitForCaId, kStateWaitForCaId));
}

TEST(MssService, StatesAdvanceByTimeFromTheFirstGetReq)
{
    ServiceSettings settings;
    // Ten seconds per state, counted from the first GetReq, with polls at 0, 6, 12, 18 and 24 s.
    // Polls at 0 and 6 fall in the first state, 12 and 18 in the second, and 24 in the third.
    settings.timePerState = std::chrono::seconds(10);
    MssService service(settings);
    std::string reqId = Select(service.Handle(Request("PutReq", PutReqBody("1")), kNow).body,
                               "/TIVRA/Answer/Body/OK/ReqId");
    EXPECT_THAT(Walk(service, reqId, 5, std::chrono::seconds(6)),
                ::testing::ElementsAre(kStateWaitForPublicKey, kStateWaitForPublicKey,
                                       kStateWaitForSignRequest, kStateWaitForSignRequest,
                                       kStateWaitForCaId));
}

// Returns the first entry of the subject with this NID as its stored bytes, or an empty string
// when the subject has none. Comparing with "Jan Novák" therefore also requires the stored bytes
// to match the literal's encoding.
std::string SubjectField(X509_NAME* name, int nid)
{
    int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return {};
    ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)),
                       static_cast<size_t>(ASN1_STRING_length(data)));
}

TEST(MssService, WaitForCaIdCarriesAPkcs10SignedByItsOwnKeyWithTheSubjectOfUserData)
{
    ServiceSettings settings;
    // A list of only WaitForCaId makes the first GetReq already answer with the PKCS#10 request.
    settings.states = {kStateWaitForCaId};
    MssService service(settings);
    std::string reqId = Select(service.Handle(Request("PutReq", PutReqBody("1")), kNow).body,
                               "/TIVRA/Answer/Body/OK/ReqId");
    std::string answer = service.Handle(Request("GetReq", ReqIdBody(reqId)), kNow).body;
    std::string pem = Select(answer, "/TIVRA/Answer/Body/OK/Request");
    ASSERT_THAT(pem, HasSubstr("-----BEGIN CERTIFICATE REQUEST-----"));

    BioPtr bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    X509ReqPtr req(PEM_read_bio_X509_REQ(bio.get(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(req);
    EVP_PKEY* key = X509_REQ_get0_pubkey(req.get());
    ASSERT_NE(key, nullptr);
    // X509_REQ_verify returns 1 only when the signature checks against the key given, here the
    // request's own public key, so the request is signed by the key it carries.
    EXPECT_EQ(X509_REQ_verify(req.get(), key), 1);
    X509_NAME* subject = X509_REQ_get_subject_name(req.get());
    EXPECT_EQ(SubjectField(subject, NID_commonName), "Jan Novák");
    EXPECT_EQ(SubjectField(subject, NID_countryName), "CZ");
    EXPECT_EQ(SubjectField(subject, NID_givenName), "Jan");
    EXPECT_EQ(SubjectField(subject, NID_surname), "Novák");
    // X509_REQ_get_extensions returns a new stack owned by the caller, hence the pop_free after
    // the count of exactly one extension is checked.
    STACK_OF(X509_EXTENSION)* exts = X509_REQ_get_extensions(req.get());
    ASSERT_NE(exts, nullptr);
    EXPECT_EQ(sk_X509_EXTENSION_num(exts), 1);
    sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);

    // The same request keeps its PKCS#10 on later polls.
    EXPECT_EQ(Select(service.Handle(Request("GetReq", ReqIdBody(reqId)), kNow).body,
                     "/TIVRA/Answer/Body/OK/Request"),
              pem);
}

TEST(MssService, Pkcs10CanBeBareBase64)
{
    ServiceSettings settings;
    settings.states = {kStateWaitForCaId};
    // With pkcs10Pem off, the request is bare base64: no PEM armour lines and no line breaks, as
    // the two find checks show.
    settings.pkcs10Pem = false;
    // Seeds a request named S1, so GetReq works without a PutReq; its other seed fields are left
    // empty or zero.
    settings.serviceRequests = {ServiceRequestSeed{"S1", {}, {}, 0, ""}};
    MssService service(settings);
    std::string text = Select(service.Handle(Request("GetReq", ReqIdBody("S1")), kNow).body,
                              "/TIVRA/Answer/Body/OK/Request");
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("-----"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(MssService, ExecutedErrorCarriesCodeAndMessage)
{
    ServiceSettings settings;
    // Requests of CIF 9 follow this state list instead of the default one.
    settings.cifStates["9"] = {kStateWaitForPublicKey, kStateExecutedError};
    settings.executedErrorCode = 42;
    settings.executedErrorMessage = "Device refused";
    MssService service(settings);
    std::string reqId = Select(service.Handle(Request("PutReq", PutReqBody("9")), kNow).body,
                               "/TIVRA/Answer/Body/OK/ReqId");
    // One poll uses up WaitForPublicKey, so the next GetReq answers the second state,
    // ExecutedError, with the configured code and message inside OK.
    Walk(service, reqId, 1);
    std::string answer = service.Handle(Request("GetReq", ReqIdBody(reqId)), kNow).body;
    EXPECT_EQ(Select(answer, "/TIVRA/Answer/Body/OK/State"), kStateExecutedError);
    EXPECT_EQ(Select(answer, "/TIVRA/Answer/Body/OK/Code"), "42");
    EXPECT_EQ(Select(answer, "/TIVRA/Answer/Body/OK/Message"), "Device refused");
}

TEST(MssService, SeededServiceRequestServesReactivation)
{
    MssService service;
    // Seed registers the request 4711 without any PutReq, held at WaitForCert. SetRequestStates
    // then moves it to a new list, and returns false for a ReqId it does not know.
    service.Seed(ServiceRequestSeed{"4711", {kStateWaitForCert}, {}, 0, ""});
    EXPECT_THAT(Walk(service, "4711", 2),
                ::testing::ElementsAre(kStateWaitForCert, kStateWaitForCert));
    EXPECT_TRUE(service.SetRequestStates("4711", {kStateWaitForCaId}));
    std::string answer = service.Handle(Request("GetReq", ReqIdBody("4711")), kNow).body;
    EXPECT_EQ(Select(answer, "/TIVRA/Answer/Body/OK/State"), kStateWaitForCaId);
    // A request switched to WaitForCaId carries a PKCS#10 request at once, just as one created by
    // PutReq does.
    EXPECT_THAT(Select(answer, "/TIVRA/Answer/Body/OK/Request"), HasSubstr("REQUEST"));
    EXPECT_FALSE(service.SetRequestStates("none", {kStateWaitForCaId}));
}

TEST(MssService, CancelReqEndsTheRequest)
{
    MssService service;
    std::string reqId = Select(service.Handle(Request("PutReq", PutReqBody("1")), kNow).body,
                               "/TIVRA/Answer/Body/OK/ReqId");
    // CancelReq answers with an OK element. The request stays known to Find with cancelled set,
    // and a later GetReq is refused with the cancelled code, not the unknown-request code.
    std::string cancel = service.Handle(Request("CancelReq", ReqIdBody(reqId)), kNow).body;
    EXPECT_EQ(Select(cancel, "/TIVRA/Answer/Body/@status"), "ok");
    EXPECT_TRUE(Exists(cancel, "/TIVRA/Answer/Body/OK"));
    EXPECT_EQ(Select(cancel, "/TIVRA/Answer/Header/SubType"), "CancelReq");
    EXPECT_TRUE(service.Find(reqId)->cancelled);
    std::string get = service.Handle(Request("GetReq", ReqIdBody(reqId)), kNow).body;
    EXPECT_EQ(Select(get, "/TIVRA/Answer/Body/Error/Code"), std::to_string(kErrorRequestCancelled));
}

// --- HTTP ------------------------------------------------------------------------------------

struct HeadRow
{
    // A test name, an HTTP head without the blank line that ends it, and whether ParseHttpHead
    // must accept it.
    const char* name;
    std::string head;
    bool ok;
};

void PrintTo(const HeadRow& row, std::ostream* os)
{
    *os << row.name;
}

class HttpHead : public ::testing::TestWithParam<HeadRow>
{
};

TEST_P(HttpHead, Parses)
{
    HttpRequest request;
    EXPECT_EQ(ParseHttpHead(GetParam().head, request), GetParam().ok);
}

// Only HTTP/1.0 and HTTP/1.1 pass. A method with a blank, a header line without a colon, or a
// header name with a blank makes the whole head fail. A header with no blank after its colon, such
// as "A:b", is accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpHead,
    ::testing::Values(HeadRow{"Http10", "POST /mss HTTP/1.0\r\nContent-Length: 3", true},
                      HeadRow{"Http11", "POST /mss HTTP/1.1\r\nHost: x\r\nA:b", true},
                      HeadRow{"NoVersion", "POST /mss", false},
                      HeadRow{"Http2", "POST /mss HTTP/2.0", false},
                      HeadRow{"BadMethod", "PO ST /mss HTTP/1.0", false},
                      HeadRow{"HeaderWithoutColon", "POST / HTTP/1.0\r\nBroken", false},
                      HeadRow{"HeaderNameWithBlank", "POST / HTTP/1.0\r\nA b: c", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpHeadParse, KeepsHeadersAndLength)
{
    HttpRequest request;
    // The target keeps its query string, and ContentLength finds the lower-case content-length
    // header and reads 12 despite the blanks around it.
    ASSERT_TRUE(ParseHttpHead(
        "POST /mss?x=1 HTTP/1.0\r\ncontent-length:  12 \r\nContent-Type: text/xml", request));
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/mss?x=1");
    EXPECT_EQ(request.Header("Content-Type"), "text/xml");
    EXPECT_EQ(ContentLength(request), 12);
    // ContentLength gives -2 for a value that is not a number and -1 when the header is missing,
    // so a bad length can be told from an absent one.
    request.headers = {{"Content-Length", "1x"}};
    EXPECT_EQ(ContentLength(request), -2);
    request.headers.clear();
    EXPECT_EQ(ContentLength(request), -1);
}

TEST(HttpBase64, Decodes)
{
    std::string out;
    EXPECT_TRUE(DecodeBase64("dXNlcjpwYXNz", out));
    EXPECT_EQ(out, "user:pass");
    EXPECT_TRUE(DecodeBase64("YQ==", out));
    EXPECT_EQ(out, "a");
    // Padding must complete a group of four characters. "YQ=" has only three, "Y=Q=" has padding
    // in the middle, and "*" is outside the alphabet; each is refused as a whole.
    EXPECT_FALSE(DecodeBase64("YQ=", out));
    EXPECT_FALSE(DecodeBase64("Y=Q=", out));
    EXPECT_FALSE(DecodeBase64("****", out));
}

// --- the server over TLS ---------------------------------------------------------------------

struct CurlResult
{
    // code is libcurl's result and status the HTTP status, 0 when no status line arrived. headers
    // holds every header line received, and error the text libcurl wrote into its error buffer.
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string headers;
    std::string error;
};

struct CurlOptions
{
    std::string caFile;
    std::string user;
    std::string certFile;
    std::string keyFile;
    // Twenty seconds bounds an exchange that never ends; the timeout tests lower it to 300 ms.
    long timeoutMs = 20000;
    // Leaves out the POST fields so libcurl sends a GET; used for the 405 check.
    bool get = false;
};

// Write and header callback for libcurl: appends the chunk to the string given as user data and
// reports all of it as taken. A smaller return would make libcurl stop with a write error.
size_t Append(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

CurlResult Post(const std::string& url, const std::string& body, const CurlOptions& options = {})
{
    CurlResult result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Forces HTTP/1.0; the recorded request's version is checked against this.
    curl_easy_setopt(curl.get(), CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    // An empty proxy string keeps libcurl from using a proxy named in the environment, so every
    // request goes straight to loopback.
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    if (!options.get) {
        // libcurl does not copy POSTFIELDS, so body must outlive curl_easy_perform, which it does
        // as a parameter of this function. The explicit size lets an empty body be posted.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, Append);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &result.headers);
    // The error buffer is a local array, and result.error copies it before the function returns.
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, options.timeoutMs);
    if (!options.caFile.empty())
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, options.caFile.c_str());
    if (!options.user.empty())
        curl_easy_setopt(curl.get(), CURLOPT_USERPWD, options.user.c_str());
    if (!options.certFile.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_SSLCERT, options.certFile.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_SSLKEY, options.keyFile.c_str());
    }
    result.code = curl_easy_perform(curl.get());
    // The status is read even when perform failed, so a truncated answer still reports the 200 it
    // began with.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
    result.error = error;
    return result;
}

class SimulatorServer : public ::testing::Test
{
protected:
    // Replaces any earlier simulator, so one test may call StartWith several times. Start returns
    // 0 on failure. An ASSERT here only leaves StartWith, and the calling test goes on with the
    // failure recorded. Each new simulator's CA file becomes the trust for PostCommand.
    void StartWith(MssSimulatorOptions options = {})
    {
        m_sim = std::make_unique<MssSimulator>(std::move(options));
        ASSERT_NE(m_sim->Start(), 0) << m_sim->LastError();
        m_tls.caFile = m_sim->CaCertificateFile();
    }

    CurlResult PostCommand(const std::string& command, const std::string& body)
    {
        // Posts the whole request document over TLS, trusting only the running simulator's CA.
        return Post(m_sim->Url(), Request(command, body), m_tls);
    }

    std::unique_ptr<MssSimulator> m_sim;
    CurlOptions m_tls;
};

TEST_F(SimulatorServer, AnswersOverTlsTrustedThroughItsCaFileAndRecordsTheRequest)
{
    StartWith();
    EXPECT_THAT(m_sim->Url(), ::testing::StartsWith("https://127.0.0.1:"));
    CurlResult result = PostCommand("PutReq", PutReqBody("1"));
    ASSERT_EQ(result.code, CURLE_OK) << result.error;
    EXPECT_EQ(result.status, 200);
    EXPECT_THAT(result.headers, HasSubstr("HTTP/1.0 200 OK"));
    EXPECT_THAT(result.headers, HasSubstr("Content-Type: text/xml"));
    EXPECT_EQ(Select(result.body, "/TIVRA/Answer/Body/@status"), "ok");

    // Requests holds each HTTP exchange the server received, with its command and raw body, while
    // KnownRequests holds the one request that the PutReq created.
    auto requests = m_sim->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].tls);
    EXPECT_EQ(requests[0].command, "PutReq");
    EXPECT_EQ(requests[0].http.method, "POST");
    EXPECT_EQ(requests[0].http.version, "HTTP/1.0");
    EXPECT_EQ(requests[0].http.body, Request("PutReq", PutReqBody("1")));
    EXPECT_EQ(m_sim->KnownRequests().size(), 1u);

    // By name as well: the certificate holds localhost.
    EXPECT_EQ(Post(m_sim->Url("localhost"), Request("GetReq", ReqIdBody("1")), m_tls).code,
              CURLE_OK);
}

TEST_F(SimulatorServer, IsNotTrustedWithoutItsCa)
{
    StartWith();
    CurlOptions untrusted;
    // The system's bundle, which lacks the simulator's CA, so verifying the peer must fail.
    untrusted.caFile = "/etc/ssl/certs/ca-certificates.crt";
    EXPECT_EQ(Post(m_sim->Url(), Request("GetReq", ReqIdBody("1")), untrusted).code,
              CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(SimulatorServer, CertificateProfilesFailVerification)
{
    // Each profile starts a fresh simulator, because StartWith drops the previous one. The
    // expected error text differs per profile.
    for (CertificateProfile profile :
         {CertificateProfile::Expired, CertificateProfile::WrongName}) {
        MssSimulatorOptions options;
        options.certificateProfile = profile;
        StartWith(options);
        CurlResult result = PostCommand("GetReq", ReqIdBody("1"));
        EXPECT_EQ(result.code, CURLE_PEER_FAILED_VERIFICATION) << result.error;
        EXPECT_THAT(result.error,
                    HasSubstr(profile == CertificateProfile::Expired ? "expired" : "subject name"));
    }
}

TEST_F(SimulatorServer, PlainHttpOnRequest)
{
    MssSimulatorOptions options;
    // With tls off, the URL uses http and the recorded request is marked as not TLS. Without a
    // PutReq, the GetReq for 1 is refused as unknown.
    options.tls = false;
    StartWith(options);
    EXPECT_THAT(m_sim->Url(), ::testing::StartsWith("http://127.0.0.1:"));
    CurlResult result = Post(m_sim->Url(), Request("GetReq", ReqIdBody("1")));
    ASSERT_EQ(result.code, CURLE_OK) << result.error;
    EXPECT_EQ(Select(result.body, "/TIVRA/Answer/Body/Error/Code"),
              std::to_string(kErrorUnknownRequest));
    EXPECT_FALSE(m_sim->Requests().at(0).tls);
}

TEST_F(SimulatorServer, OtherPathsAndMethods)
{
    StartWith();
    std::string url = m_sim->Url();
    // Cutting the URL after its last slash reaches another path of the same server, which gets
    // 404; a GET on the service's own path gets 405.
    EXPECT_EQ(Post(url.substr(0, url.rfind('/')) + "/other", "x", m_tls).status, 404);
    CurlOptions get = m_tls;
    get.get = true;
    EXPECT_EQ(Post(url, "", get).status, 405);
}

TEST_F(SimulatorServer, PostWithoutContentLengthGets411)
{
    MssSimulatorOptions options;
    options.tls = false;
    StartWith(options);
    // A raw socket gives full control over the head: a POST ended by its blank line with no
    // Content-Length at all.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_sim->Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string head = "POST /mss HTTP/1.0\r\n\r\n";
    ASSERT_EQ(::send(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    std::string answer;
    char buffer[512];
    ssize_t n;
    // recv returns 0 once the server closes the connection, ending the loop. This socket has no
    // receive timeout, so a server that never closed would hold the test here.
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    // Only the status line is checked, not the text after the code.
    EXPECT_THAT(answer, ::testing::StartsWith("HTTP/1.0 411 "));
}

TEST_F(SimulatorServer, RequiredLogin)
{
    MssSimulatorOptions options;
    // With a login set, a request without credentials gets 401 with a Basic challenge, and wrong
    // credentials get 401 too. The right ones get 200, and the user is recorded.
    options.loginUser = "operator";
    options.loginPassword = "secret";
    StartWith(options);
    CurlResult anonymous = PostCommand("GetReq", ReqIdBody("1"));
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_THAT(anonymous.headers, HasSubstr("WWW-Authenticate: Basic"));
    CurlOptions wrong = m_tls;
    // USERPWD takes the form user:password.
    wrong.user = "operator:nope";
    EXPECT_EQ(Post(m_sim->Url(), Request("GetReq", ReqIdBody("1")), wrong).status, 401);
    CurlOptions right = m_tls;
    right.user = "operator:secret";
    EXPECT_EQ(Post(m_sim->Url(), Request("GetReq", ReqIdBody("1")), right).status, 200);
    EXPECT_EQ(m_sim->Requests().back().loginUser, "operator");
}

TEST_F(SimulatorServer, RequiredClientCertificate)
{
    MssSimulatorOptions options;
    // Requiring and verifying the client certificate makes the handshake of a client without one
    // fail before any HTTP is read, so no request is recorded.
    options.requireClientCertificate = true;
    options.verifyClientCertificate = true;
    StartWith(options);
    CurlResult without = PostCommand("GetReq", ReqIdBody("1"));
    EXPECT_NE(without.code, CURLE_OK);
    // The handshake failure is counted on the server's side. Waiting up to 20 s for the count
    // keeps it from being read before the server has seen the failure.
    EXPECT_EQ(m_sim->WaitForHandshakeFailures(1, std::chrono::seconds(20)), 1);
    EXPECT_TRUE(m_sim->Requests().empty());

    const testsupport::TempDir dir("mss-sim-test");
    ASSERT_TRUE(dir.Valid());
    CurlOptions with = m_tls;
    with.certFile = dir.File("op.pem");
    with.keyFile = dir.File("op.key");
    std::string error;
    // Writes a certificate and key issued by the simulator's CA, which the server then accepts,
    // recording the subject with CN=Operator One.
    ASSERT_TRUE(m_sim->IssueClientCertificate(with.certFile, with.keyFile, "Operator One", &error))
        << error;
    CurlResult result = Post(m_sim->Url(), Request("GetReq", ReqIdBody("1")), with);
    EXPECT_EQ(result.code, CURLE_OK) << result.error;
    ASSERT_EQ(m_sim->Requests().size(), 1u);
    EXPECT_THAT(m_sim->Requests()[0].clientCertificateSubject, HasSubstr("CN=Operator One"));
}

TEST_F(SimulatorServer, FaultsHitMatchingCommandsTheGivenNumberOfTimes)
{
    StartWith();
    std::string reqId =
        Select(PostCommand("PutReq", PutReqBody("1")).body, "/TIVRA/Answer/Body/OK/ReqId");
    // The fault answers the next two CancelReq with error 77 and leaves other commands alone. The
    // third CancelReq then reaches the service, and cancelCount of 1 shows the faulted ones never
    // reached it.
    m_sim->AddFault(Fault::Error(77, "Try later").For("CancelReq").Times(2));
    // A GetReq is not hit by a CancelReq fault.
    EXPECT_EQ(Select(PostCommand("GetReq", ReqIdBody(reqId)).body, "/TIVRA/Answer/Body/@status"),
              "ok");
    for (int i = 0; i < 2; ++i) {
        std::string answer = PostCommand("CancelReq", ReqIdBody(reqId)).body;
        EXPECT_EQ(Select(answer, "/TIVRA/Answer/Body/Error/Code"), "77");
        EXPECT_EQ(Select(answer, "/TIVRA/Answer/Body/Error/Message"), "Try later");
        EXPECT_EQ(Select(answer, "/TIVRA/Answer/Header/SubType"), "CancelReq");
    }
    EXPECT_EQ(Select(PostCommand("CancelReq", ReqIdBody(reqId)).body, "/TIVRA/Answer/Body/@status"),
              "ok");
    EXPECT_EQ(m_sim->FindRequest(reqId)->cancelCount, 1);
}

TEST_F(SimulatorServer, FaultWithoutEndHitsEveryRequestUntilCleared)
{
    StartWith();
    // Times(-1) makes the fault hit every command without end, until ClearFaults removes it.
    m_sim->AddFault(Fault::Status(503).Times(-1));
    EXPECT_EQ(PostCommand("GetReq", ReqIdBody("1")).status, 503);
    EXPECT_EQ(PostCommand("PutReq", PutReqBody("1")).status, 503);
    m_sim->ClearFaults();
    EXPECT_EQ(PostCommand("GetReq", ReqIdBody("1")).status, 200);
}

struct FaultRow
{
    // The fault to add, the expected libcurl result, the HTTP status (0 when nothing came back)
    // and a text the received headers must contain; an empty text matches any headers.
    const char* name;
    Fault fault;
    CURLcode code;
    long status;
    std::string inHeaders;
};

void PrintTo(const FaultRow& row, std::ostream* os)
{
    *os << row.name;
}

// Joins the server fixture with a FaultRow parameter, so each row runs against its own fresh
// simulator.
class SimulatorFault : public SimulatorServer, public ::testing::WithParamInterface<FaultRow>
{
};

TEST_P(SimulatorFault, ReachesTheClient)
{
    StartWith();
    m_sim->AddFault(GetParam().fault);
    CurlResult result = PostCommand("GetReq", ReqIdBody("1"));
    EXPECT_EQ(result.code, GetParam().code) << result.error;
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_THAT(result.headers, HasSubstr(GetParam().inHeaders));
    // The faulted exchange is still recorded as a request, once.
    EXPECT_EQ(m_sim->Requests().size(), 1u);
    // One shot: the next request is answered normally.
    EXPECT_EQ(PostCommand("GetReq", ReqIdBody("1")).status, 200);
}

// Close ends the connection without an answer, so libcurl got nothing, and Reset gives a receive
// error. Truncated sends a 200 whose body falls short of what was announced, giving a partial-file
// error. Malformed keeps proper headers for its broken body, and a 10 ms delay is still answered
// normally.
INSTANTIATE_TEST_SUITE_P(
    Table, SimulatorFault,
    ::testing::Values(
        FaultRow{"Status500", Fault::Status(500), CURLE_OK, 500, "500 Internal Server Error"},
        FaultRow{"Status404", Fault::Status(404), CURLE_OK, 404, "404 Not Found"},
        FaultRow{"Challenge401", Fault::Status(401), CURLE_OK, 401, "WWW-Authenticate: Basic"},
        FaultRow{"Challenge407", Fault::Status(407), CURLE_OK, 407, "Proxy-Authenticate: Basic"},
        FaultRow{"Close", Fault::Close(), CURLE_GOT_NOTHING, 0, ""},
        FaultRow{"Reset", Fault::Reset(), CURLE_RECV_ERROR, 0, ""},
        FaultRow{"Truncated", Fault::Truncated(), CURLE_PARTIAL_FILE, 200, "200 OK"},
        FaultRow{"Malformed", Fault::Malformed(), CURLE_OK, 200, "text/xml"},
        FaultRow{"ShortDelay", Fault::Delayed(std::chrono::milliseconds(10)), CURLE_OK, 200,
                 "200 OK"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulatorServer, DelayBeyondTheClientsTimeOutIsGivenUpWhenTheClientLeaves)
{
    StartWith();
    // Ten minutes is far past the client's 300 ms timeout; what matters is that Stop returns after
    // the client has timed out.
    m_sim->AddFault(Fault::Delayed(std::chrono::minutes(10)));
    CurlOptions impatient = m_tls;
    impatient.timeoutMs = 300;
    CurlResult result = Post(m_sim->Url(), Request("GetReq", ReqIdBody("1")), impatient);
    EXPECT_EQ(result.code, CURLE_OPERATION_TIMEDOUT);
    // Stop waits for the delayed connection, which ends as soon as the client has gone.
    m_sim->Stop();
    EXPECT_FALSE(m_sim->IsRunning());
}

TEST_F(SimulatorServer, TrickledAnswerArrivesWholeOneByteAtATime)
{
    StartWith();
    // The answer is sent one byte every 2 ms. It must arrive as the same body as an unfaulted
    // answer to the same GetReq.
    m_sim->AddFault(Fault::Trickled(std::chrono::milliseconds(2)));
    const CurlResult trickled = PostCommand("GetReq", ReqIdBody("1"));
    const CurlResult normal = PostCommand("GetReq", ReqIdBody("1"));
    EXPECT_EQ(trickled.code, CURLE_OK) << trickled.error;
    EXPECT_EQ(trickled.status, 200);
    EXPECT_EQ(trickled.body, normal.body);
    EXPECT_FALSE(trickled.body.empty());
}

TEST_F(SimulatorServer, TrickleAndHangKeepTheClientWaitingUntilItGivesUp)
{
    // A one-second trickle and a hung answer both keep every body byte from arriving within 300
    // ms. Each gives a timeout, one recorded request and a Stop that returns; each pass starts its
    // own simulator.
    for (Fault fault : {Fault::Trickled(std::chrono::seconds(1)), Fault::Hung()}) {
        StartWith();
        m_sim->AddFault(fault);
        CurlOptions impatient = m_tls;
        impatient.timeoutMs = 300;
        const CurlResult result = Post(m_sim->Url(), Request("GetReq", ReqIdBody("1")), impatient);
        EXPECT_EQ(result.code, CURLE_OPERATION_TIMEDOUT);
        EXPECT_TRUE(result.body.empty());
        EXPECT_EQ(m_sim->Requests().size(), 1u);
        // Stop waits for the connection, which ends as soon as the client has gone.
        m_sim->Stop();
        EXPECT_FALSE(m_sim->IsRunning());
    }
}

TEST_F(SimulatorServer, MalformedAnswerBodyIsSentAsGiven)
{
    StartWith();
    // Malformed with a text sends exactly that text as the answer body.
    m_sim->AddFault(Fault::Malformed("<TIVRA><Answer>"));
    EXPECT_EQ(PostCommand("GetReq", ReqIdBody("1")).body, "<TIVRA><Answer>");
}

TEST_F(SimulatorServer, GivenCertificateFilesAreUsed)
{
    StartWith();
    const testsupport::TempDir dir("mss-sim-test");
    ASSERT_TRUE(dir.Valid());
    std::string cert = dir.File("server.pem");
    // Both files go into the test's own folder, removed when dir ends.
    std::string key = dir.File("server.key");
    // A client certificate of the first simulator's CA: the chain is trusted, the purpose is not.
    ASSERT_TRUE(m_sim->IssueClientCertificate(cert, key, "given"));
    MssSimulatorOptions options;
    options.certificateFile = cert;
    options.keyFile = key;
    MssSimulator second(options);
    ASSERT_NE(second.Start(), 0) << second.LastError();
    // With certificate files given, CaCertificateFile names the certificate file itself.
    EXPECT_EQ(second.CaCertificateFile(), cert);
    CurlResult result = Post(second.Url(), Request("GetReq", ReqIdBody("1")), m_tls);
    // Refused for its purpose only: the server really presents the given certificate.
    EXPECT_EQ(result.code, CURLE_PEER_FAILED_VERIFICATION);
    // The failure names the certificate's purpose, not its chain or name.
    EXPECT_THAT(result.error, HasSubstr("purpose"));
    second.Stop();

    MssSimulatorOptions missing;
    missing.certificateFile = "/nonexistent/cert.pem";
    missing.keyFile = "/nonexistent/key.pem";
    MssSimulator broken(missing);
    // A missing certificate file makes Start return 0 with an error that names the file.
    EXPECT_EQ(broken.Start(), 0);
    EXPECT_THAT(broken.LastError(), HasSubstr("/nonexistent/cert.pem"));
}

TEST_F(SimulatorServer, CaFileGoesWhereAskedAndTheTemporaryOneIsRemoved)
{
    std::string temporary;
    {
        // Without caOutFile, the CA goes to a temporary file that is readable while the simulator
        // lives and gone after it is destroyed.
        MssSimulator sim;
        ASSERT_NE(sim.Start(), 0);
        temporary = sim.CaCertificateFile();
        EXPECT_EQ(::access(temporary.c_str(), R_OK), 0);
    }
    EXPECT_NE(::access(temporary.c_str(), F_OK), 0);

    const testsupport::TempDir dir("mss-sim-test");
    ASSERT_TRUE(dir.Valid());
    MssSimulatorOptions options;
    options.caOutFile = dir.File("ca.pem");
    StartWith(options);
    EXPECT_EQ(m_sim->CaCertificateFile(), options.caOutFile);
    EXPECT_EQ(PostCommand("GetReq", ReqIdBody("1")).code, CURLE_OK);
    // Destroying the simulator keeps a CA file that was written where asked.
    m_sim.reset();
    EXPECT_EQ(::access(options.caOutFile.c_str(), R_OK), 0); // asked for: kept
}

TEST_F(SimulatorServer, EndlessAnswerRunsAsLongAsTheClientReads)
{
    StartWith();
    // With a size: exactly that many bytes, announced, starting like an answer.
    const std::uint64_t size = 3 * 64 * 1024 + 7;
    m_sim->AddFault(Fault::Endless(size));
    const CurlResult sized = PostCommand("GetReq", ReqIdBody("1"));
    EXPECT_EQ(sized.code, CURLE_OK) << sized.error;
    EXPECT_EQ(sized.status, 200);
    EXPECT_EQ(sized.body.size(), size);
    EXPECT_THAT(sized.headers, HasSubstr("Content-Length: " + std::to_string(size)));
    // Even a generated answer starts with an XML declaration.
    EXPECT_THAT(sized.body, ::testing::StartsWith("<?xml version=\"1.0\""));

    // Without one: no end until the client leaves, here after 8 MiB.
    m_sim->AddFault(Fault::Endless());
    // Counts bytes instead of keeping them, and returns 0 once 8 MiB (8388608 bytes) have arrived.
    // libcurl takes the short return as a write error and drops the connection, which is the
    // client leaving.
    struct TReader
    {
        std::size_t received = 0;
        static size_t Take(char*, size_t size, size_t count, void* self)
        {
            auto* reader = static_cast<TReader*>(self);
            reader->received += size * count;
            return reader->received >= 8u * 1024u * 1024u ? 0 : size * count;
        }
    } reader;
    TCHandle<CURL, curl_easy_cleanup> curl(curl_easy_init());
    const std::string body = Request("GetReq", ReqIdBody("1"));
    curl_easy_setopt(curl.get(), CURLOPT_URL, m_sim->Url().c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, m_tls.caFile.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    // Without POSTFIELDSIZE, libcurl takes the length up to the terminating null.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &TReader::Take);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reader);
    // Reading 8 MiB from loopback ends long before 60 s, so the expected result is the write
    // error, not a timeout.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 60000L);
    EXPECT_EQ(curl_easy_perform(curl.get()), CURLE_WRITE_ERROR);
    EXPECT_GE(reader.received, 8u * 1024u * 1024u);
    // Freeing the handle closes the connection before Stop, so the server's writer finds the
    // client gone.
    curl.reset();
    // The connection ends once the client has gone: Stop does not wait for the answer's end.
    m_sim->Stop();
    EXPECT_FALSE(m_sim->IsRunning());
}

TEST_F(SimulatorServer, FiniteFieldGroupIsTheOnlyWayToAgreeAKey)
{
    MssSimulatorOptions options;
    // DH parameters from this file give the server a finite-field group. The handshake must then
    // use TLS 1.2 with a DHE-RSA cipher and a 2048-bit key, and a client that insists on TLS 1.3
    // fails.
    options.dhParametersFile = QUENDEL_TEST_DATA_DIR "/transport/ffdhe2048.pem";
    StartWith(options);

    // A TLS client that offers everything gets TLS 1.2 with an ephemeral key in the group.
    const auto handshake = [&](int minVersion, std::string& cipher, int& version, int& dhBits) {
        SslCtxPtr ctx(SSL_CTX_new(TLS_client_method()));
        SSL_CTX_set_min_proto_version(ctx.get(), minVersion);
        SSL_CTX_load_verify_file(ctx.get(), m_tls.caFile.c_str());
        // Verifying the peer against the simulator's CA makes a successful handshake also prove
        // the chain.
        SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_sim->Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        SslPtr ssl(SSL_new(ctx.get()));
        SSL_set_fd(ssl.get(), fd);
        const bool ok = SSL_connect(ssl.get()) == 1;
        if (ok) {
            cipher = SSL_CIPHER_get_name(SSL_get_current_cipher(ssl.get()));
            version = SSL_version(ssl.get());
            EVP_PKEY* key = nullptr;
            // SSL_get_peer_tmp_key hands out a reference the caller frees. dhBits becomes -1 for a
            // key that is not DH, and keeps its earlier value when no key is reported.
            if (SSL_get_peer_tmp_key(ssl.get(), &key) == 1) {
                dhBits = EVP_PKEY_get_base_id(key) == EVP_PKEY_DH ? EVP_PKEY_get_bits(key) : -1;
                EVP_PKEY_free(key);
            }
            SSL_shutdown(ssl.get());
        }
        // The SSL is freed first, and the descriptor is closed here, since SSL_set_fd leaves its
        // ownership with the caller.
        ssl.reset();
        ::close(fd);
        return ok;
    };
    std::string cipher;
    int version = 0;
    int dhBits = 0;
    ASSERT_TRUE(handshake(TLS1_2_VERSION, cipher, version, dhBits));
    EXPECT_EQ(version, TLS1_2_VERSION);
    EXPECT_THAT(cipher, ::testing::StartsWith("DHE-RSA-"));
    EXPECT_EQ(dhBits, 2048);
    // A client that wants TLS 1.3 gets nothing.
    EXPECT_FALSE(handshake(TLS1_3_VERSION, cipher, version, dhBits));

    // The protocol answers as usual.
    const CurlResult result = PostCommand("GetReq", ReqIdBody("1"));
    EXPECT_EQ(result.code, CURLE_OK) << result.error;

    MssSimulatorOptions missing;
    missing.dhParametersFile = "/nonexistent/dh.pem";
    MssSimulator broken(missing);
    // A missing parameters file makes Start return 0 with an error that names the file, as a
    // missing certificate does.
    EXPECT_EQ(broken.Start(), 0);
    EXPECT_THAT(broken.LastError(), HasSubstr("/nonexistent/dh.pem"));
}

TEST_F(SimulatorServer, PortInUseIsAnError)
{
    StartWith();
    MssSimulator second;
    // Start with a port binds that exact port. The port the first simulator holds cannot be bound,
    // so Start returns 0 and reports that it cannot listen.
    EXPECT_EQ(second.Start(m_sim->Port()), 0);
    EXPECT_THAT(second.LastError(), HasSubstr("cannot listen"));
}

} // namespace
