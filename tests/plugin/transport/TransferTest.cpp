// HttpsConnect and TInetTransfer against the MSS simulator over real TLS on loopback.
#include "tests/plugin/transport/TransferTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "platform/LastError.h"
#include "plugin/transport/HttpsConnect.h"
#include "plugin/transport/TInetTransfer.h"
#include "plugin/transport/TOperatorCertificate.h"
#include "tests/plugin/transport/LoopbackProxy.h"
#include "tests/support/TempDir.h"

using namespace quendel;

using msssim::Fault;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;

namespace {

struct Outcome
{
    int code = -1;
    std::string error;
    std::vector<char> response;
};

Outcome Exchange(const TInetSettings& settings, const std::vector<char>& request,
                 const TOperatorCertificate* certificate = nullptr, const char* command = "GetReq")
{
    Outcome outcome;
    outcome.code =
        HttpsConnect(settings, command, request, outcome.response, certificate, outcome.error);
    return outcome;
}

Outcome Exchange(const TInetSettings& settings)
{
    return Exchange(settings, GetReqRequest("1"));
}

/// A port on loopback that nothing listens on.
uint16_t ClosedPort()
{
    TLoopbackProxy probe;
    uint16_t port = probe.Start();
    probe.Stop();
    return port;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs the test body in a fresh temporary directory (the dump files go to ./log).
class ScopedWorkDir
{
public:
    ScopedWorkDir() : m_old(fs::current_path()) { fs::current_path(m_dir.Path()); }
    ~ScopedWorkDir() { fs::current_path(m_old); }
    const fs::path& Dir() const { return m_dir.Path(); }

private:
    fs::path m_old;
    testsupport::TempDir m_dir{"transfer-test"};
};

/// Sets an environment variable for the scope and restores it after.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// --- success and the request on the wire ----------------------------------------------------

TEST_F(TransferTest, PostsOverTlsTrustedThroughTheCaFile)
{
    TInetSettings settings = StartSimulator();
    Outcome result = Exchange(settings, PutReqRequest(), nullptr, "PutReq");
    ASSERT_EQ(result.code, 0) << result.error;
    EXPECT_EQ(result.error, "");
    EXPECT_THAT(Text(result.response), HasSubstr("<ReqId>"));

    auto requests = m_sim->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const msssim::HttpRequest& http = requests[0].http;
    EXPECT_TRUE(requests[0].tls);
    EXPECT_EQ(http.method, "POST");
    EXPECT_EQ(http.target, "/mss");
    EXPECT_EQ(http.version, "HTTP/1.0");
    EXPECT_EQ(http.Header("Accept"), "*/*");
    EXPECT_EQ(http.Header("Content-Type"), "text/xml");
    EXPECT_EQ(http.Header("Content-Length"), std::to_string(PutReqRequest().size()));
    EXPECT_EQ(http.Header("User-Agent"), "Mozilla/4.0 (compatible; )");
    EXPECT_FALSE(http.HasHeader("Expect"));
    EXPECT_FALSE(http.HasHeader("Cookie"));
    EXPECT_FALSE(http.HasHeader("Authorization"));
    EXPECT_EQ(http.body, Text(PutReqRequest()));
    EXPECT_TRUE(m_host.Logged("HttpsConnect() connect url: '" + settings.url + "'"));
    EXPECT_FALSE(m_host.Logged("TInetTransfer:response"));
}

TEST_F(TransferTest, UrlPartsAndDefaultPorts)
{
    struct Row
    {
        const char* url;
        bool secure;
        const char* host;
        uint16_t port;
        const char* path;
    };
    const Row rows[] = {
        {"https://mss.example/ra/mss", true, "mss.example", 443, "/ra/mss"},
        {"http://mss.example:8080/mss", false, "mss.example", 8080, "/mss"},
        {"HTTPS://mss.example:8443", true, "mss.example", 8443, "/"},
        {"http://mss.example/mss?x=1", false, "mss.example", 80, "/mss?x=1"},
    };
    for (const Row& row : rows) {
        TInetTransfer transfer(m_boxes);
        transfer.url = row.url;
        ASSERT_EQ(transfer.Connect(), INET_OK) << row.url;
        EXPECT_EQ(transfer.Secure(), row.secure) << row.url;
        EXPECT_EQ(transfer.Host(), row.host) << row.url;
        EXPECT_EQ(transfer.Port(), row.port) << row.url;
        EXPECT_EQ(transfer.Path(), row.path) << row.url;
        EXPECT_EQ(transfer.Connect(), INET_ERR_HANDLES) << "handles already open";
    }
}

TEST_F(TransferTest, RequestHandleRules)
{
    TInetTransfer transfer(m_boxes);
    std::vector<char> response;
    EXPECT_EQ(transfer.AddHeader("X-Test", "1"), 0) << "no request open";
    EXPECT_EQ(transfer.SendRequest(GetReqRequest("1"), response, true), INET_ERR_HANDLES);
}

TEST_F(TransferTest, PlainHttpWorksToo)
{
    msssim::MssSimulatorOptions options;
    options.tls = false;
    TInetSettings settings = StartSimulator(options);
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
    EXPECT_FALSE(m_sim->Requests().at(0).tls);
}

// --- URL errors -----------------------------------------------------------------------------

TEST_F(TransferTest, UrlErrorsGive139)
{
    struct Row
    {
        std::string url;
        std::string lastError; // "" for none
    };
    const Row rows[] = {
        {"", ""},
        {"mss.example/mss", "(12005)"},
        {"https:///mss", "(12005)"},
        {"ftp://127.0.0.1/mss", "(12006)"},
    };
    for (const Row& row : rows) {
        TInetSettings settings;
        settings.url = row.url;
        Outcome result = Exchange(settings);
        EXPECT_EQ(result.code, 139) << row.url;
        EXPECT_THAT(result.error, StartsWith("Špatně zadané URL '" + row.url + "'")) << row.url;
        if (row.lastError.empty())
            EXPECT_THAT(result.error, EndsWith("Kód zprávy: 139")) << row.url;
        else
            EXPECT_THAT(result.error, HasSubstr("Kód zprávy: 139\n\n0x")) << row.url;
        EXPECT_THAT(result.error, HasSubstr(row.lastError)) << row.url;
        EXPECT_TRUE(m_host.Logged("TInetTransfer:response")) << row.url;
    }
}

// A password in the URL, however it is written, and the value of a secret query parameter are
// never logged, shown in the 139 text or used in a dump file name; the exchange itself goes on as before (139 for a URL that does not parse).
TEST_F(TransferTest, UrlPasswordIsMaskedWhereverTheUrlIsShown)
{
    TInetSettings served = StartSimulator();
    const std::string port = std::to_string(m_sim->Port());
    struct Row
    {
        std::string url;
        std::string secret;
        int code;
        std::string shown; // the URL as logged
    };
    const Row rows[] = {
        {"ftp://user:topsecret@127.0.0.1/mss", "topsecret", 139, "ftp://****@127.0.0.1/mss"},
        {"https://user:Url/Pa55@127.0.0.1:" + port + "/mss", "Url/Pa55", 139,
         "https://****@127.0.0.1:" + port + "/mss"},
        {"https://user:Pa?55@127.0.0.1:" + port + "/mss", "Pa?55", 139,
         "https://****@127.0.0.1:" + port + "/mss"},
        {"https://user:Pa#55@127.0.0.1:" + port + "/mss", "Pa#55", 139,
         "https://****@127.0.0.1:" + port + "/mss"},
        {"https://user:Pa@55@127.0.0.1:" + port + "/mss", "Pa@55", 139,
         "https://****@127.0.0.1:" + port + "/mss"},
        {"https://user:Pa:55@127.0.0.1:" + port + "/mss", "Pa:55", 0,
         "https://****@127.0.0.1:" + port + "/mss"},
        {"https://user:Pa%2F55%40x@127.0.0.1:" + port + "/mss", "Pa%2F55%40x", 0,
         "https://****@127.0.0.1:" + port + "/mss"},
        // Secret query parameters, like the password.
        {"https://127.0.0.1:" + port + "/mss?client=7&Token=T0k3nX", "T0k3nX", 0,
         "https://127.0.0.1:" + port + "/mss?client=7&Token=****"},
        {"ftp://127.0.0.1/mss?sig=S1gnX&key=K3yX", "S1gnX", 139,
         "ftp://127.0.0.1/mss?sig=****&key=****"},
    };
    for (const Row& row : rows) {
        ScopedWorkDir work;
        fs::create_directory("log");
        EnableDebugLog();
        m_host.lines.clear();
        TInetSettings settings = served;
        settings.url = row.url;
        Outcome result = Exchange(settings, PutReqRequest(), nullptr, "PutReq");
        EXPECT_EQ(result.code, row.code) << row.url;
        if (row.code == 139) {
            EXPECT_THAT(result.error, HasSubstr("'" + row.shown + "'")) << row.url;
        }
        EXPECT_THAT(result.error, Not(HasSubstr(row.secret))) << row.url;
        EXPECT_THAT(m_host.All(), Not(HasSubstr(row.secret))) << row.url;
        EXPECT_TRUE(m_host.Logged("connect url: '" + row.shown + "'")) << row.url;
        std::size_t dumps = 0;
        for (const auto& entry : fs::directory_iterator("log")) {
            ++dumps;
            EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(row.secret))) << row.url;
        }
        EXPECT_EQ(dumps, row.code == 0 ? 2u : 1u) << row.url;
    }
}

// --- connection failures and retries --------------------------------------------------------

TEST_F(TransferTest, RefusedPortIsTriedThreeTimesThenGives135With12029)
{
    TInetTransfer transfer(m_boxes);
    transfer.url = "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/mss";
    transfer.accessType = INET_ACCESS_DIRECT;
    ASSERT_EQ(transfer.Connect(), INET_OK);
    std::vector<char> response;
    EXPECT_EQ(transfer.SendRequest(GetReqRequest("1"), response, true), INET_ERR_SEND_FAILED);
    EXPECT_EQ(transfer.SendCount(), 3);
    EXPECT_EQ(LastPlatformError(), ERROR_INTERNET_CANNOT_CONNECT);

    TInetSettings settings;
    settings.url = transfer.url;
    settings.accessType = INET_ACCESS_DIRECT;
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 135);
    EXPECT_THAT(result.error, StartsWith("Zaslání dat serveru '127.0.0.1' se nezdařilo."));
    EXPECT_THAT(result.error, HasSubstr("Kód zprávy: 135\n\n0x00002EFD (12029)- "));
    EXPECT_TRUE(m_host.Logged("TInetTransfer:response -6, result 135"));
}

TEST_F(TransferTest, ResetOnAllThreeSendsGives135)
{
    TInetSettings settings = StartSimulator();
    m_sim->AddFault(Fault::Reset().Times(3));
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 135);
    EXPECT_EQ(m_sim->Requests().size(), 3u);
    EXPECT_THAT(result.error, HasSubstr("Kód zprávy: 135\n\n0x00002EFF (12031)- "));
}

TEST_F(TransferTest, ClosedOrResetConnectionIsRetried)
{
    TInetSettings settings = StartSimulator();
    m_sim->AddFault(Fault::Reset());
    m_sim->AddFault(Fault::Close());
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
    EXPECT_EQ(m_sim->Requests().size(), 3u);
}

TEST_F(TransferTest, TimeOutEndsTheExchangeWith131And12002)
{
    TInetSettings settings = StartSimulator();
    settings.timeout = 1;
    m_sim->AddFault(Fault::Delayed(std::chrono::minutes(5)));
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 131);
    EXPECT_THAT(result.error, HasSubstr("Kód zprávy: 131\n\n0x00002EE2 (12002)- "));
    EXPECT_THAT(result.error, HasSubstr("(nothing sent or received for 1 s)"));
    EXPECT_EQ(m_sim->Requests().size(), 1u) << "a time-out is not retried";
}

// A server silent for just under TIMEOUT, twice, answers after twice that: per-operation time-outs
// of TIMEOUT let the exchange finish, and so do the time limits (the bound of the whole exchange
// is three times TIMEOUT).
TEST_F(TransferTest, SilencesShorterThanTheTimeOutLetTheExchangeFinish)
{
    TInetSettings settings = StartSimulator();
    settings.timeout = 10;
    m_sim->AddFault(Fault::Paused(std::chrono::seconds(9), 300));
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
    EXPECT_THAT(std::string(result.response.begin(), result.response.end()),
                HasSubstr("</TIVRA>"));
}

TEST_F(TransferTest, ZeroTimeOutMeansOneSecond)
{
    TInetSettings settings = StartSimulator();
    settings.timeout = 0;
    m_sim->AddFault(Fault::Delayed(std::chrono::milliseconds(200)));
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
}

TEST_F(TransferTest, AnswerCutShortGives136)
{
    TInetSettings settings = StartSimulator();
    m_sim->AddFault(Fault::Truncated());
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 136);
    EXPECT_THAT(result.error,
                StartsWith("Při načítání dat ze serveru '127.0.0.1' došlo k chybě.\n\nKód zprávy: "
                           "136\n\n0x00002EFE (12030)- "));
    EXPECT_EQ(m_sim->Requests().size(), 1u);
}

TEST_F(TransferTest, AnswerContentTypeIsCheckedWhenSet)
{
    TInetSettings settings = StartSimulator();
    for (const char* type : {"text/xml", "application/json"}) {
        TInetTransfer transfer(m_boxes);
        static_cast<TInetSettings&>(transfer) = settings;
        transfer.SetContentType("text/xml");
        transfer.SetAnswerContentType(type);
        ASSERT_EQ(transfer.Connect(), INET_OK);
        std::vector<char> response;
        EXPECT_EQ(transfer.SendRequest(GetReqRequest("1"), response, true),
                  std::string(type) == "text/xml" ? INET_OK : INET_ERR_CONTENT_TYPE)
            << type;
    }
}

// --- HTTP statuses --------------------------------------------------------------------------

struct StatusRow
{
    int status;
    int code;
};

void PrintTo(const StatusRow& row, std::ostream* os)
{
    *os << row.status;
}

class TransferStatus : public TransferTest, public ::testing::WithParamInterface<StatusRow>
{
};

TEST_P(TransferStatus, MapsWithoutRetry)
{
    TInetSettings settings = StartSimulator();
    m_sim->AddFault(Fault::Status(GetParam().status, "status body"));
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, GetParam().code);
    EXPECT_EQ(m_sim->Requests().size(), 1u);
    if (GetParam().code == 140) {
        EXPECT_EQ(result.error, "Připojení k serveru '127.0.0.1:" + std::to_string(m_sim->Port()) +
                                    "' se nezdařilo. Http status " +
                                    std::to_string(GetParam().status) + "\n\nKód zprávy: 140");
        EXPECT_TRUE(result.response.empty());
    } else {
        EXPECT_EQ(Text(result.response), "status body");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TransferStatus,
                         ::testing::Values(StatusRow{400, 140}, StatusRow{403, 140},
                                           StatusRow{404, 140}, StatusRow{500, 140},
                                           StatusRow{503, 140}, StatusRow{505, 140},
                                           StatusRow{302, 0}, StatusRow{506, 0}),
                         [](const auto& info) { return std::to_string(info.param.status); });

TEST_F(TransferTest, EnglishTextsFollowThePluginLanguage)
{
    SetPluginLanguage(PLUGIN_LANG_ENGLISH);
    TInetSettings settings = StartSimulator();
    m_sim->AddFault(Fault::Status(404));
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.error, "Connection to server '127.0.0.1:" + std::to_string(m_sim->Port()) +
                                "' failed with http status 404\n\nError code: 140");
}

// --- server login (401) ---------------------------------------------------------------------

class TransferLogin : public TransferTest
{
protected:
    TInetSettings StartWithLogin()
    {
        msssim::MssSimulatorOptions options;
        options.loginUser = "operator";
        options.loginPassword = "s3cret";
        return StartSimulator(options);
    }
};

TEST_F(TransferLogin, StoredCredentialsAnswerTheChallengeWithoutDialog)
{
    TInetSettings settings = StartWithLogin();
    settings.serverUser = "operator";
    settings.serverPassword = "s3cret";
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
    EXPECT_TRUE(m_boxes.credentialAsks.empty());
    auto requests = m_sim->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_FALSE(requests.front().http.HasHeader("Authorization")) << "not sent before asked";
    EXPECT_EQ(requests.back().loginUser, "operator");
    EXPECT_THAT(m_host.All(), Not(HasSubstr("s3cret")));
}

TEST_F(TransferLogin, WithoutStoredCredentialsTheDialogAsks)
{
    TInetSettings settings = StartWithLogin();
    m_boxes.credentials.push_back({true, "operator", "s3cret"});
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
    ASSERT_EQ(m_boxes.credentialAsks.size(), 1u);
    EXPECT_EQ(m_boxes.credentialAsks[0].kind, TCredentialKind::Server);
    EXPECT_EQ(m_boxes.credentialAsks[0].target, "127.0.0.1:" + std::to_string(m_sim->Port()));
    auto requests = m_sim->Requests();
    ASSERT_EQ(requests.size(), 2u) << "the Basic challenge is answered at once";
    EXPECT_EQ(requests[1].loginUser, "operator");
}

TEST_F(TransferLogin, RefusedStoredCredentialsLeadToTheDialogPrefilled)
{
    TInetSettings settings = StartWithLogin();
    settings.serverUser = "operator";
    settings.serverPassword = "wrong";
    m_boxes.credentials.push_back({true, "operator", "s3cret"});
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
    ASSERT_EQ(m_boxes.credentialAsks.size(), 1u);
    EXPECT_EQ(m_boxes.credentialAsks[0].prefilledUser, "operator");
}

TEST_F(TransferLogin, SecondChallengeResendsTheEnteredCredentialsWithoutDialog)
{
    TInetSettings settings = StartWithLogin();
    m_boxes.credentials.push_back({true, "operator", "wrong"});
    m_boxes.credentials.push_back({true, "operator", "s3cret"}); // must not be used
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 135);
    EXPECT_EQ(m_boxes.credentialAsks.size(), 1u);
    EXPECT_EQ(m_sim->Requests().size(), 3u) << "three sends, the last two with the login";
    EXPECT_THAT(result.error, HasSubstr("(12014)"));
}

TEST_F(TransferLogin, CancelledDialogGives135)
{
    TInetSettings settings = StartWithLogin();
    m_boxes.credentials.push_back({false, "", ""});
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 135);
    EXPECT_EQ(m_sim->Requests().size(), 1u);
    EXPECT_THAT(result.error, HasSubstr("(1223)"));
}

// --- server certificate ---------------------------------------------------------------------

TEST_F(TransferTest, UnknownCaStrictAsksAndCancelGives135WithoutLastError)
{
    TInetSettings settings = StartSimulator();
    settings.caFile.clear(); // only the system's trust store
    m_boxes.certificateAnswers.push_back(IDCANCEL);
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 135);
    // No platform error, but the cause that the message's list of possible causes lacks.
    EXPECT_THAT(result.error,
                EndsWith("Kód zprávy: 135\n\nPříčina: operátor odmítl certifikát serveru."));
    EXPECT_THAT(result.error, Not(HasSubstr("0x")));
    EXPECT_TRUE(m_sim->Requests().empty()) << "nothing is sent to an unchecked server";
    ASSERT_EQ(m_boxes.certificateWarnings.size(), 1u);
    const std::string& warning = m_boxes.certificateWarnings[0];
    EXPECT_THAT(warning, HasSubstr("Certifikát vydala autorita, které se nedůvěřuje."));
    EXPECT_THAT(warning, HasSubstr("Subjekt: CN=localhost"));
    EXPECT_THAT(warning, HasSubstr("Vydavatel: CN=MSS Simulator Test CA"));
    EXPECT_THAT(warning, HasSubstr("Otisk SHA-256: "));
    EXPECT_THAT(warning, HasSubstr(" UTC - "));
}

TEST_F(TransferTest, UnknownCaAcceptedByTheOperatorGoesThrough)
{
    SetPluginLanguage(PLUGIN_LANG_ENGLISH);
    TInetSettings settings = StartSimulator();
    settings.caFile.clear();
    m_boxes.certificateAnswers.push_back(IDOK);
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
    ASSERT_EQ(m_boxes.certificateWarnings.size(), 1u);
    EXPECT_THAT(m_boxes.certificateWarnings[0],
                HasSubstr("It was issued by an authority that is not trusted."));
    EXPECT_EQ(m_sim->Requests().size(), 1u);
}

TEST_F(TransferTest, UnknownCaRelaxedIsAcceptedWithoutQuestion)
{
    TInetSettings settings = StartSimulator();
    settings.caFile.clear();
    settings.strictSecurity = 0;
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
    EXPECT_TRUE(m_boxes.certificateWarnings.empty());
}

TEST_F(TransferTest, WrongNameAndExpiryAreNamedInTheWarning)
{
    struct Row
    {
        msssim::CertificateProfile profile;
        const char* line;
    };
    const Row rows[] = {
        {msssim::CertificateProfile::WrongName,
         "Jméno v certifikátu neodpovídá serveru '127.0.0.1'."},
        {msssim::CertificateProfile::Expired, "Certifikát je prošlý nebo ještě neplatí."},
    };
    for (const Row& row : rows) {
        msssim::MssSimulatorOptions options;
        options.certificateProfile = row.profile;
        TInetSettings settings = StartSimulator(options);
        m_boxes.certificateWarnings.clear();
        m_boxes.certificateAnswers = {IDCANCEL};
        EXPECT_EQ(Exchange(settings).code, 135);
        ASSERT_EQ(m_boxes.certificateWarnings.size(), 1u);
        EXPECT_THAT(m_boxes.certificateWarnings[0], HasSubstr(row.line));
        EXPECT_THAT(m_boxes.certificateWarnings[0], Not(HasSubstr("nedůvěřuje")))
            << "the CA file makes the chain trusted";

        m_boxes.certificateAnswers = {IDOK};
        EXPECT_EQ(Exchange(settings).code, 0);
    }
}

// --- client certificate ---------------------------------------------------------------------

class TransferClientCertificate : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        msssim::MssSimulatorOptions options;
        options.requireClientCertificate = true;
        options.verifyClientCertificate = true;
        m_settings = StartSimulator(options);
    }

    TInetSettings m_settings;
};

TEST_F(TransferClientCertificate, OperatorCertificateIsOfferedWhenAsked)
{
    ScopedWorkDir work;
    ASSERT_TRUE(m_sim->IssueClientCertificate("op.pem", "op.key", "Operator One"));
    TOperatorCertificate certificate(ReadFile("op.pem"), ReadFile("op.key"));
    Outcome result = Exchange(m_settings, GetReqRequest("1"), &certificate);
    EXPECT_EQ(result.code, 0) << result.error;
    ASSERT_EQ(m_sim->Requests().size(), 1u);
    EXPECT_THAT(m_sim->Requests()[0].clientCertificateSubject, HasSubstr("CN=Operator One"));
}

TEST_F(TransferClientCertificate, WithoutOneGives137)
{
    Outcome result = Exchange(m_settings);
    EXPECT_EQ(result.code, 137);
    EXPECT_EQ(result.error, "Server vyžaduje autentizaci certifikátem.\n\nKód zprávy: 137");
    EXPECT_TRUE(m_sim->Requests().empty());
}

TEST_F(TransferClientCertificate, RefusedCertificateIsTriedThreeTimesThenGives135)
{
    ScopedWorkDir work;
    msssim::MssSimulator otherCa;
    ASSERT_NE(otherCa.Start(), 0);
    ASSERT_TRUE(otherCa.IssueClientCertificate("op.pem", "op.key", "Stranger"));
    TOperatorCertificate certificate(ReadFile("op.pem"), ReadFile("op.key"));
    Outcome result = Exchange(m_settings, GetReqRequest("1"), &certificate);
    EXPECT_EQ(result.code, 135);
    EXPECT_THAT(result.error, HasSubstr("(12044)"));
    EXPECT_EQ(m_sim->WaitForHandshakeFailures(3, std::chrono::seconds(20)), 3);
    EXPECT_TRUE(m_sim->Requests().empty());
}

TEST_F(TransferTest, CertificateIsNotOfferedToAServerThatDoesNotAsk)
{
    TInetSettings settings = StartSimulator();
    ScopedWorkDir work;
    ASSERT_TRUE(m_sim->IssueClientCertificate("op.pem", "op.key", "Operator One"));
    TOperatorCertificate certificate(ReadFile("op.pem"), ReadFile("op.key"));
    EXPECT_EQ(Exchange(settings, GetReqRequest("1"), &certificate).code, 0);
    EXPECT_EQ(m_sim->Requests().at(0).clientCertificateSubject, "");
}

// --- proxy ----------------------------------------------------------------------------------

TEST_F(TransferTest, NamedProxyTunnelsTheExchange)
{
    TInetSettings settings = StartSimulator();
    TLoopbackProxy proxy;
    ASSERT_NE(proxy.Start(), 0);
    settings.accessType = INET_ACCESS_PROXY;
    settings.proxy = proxy.Address();
    ScopedEnv noProxy("no_proxy", "127.0.0.1,localhost");
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
    ASSERT_EQ(proxy.Requests().size(), 1u) << "no bypass list: loopback goes through the proxy";
    EXPECT_EQ(proxy.Requests()[0].target, "127.0.0.1:" + std::to_string(m_sim->Port()));
    EXPECT_EQ(m_sim->Requests().size(), 1u);
}

TEST_F(TransferTest, PerSchemeProxyListIsUnderstood)
{
    TInetSettings settings = StartSimulator();
    TLoopbackProxy proxy;
    ASSERT_NE(proxy.Start(), 0);
    settings.accessType = INET_ACCESS_PROXY;
    settings.proxy = "http=127.0.0.1:" + std::to_string(ClosedPort()) + " https=" + proxy.Address();
    EXPECT_EQ(Exchange(settings).code, 0);
    EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST_F(TransferTest, ProxyLoginFromTheSettings)
{
    TInetSettings settings = StartSimulator();
    TLoopbackProxy proxy("proxyuser", "proxypass");
    ASSERT_NE(proxy.Start(), 0);
    settings.accessType = INET_ACCESS_PROXY;
    settings.proxy = proxy.Address();
    settings.proxyUser = "proxyuser";
    settings.proxyPassword = "proxypass";
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
    EXPECT_TRUE(m_boxes.credentialAsks.empty());
    ASSERT_FALSE(proxy.Requests().empty());
    EXPECT_TRUE(proxy.Requests().back().tunnelled);
    EXPECT_EQ(proxy.Requests().back().loginUser, "proxyuser");
    EXPECT_THAT(m_host.All(), Not(HasSubstr("proxypass")));
}

TEST_F(TransferTest, Proxy407AsksForTheProxyLogin)
{
    TInetSettings settings = StartSimulator();
    TLoopbackProxy proxy("proxyuser", "proxypass");
    ASSERT_NE(proxy.Start(), 0);
    settings.accessType = INET_ACCESS_PROXY;
    settings.proxy = proxy.Address();
    m_boxes.credentials.push_back({true, "proxyuser", "proxypass"});
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
    ASSERT_EQ(m_boxes.credentialAsks.size(), 1u);
    EXPECT_EQ(m_boxes.credentialAsks[0].kind, TCredentialKind::Proxy);
    EXPECT_EQ(m_boxes.credentialAsks[0].target, proxy.Address());
    EXPECT_TRUE(proxy.Requests().back().tunnelled);
}

TEST_F(TransferTest, Proxy407CancelledGives135)
{
    TInetSettings settings = StartSimulator();
    TLoopbackProxy proxy("proxyuser", "proxypass");
    ASSERT_NE(proxy.Start(), 0);
    settings.accessType = INET_ACCESS_PROXY;
    settings.proxy = proxy.Address();
    Outcome result = Exchange(settings); // the script has no credentials: cancelled
    EXPECT_EQ(result.code, 135);
    EXPECT_TRUE(m_sim->Requests().empty());
}

TEST_F(TransferTest, PlainHttp407FromAProxyAsksToo)
{
    msssim::MssSimulatorOptions options;
    options.tls = false;
    TInetSettings settings = StartSimulator(options);
    m_sim->AddFault(Fault::Status(407));
    m_boxes.credentials.push_back({true, "proxyuser", "proxypass"});
    Outcome result = Exchange(settings);
    EXPECT_EQ(result.code, 0) << result.error;
    ASSERT_EQ(m_boxes.credentialAsks.size(), 1u);
    EXPECT_EQ(m_boxes.credentialAsks[0].kind, TCredentialKind::Proxy);
    EXPECT_EQ(m_sim->Requests().size(), 2u);
}

TEST_F(TransferTest, PreconfiguredAccessFollowsTheProxyEnvironment)
{
    TInetSettings settings = StartSimulator();
    TLoopbackProxy proxy;
    ASSERT_NE(proxy.Start(), 0);
    ScopedEnv https("https_proxy", ("http://" + proxy.Address()).c_str());
    ScopedEnv httpsUpper("HTTPS_PROXY", nullptr);
    ScopedEnv noProxy("no_proxy", nullptr);
    ScopedEnv noProxyUpper("NO_PROXY", nullptr);

    settings.accessType = INET_ACCESS_PRECONFIG;
    EXPECT_EQ(Exchange(settings).code, 0);
    EXPECT_EQ(proxy.Requests().size(), 1u);

    settings.accessType = INET_ACCESS_DIRECT;
    EXPECT_EQ(Exchange(settings).code, 0);
    EXPECT_EQ(proxy.Requests().size(), 1u) << "direct ignores the environment";
}

// --- dump files and logging -----------------------------------------------------------------

TEST_F(TransferTest, DumpFilesAreNumberedPerNameAndUrl)
{
    TInetSettings settings = StartSimulator();
    ScopedWorkDir work;
    fs::create_directory("log");
    EnableDebugLog();
    ASSERT_EQ(Exchange(settings, PutReqRequest(), nullptr, "PutReq").code, 0);
    ASSERT_EQ(Exchange(settings, PutReqRequest(), nullptr, "PutReq").code, 0);

    const std::string base =
        "PutReq_req_https___127.0.0.1_" + std::to_string(m_sim->Port()) + "_mss";
    const std::string answerBase =
        "PutReq_res_https___127.0.0.1_" + std::to_string(m_sim->Port()) + "_mss";
    EXPECT_TRUE(fs::exists("log/" + base + "_00000000.xml"));
    EXPECT_TRUE(fs::exists("log/" + base + "_00000001.xml"));
    EXPECT_TRUE(fs::exists("log/" + answerBase + "_00000000.xml"));
    EXPECT_TRUE(fs::exists("log/" + answerBase + "_00000001.xml"));
    EXPECT_EQ(std::distance(fs::directory_iterator("log"), fs::directory_iterator()), 4);
    EXPECT_EQ(ReadFile("log/" + base + "_00000000.xml"), Text(PutReqRequest()));

    // The one-time password never reaches a dump or the log.
    const std::string answer = ReadFile("log/" + answerBase + "_00000000.xml");
    EXPECT_THAT(answer, HasSubstr("<LoginPass>********</LoginPass>"));
    for (const msssim::RequestInfo& info : m_sim->KnownRequests()) {
        EXPECT_THAT(answer, Not(HasSubstr(info.loginPass)));
        EXPECT_THAT(m_host.All(), Not(HasSubstr(info.loginPass)));
    }
    EXPECT_TRUE(m_host.Logged("PutReq response"));
    EXPECT_TRUE(m_host.Logged("TInetTransfer::ReadAnswer() response: 0, length: "));
}

// The request dump holds the client's name, e-mail and phone: whatever the umask, only the
// owner reads the dump files, as the output files.
TEST_F(TransferTest, DumpFilesAreOwnerOnly)
{
    TInetSettings settings = StartSimulator();
    ScopedWorkDir work;
    fs::create_directory("log");
    EnableDebugLog();
    const mode_t oldMask = ::umask(022);
    const int code = Exchange(settings, PutReqRequest(), nullptr, "PutReq").code;
    ::umask(oldMask);
    ASSERT_EQ(code, 0);
    std::size_t dumps = 0;
    for (const auto& entry : fs::directory_iterator("log")) {
        ++dumps;
        EXPECT_EQ(entry.status().permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    }
    EXPECT_EQ(dumps, 2u);
}

TEST_F(TransferTest, DumpFileNamesNeedAUrl)
{
    ScopedWorkDir work;
    fs::create_directory("log");
    EnableDebugLog();
    const std::string url = "https://h/p";
    const std::vector<char> bytes{'a'};
    DumpMessage(url, "X", bytes);
    EXPECT_TRUE(fs::exists("log/X_https___h_p_00000000.xml"));
    DumpMessage("", "X", bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator("log"), fs::directory_iterator()), 1)
        << "no URL, no file";
}

TEST_F(TransferTest, NoDumpsWithoutDebugLoggingOrWithoutTheLogFolder)
{
    TInetSettings settings = StartSimulator();
    ScopedWorkDir work;
    fs::create_directory("log");
    ASSERT_EQ(Exchange(settings).code, 0); // logging on, debug off
    EXPECT_TRUE(fs::is_empty("log"));
    EXPECT_FALSE(m_host.Logged("ReadAnswer"));

    fs::remove("log");
    EnableDebugLog();
    ASSERT_EQ(Exchange(settings).code, 0);
    EXPECT_FALSE(fs::exists("log")) << "the folder is not created";
}

TEST_F(TransferTest, LoggingOffWritesNothing)
{
    TInetSettings settings = StartSimulator();
    TheLog().Configure(&m_host, WM_HOST_LOG, 0, 1);
    m_sim->AddFault(Fault::Status(500));
    EXPECT_EQ(Exchange(settings).code, 140);
    EXPECT_TRUE(m_host.lines.empty());
}

// --- files the configuration names, and huge answers --------------------------------------------

struct CaFileRow
{
    const char* name;
    /// Makes the CA file in `dir` and returns its path.
    std::function<std::string(const fs::path& dir)> make;
    const char* problem;
    int code;
    bool beforeConnecting; ///< refused before any connection (else when TLS is set up)
};

// A CA file that cannot be read as a CA file fails the exchange at once, naming the setting, and
// before any connection unless it takes reading it to tell; a FIFO, which would block a reader
// for good, above all.
TEST_F(TransferTest, CaFileThatIsNoReadableCaFileFailsAtOnceNamingTheSetting)
{
    TInetSettings settings = StartSimulator();
    const testsupport::TempDir dir("ca-file");
    const CaFileRow rows[] = {
        {"a FIFO",
         [](const fs::path& d) {
             const std::string path = (d / "fifo.pem").string();
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path;
         },
         "is not a regular file", 133, true},
        {"a folder",
         [](const fs::path& d) {
             fs::create_directory(d / "folder.pem");
             return (d / "folder.pem").string();
         },
         "is not a regular file", 133, true},
        {"missing", [](const fs::path& d) { return (d / "missing.pem").string(); },
         "does not exist", 133, true},
        {"larger than the limit",
         [](const fs::path& d) {
             const std::string path = (d / "huge.pem").string();
             std::ofstream(path).close();
             fs::resize_file(path, 4u * 1024u * 1024u + 1u);
             return path;
         },
         "is larger than 4 MiB", 133, true},
        {"no certificate in it",
         [](const fs::path& d) {
             const std::string path = (d / "text.pem").string();
             std::ofstream(path) << "not a certificate\n";
             return path;
         },
         "holds no certificate that can be read", 131, false},
    };
    for (const CaFileRow& row : rows) {
        SCOPED_TRACE(row.name);
        settings.caFile = row.make(dir.Path());
        const int connections = m_sim->ConnectionCount();
        const Outcome outcome = Exchange(settings);
        EXPECT_EQ(outcome.code, row.code);
        EXPECT_THAT(outcome.error, HasSubstr("CAFILE '" + settings.caFile + "' " + row.problem));
        if (row.beforeConnecting) {
            EXPECT_EQ(m_sim->ConnectionCount(), connections);
        }
        EXPECT_TRUE(m_sim->Requests().empty()) << "nothing was sent";
    }
}

// With debug logging, a message goes whole into its dump file and the log gets one line for it,
// however large it is (a hex dump of 15 MiB was about a million lines).
TEST_F(TransferTest, HugeAnswerWithDebugLoggingGoesToItsDumpFileNotToTheLog)
{
    TInetSettings settings = StartSimulator();
    ScopedWorkDir work;
    fs::create_directory("log");
    EnableDebugLog();
    const std::size_t size = 15u * 1024u * 1024u;
    m_sim->AddFault(Fault::Endless(size));
    const Outcome outcome = Exchange(settings);

    EXPECT_EQ(outcome.code, 0) << outcome.error;
    EXPECT_EQ(outcome.response.size(), size);
    const std::string dump =
        "log/GetReq_res_https___127.0.0.1_" + std::to_string(m_sim->Port()) + "_mss_00000000.xml";
    ASSERT_TRUE(fs::exists(dump));
    EXPECT_EQ(fs::file_size(dump), size);
    EXPECT_EQ(fs::status(dump).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_LT(m_host.lines.size(), 20u) << m_host.All().substr(0, 2000);
    EXPECT_TRUE(m_host.Logged("HttpsConnect() GetReq response: " + std::to_string(size) +
                              " bytes, dump " + dump));
    EXPECT_TRUE(m_host.Logged("HttpsConnect() GetReq request: "));
}

} // namespace
