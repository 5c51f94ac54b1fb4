// The connection check against the MSS simulator on loopback: a good configuration passes every
// step, each fault stops (or warns) at its own step and names the setting to change, and the
// server is only ever asked GetReq.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <openssl/pem.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "check/CheckTexts.h"
#include "check/TConnectionCheck.h"
#include "platform/OpenSslHandles.h"
#include "tests/plugin/transport/LoopbackProxy.h"
#include "tools/mss-simulator/MssSimulator.h"

using namespace quendel;
using namespace quendel::check;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

/// The simulator, an optional proxy, and the check's input pointing at them.
class CheckFixture
{
public:
    // Starts the simulator on loopback. ADD_FAILURE marks the test failed but lets construction go
    // on, so the test reports the simulator's own error.
    explicit CheckFixture(msssim::MssSimulatorOptions options = {})
        : sim(std::make_unique<msssim::MssSimulator>(std::move(options)))
    {
        if (sim->Start() == 0)
            ADD_FAILURE() << sim->LastError();
        // The check's input is filled directly, as if the configuration had been read: the host
        // file marked Read and corvane_base.cfg marked Missing. No configuration file is written
        // to the folder.
        input.configPath = dir.string() + "/rahost.cfg";
        input.hostFile = {input.configPath, ProfileFileState::Read, 100};
        input.sharedFile = {dir.string() + "/corvane_base.cfg", ProfileFileState::Missing, 0};
        input.language = CHECK_LANG_ENGLISH;
        // By default the input is a working direct connection to the simulator with its CA file,
        // so each test breaks just one field or one server option.
        input.inet.url = sim->Url();
        input.inet.caFile = sim->CaCertificateFile();
        input.inet.accessType = INET_ACCESS_DIRECT;
        input.inet.timeout = 20;
    }

    // Each call builds a new check from the current input, so changes made to `input` after
    // construction take effect.
    TCheckReport Run() { return TConnectionCheck(input).Run(); }

    /// Issues a client certificate from the simulator's CA into the fixture's folder.
    void UseClientCertificate(const msssim::MssSimulator& issuer)
    {
        input.certificateFile = dir.string() + "/operator.pem";
        input.keyFile = dir.string() + "/operator.key";
        std::string error;
        ASSERT_TRUE(issuer.IssueClientCertificate(input.certificateFile, input.keyFile,
                                                  "Check Operator", &error))
            << error;
    }

    void UseProxy(TLoopbackProxy& p, const std::string& user = {}, const std::string& password = {})
    {
        // The proxy must outlive Run(), because the input only keeps its address.
        ASSERT_NE(p.Start(), 0);
        input.inet.accessType = INET_ACCESS_PROXY;
        input.inet.proxy = p.Address();
        input.inet.proxyUser = user;
        input.inet.proxyPassword = password;
    }

    // A folder of its own under /tmp for each fixture, removed with everything in it when the
    // fixture goes.
    struct TempDir
    {
        TempDir()
        {
            char pattern[] = "/tmp/check-test-XXXXXX";
            path = ::mkdtemp(pattern);
        }
        ~TempDir() { std::filesystem::remove_all(path); }
        std::string string() const { return path; }
        std::string path;
    };

    // Declared before the simulator, so it is destroyed after it: the folder with the issued
    // certificate files is removed only once the simulator is gone.
    TempDir dir;
    std::unique_ptr<msssim::MssSimulator> sim;
    TCheckInput input;
};

/// The first step that is neither OK nor skipped; null when there is none.
const TCheckStep* FirstFinding(const TCheckReport& report)
{
    // Warnings count as findings too; the steps come in report order, so the earliest one is
    // returned.
    for (const TCheckStep& step : report.Steps()) {
        if (step.status == TCheckStatus::Failed || step.status == TCheckStatus::Warning)
            return &step;
    }
    return nullptr;
}

/// Every request the server saw was a GetReq, and it knows of no request afterwards.
void ExpectNothingWritten(const msssim::MssSimulator& sim)
{
    // A request with an empty command is also accepted; any other command than GetReq fails the
    // test.
    for (const msssim::ReceivedRequest& request : sim.Requests())
        EXPECT_THAT(request.command, ::testing::AnyOf("GetReq", "")) << request.http.body;
    // After the check the server must hold no request, so the check created nothing on it.
    EXPECT_TRUE(sim.KnownRequests().empty());
}

} // namespace

TEST(ConnectionCheck, GoodConfigurationPassesEveryStep)
{
    // By address, and by a name that resolves on this machine (to ::1 as well, where the
    // simulator does not listen: the next address is tried, as libcurl does).
    for (const std::string host : {"", "localhost"}) {
        CheckFixture f;
        // An empty host gives the simulator's URL by address; "localhost" tests name resolution.
        f.input.inet.url = f.sim->Url(host);
        const TCheckReport report = f.Run();
        ASSERT_EQ(report.Steps().size(), 9u) << report.Text();
        for (const TCheckStep& step : report.Steps()) {
            const TCheckStatus expected =
                step.id == TCheckStepId::Proxy ? TCheckStatus::Skipped : TCheckStatus::Ok;
            EXPECT_EQ(step.status, expected) << StepKey(step.id) << "\n" << report.Text();
        }
        EXPECT_EQ(report.ExitCode(), CHECK_EXIT_OK);
        // The application step shows the server's own error for the request that cannot exist.
        EXPECT_THAT(report.Find(TCheckStepId::Application)->cause, HasSubstr("110"));
        EXPECT_THAT(report.Find(TCheckStepId::Tls)->cause, HasSubstr("TLSv1."));
        EXPECT_THAT(report.Find(TCheckStepId::Resolve)->cause, HasSubstr("127.0.0.1"));
        // The check sends exactly one request, a GetReq for the fixed CHECK_REQUEST_ID that the
        // server cannot know.
        ASSERT_EQ(f.sim->Requests().size(), 1u);
        EXPECT_THAT(f.sim->Requests().front().http.body,
                    HasSubstr("<ReqId>" + std::string(CHECK_REQUEST_ID) + "</ReqId>"));
        ExpectNothingWritten(*f.sim);
    }
}

// Each fault: how the server or the configuration is made wrong, the step that must report it,
// with which status, and a setting it must name.
struct FaultCase
{
    const char* name;
    // Either callback may be null. `server` changes the options before the simulator starts, and
    // `configure` changes the fixture after it is built.
    std::function<void(msssim::MssSimulatorOptions&)> server;
    std::function<void(CheckFixture&)> configure;
    TCheckStepId step;
    TCheckStatus status;
    std::string setting;
};

class ConnectionCheckFault : public ::testing::TestWithParam<FaultCase>
{
};

TEST_P(ConnectionCheckFault, StopsAtItsStepAndNamesTheSetting)
{
    // Builds the faulty server and configuration, then checks four things about the first finding:
    // its step, its status, a setting that contains the expected text, and the exit code. A
    // warning alone still exits with CHECK_EXIT_OK.
    const FaultCase& c = GetParam();
    msssim::MssSimulatorOptions options;
    if (c.server)
        c.server(options);
    CheckFixture f(options);
    if (c.configure)
        c.configure(f);
    const TCheckReport report = f.Run();
    ASSERT_EQ(report.Steps().size(), 9u) << report.Text();
    const TCheckStep* finding = FirstFinding(report);
    ASSERT_NE(finding, nullptr) << report.Text();
    EXPECT_EQ(StepKey(finding->id), std::string(StepKey(c.step))) << report.Text();
    EXPECT_EQ(finding->status, c.status) << report.Text();
    EXPECT_THAT(finding->settings, Contains(HasSubstr(c.setting))) << report.Text();
    EXPECT_EQ(report.ExitCode(), c.status == TCheckStatus::Failed ? CHECK_EXIT_FAILED
                                                                  : CHECK_EXIT_OK)
        << report.Text();
    ExpectNothingWritten(*f.sim);
}

namespace {

// The URL setting as the report names it, used by every fault that the URL itself must fix.
const char* const kUrl = "PLUGINS/RAPLUGIN_KAVISTO_MSS_URL";

std::vector<FaultCase> FaultCases()
{
    using O = msssim::MssSimulatorOptions;
    return {
        {"EmptyUrl", nullptr, [](CheckFixture& f) { f.input.inet.url.clear(); },
         TCheckStepId::Configuration, TCheckStatus::Failed, kUrl},
        {"UnusableCaFile", nullptr,
         [](CheckFixture& f) { f.input.inet.caFile = f.dir.string() + "/missing.pem"; },
         TCheckStepId::Configuration, TCheckStatus::Failed, "HTTP/CAFILE"},
        {"NothingListens", nullptr,
         [](CheckFixture& f) {
             f.sim->Stop(); // the port is free again: the connection is refused
         },
         TCheckStepId::Tcp, TCheckStatus::Failed, kUrl},
        {"UnknownAuthority", nullptr, [](CheckFixture& f) { f.input.inet.caFile.clear(); },
         TCheckStepId::Tls, TCheckStatus::Failed, "HTTP/CAFILE"},
        {"CertificateForAnotherName",
         [](O& o) { o.certificateProfile = msssim::CertificateProfile::WrongName; }, nullptr,
         TCheckStepId::Tls, TCheckStatus::Failed, kUrl},
        {"ExpiredCertificate", [](O& o) { o.certificateProfile = msssim::CertificateProfile::Expired; },
         nullptr, TCheckStepId::Tls, TCheckStatus::Failed, "clock"},
        {"CertificateExpiresSoon",
         [](O& o) { o.certificateProfile = msssim::CertificateProfile::ExpiresSoon; }, nullptr,
         TCheckStepId::Tls, TCheckStatus::Warning, "server certificate"},
        {"IgnoredCertificateErrors",
         [](O& o) { o.certificateProfile = msssim::CertificateProfile::WrongName; },
         [](CheckFixture& f) { f.input.inet.strictSecurity = 0; }, TCheckStepId::Tls,
         TCheckStatus::Warning, "OPT_IGNORE_INETSECURITY_ERRS"},
        {"ClientCertificateDemanded", [](O& o) { o.requireClientCertificate = true; }, nullptr,
         TCheckStepId::ClientCertificate, TCheckStatus::Failed, "--cert"},
        {"ClientCertificateOfAnotherAuthority",
         [](O& o) {
             o.requireClientCertificate = true;
             o.verifyClientCertificate = true;
         },
         [](CheckFixture& f) {
             // Only the other simulator's CA is needed, to issue a certificate this server does
             // not trust; the files it writes stay in the fixture's folder.
             msssim::MssSimulator other;
             ASSERT_NE(other.Start(), 0);
             f.UseClientCertificate(other);
         },
         TCheckStepId::ClientCertificate, TCheckStatus::Failed, "--cert"},
        {"PasswordDemanded", [](O& o) { o.loginUser = "ra"; o.loginPassword = "secret"; }, nullptr,
         TCheckStepId::Http, TCheckStatus::Failed, "HTTP/SERVERUSER"},
        {"WrongPassword", [](O& o) { o.loginUser = "ra"; o.loginPassword = "secret"; },
         [](CheckFixture& f) {
             f.input.inet.serverUser = "ra";
             f.input.inet.serverPassword = "wrong";
         },
         TCheckStepId::Http, TCheckStatus::Failed, "HTTP/SERVERPASSWORD"},
        {"WrongPath", nullptr,
         [](CheckFixture& f) { f.input.inet.url = f.sim->Url().substr(0, f.sim->Url().rfind('/')) + "/other"; },
         TCheckStepId::Http, TCheckStatus::Failed, kUrl},
        {"ServerClockOff", [](O& o) { o.clockOffset = std::chrono::hours(2); }, nullptr,
         TCheckStepId::Clock, TCheckStatus::Warning, "clock"},
    };
}

} // namespace

// Each case's name becomes its test name, so the names must be unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Faults, ConnectionCheckFault, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionCheck, PlainWebPageFailsAtTheApplicationStep)
{
    msssim::MssSimulatorOptions options;
    // The simulator answers with an ordinary web page. Every step up to HTTP passes, and only the
    // application step can tell it is not the MSS.
    options.plainPage = true;
    CheckFixture f(options);
    const TCheckReport report = f.Run();
    EXPECT_EQ(report.Find(TCheckStepId::Application)->status, TCheckStatus::Failed)
        << report.Text();
    for (const TCheckStep& step : report.Steps()) {
        if (step.id == TCheckStepId::Application)
            continue;
        EXPECT_NE(step.status, TCheckStatus::Failed) << StepKey(step.id) << "\n" << report.Text();
    }
    EXPECT_EQ(report.ExitCode(), CHECK_EXIT_FAILED);
}

// A CA file that cannot be used is found without waiting on it (a FIFO with no writer would block
// a reader for good), and every step it fails names CAFILE, not the URL.
TEST(ConnectionCheck, UnusableCaFileIsNamedAtEveryStepItFails)
{
    // Three CA paths that exist or not but cannot be read as a file: a FIFO, a folder, and nothing
    // at all.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> kinds = {
        {"fifo.pem", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"folder.pem", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"missing.pem", [](const std::string&) {}},
    };
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        CheckFixture f;
        f.input.inet.caFile = f.dir.string() + "/" + name;
        // The path is set first and the object made at it afterwards, before the check runs.
        make(f.input.inet.caFile);
        const TCheckReport report = f.Run();
        EXPECT_EQ(report.Find(TCheckStepId::Configuration)->status, TCheckStatus::Failed)
            << report.Text();
        // Only failed steps are inspected: each one must blame CAFILE and not send the operator to
        // the URL.
        for (const TCheckStep& step : report.Steps()) {
            if (step.status != TCheckStatus::Failed)
                continue;
            EXPECT_THAT(step.settings, Contains(std::string("HTTP/CAFILE")))
                << StepKey(step.id) << "\n" << report.Text();
            EXPECT_THAT(step.settings, ::testing::Not(Contains(std::string(kUrl))))
                << StepKey(step.id) << "\n" << report.Text();
        }
        EXPECT_EQ(report.ExitCode(), CHECK_EXIT_FAILED);
        ExpectNothingWritten(*f.sim);
    }
}

TEST(ConnectionCheck, IgnoredCertificateErrorsStillCheckTheRest)
{
    msssim::MssSimulatorOptions options;
    // TLS errors are tolerated by strictSecurity 0, and the check still runs the later steps
    // against the server.
    options.certificateProfile = msssim::CertificateProfile::WrongName;
    CheckFixture f(options);
    f.input.inet.strictSecurity = 0;
    const TCheckReport report = f.Run();
    EXPECT_EQ(report.Find(TCheckStepId::Application)->status, TCheckStatus::Ok) << report.Text();
    EXPECT_EQ(report.ExitCode(), CHECK_EXIT_OK);
}

TEST(ConnectionCheck, AcceptedClientCertificateAndLogin)
{
    msssim::MssSimulatorOptions options;
    // The server demands and verifies a client certificate and a login; the fixture supplies both
    // correctly.
    options.requireClientCertificate = true;
    options.verifyClientCertificate = true;
    options.loginUser = "ra";
    options.loginPassword = "secret";
    CheckFixture f(options);
    f.UseClientCertificate(*f.sim);
    f.input.inet.serverUser = "ra";
    f.input.inet.serverPassword = "secret";
    const TCheckReport report = f.Run();
    EXPECT_EQ(FirstFinding(report), nullptr) << report.Text();
    // The certificate's subject appears in the report, and the simulator saw the same subject and
    // login user on the last request.
    EXPECT_THAT(report.Find(TCheckStepId::ClientCertificate)->cause, HasSubstr("Check Operator"));
    EXPECT_THAT(f.sim->Requests().back().clientCertificateSubject, HasSubstr("Check Operator"));
    EXPECT_EQ(f.sim->Requests().back().loginUser, "ra");
}

TEST(ConnectionCheck, UnusableClientCertificateFailsWithItsCause)
{
    // The key of another certificate; the right key under a passphrase (which must not be asked
    // for on a terminal): both fail at the client certificate, with the cause.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"another", "does not belong"}, {"encrypted", "cannot be loaded"}};
    for (const auto& [kind, cause] : cases) {
        CheckFixture f;
        f.UseClientCertificate(*f.sim);
        const std::string key = f.dir.string() + "/other.key";
        if (kind == "another") {
            // Another certificate is issued only to get its key, which is then paired with
            // operator.pem.
            ASSERT_TRUE(f.sim->IssueClientCertificate(f.dir.string() + "/other.pem", key, "Other"));
        } else {
            // The right key is rewritten with AES-256-CBC. With no callback, OpenSSL takes the
            // last argument as the passphrase, so the file is protected and loading it would need
            // that passphrase.
            BioPtr in(BIO_new_file(f.input.keyFile.c_str(), "r"));
            EvpPkeyPtr plain(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
            BioPtr out(BIO_new_file(key.c_str(), "w"));
            char passphrase[] = "passphrase";
            ASSERT_EQ(PEM_write_bio_PrivateKey(out.get(), plain.get(), EVP_aes_256_cbc(),
                                               nullptr, 0, nullptr, passphrase),
                      1);
        }
        // In both cases the key file is other.key while the certificate stays operator.pem.
        f.input.keyFile = key;
        const TCheckReport report = f.Run();
        const TCheckStep* finding = FirstFinding(report);
        ASSERT_NE(finding, nullptr) << report.Text();
        EXPECT_EQ(finding->id, TCheckStepId::ClientCertificate) << report.Text();
        EXPECT_THAT(finding->cause, HasSubstr(cause)) << kind;
    }
}

// The proxy: none demanded, a demanded login missing or wrong, a proxy that is not there.
struct ProxyCase
{
    const char* name;
    // The login the proxy demands (empty: none), with password "pw"; `user` and `password` are
    // what the input sends.
    std::string demandUser;
    std::string user;
    std::string password;
    // The proxy is stopped after its address is set, so the input points at a port where nothing
    // listens.
    bool stopped;
    TCheckStatus proxyStatus;
    std::string setting;
};

class ConnectionCheckProxy : public ::testing::TestWithParam<ProxyCase>
{
};

TEST_P(ConnectionCheckProxy, ReportsTheTunnel)
{
    const ProxyCase& c = GetParam();
    CheckFixture f;
    // The proxy always expects "pw", so LoginRefused fails by sending "bad".
    TLoopbackProxy proxy(c.demandUser, "pw");
    f.UseProxy(proxy, c.user, c.password);
    if (c.stopped)
        proxy.Stop();
    const TCheckReport report = f.Run();
    ASSERT_EQ(report.Steps().size(), 9u) << report.Text();
    const TCheckStep* step = report.Find(TCheckStepId::Proxy);
    ASSERT_NE(step, nullptr) << report.Text();
    EXPECT_EQ(step->status, c.proxyStatus) << report.Text();
    // When the proxy step passes, the whole check must pass, and the proxy must have carried at
    // least one request.
    if (c.proxyStatus == TCheckStatus::Ok) {
        EXPECT_EQ(FirstFinding(report), nullptr) << report.Text();
        EXPECT_FALSE(proxy.Requests().empty());
    } else {
        // On a proxy fault the proxy step itself is the first finding, so no earlier step blames
        // another setting.
        EXPECT_EQ(FirstFinding(report), step) << report.Text();
        EXPECT_THAT(step->settings, Contains(c.setting)) << report.Text();
    }
    ExpectNothingWritten(*f.sim);
}

// Open: no login demanded or sent. LoginMissing: a login demanded and none sent. NotThere: no
// proxy listening at the address.
INSTANTIATE_TEST_SUITE_P(
    Proxy, ConnectionCheckProxy,
    ::testing::Values(ProxyCase{"Open", "", "", "", false, TCheckStatus::Ok, ""},
                      ProxyCase{"LoginAccepted", "office", "office", "pw", false, TCheckStatus::Ok, ""},
                      ProxyCase{"LoginMissing", "office", "", "", false, TCheckStatus::Failed,
                                "HTTP/PROXYUSER"},
                      ProxyCase{"LoginRefused", "office", "office", "bad", false,
                                TCheckStatus::Failed, "HTTP/PROXYPASSWORD"},
                      ProxyCase{"NotThere", "", "", "", true, TCheckStatus::Failed, "HTTP/PROXY"}),
    [](const auto& info) { return std::string(info.param.name); });
