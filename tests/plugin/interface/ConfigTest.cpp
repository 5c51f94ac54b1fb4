// The two-file configuration rule, the generator settings and the plug-in options, the generator
// descriptors and base operations, and the parameter text.
#include "TestPaths.h"
#include "tests/plugin/common/RecordingHost.h"

#include "plugin/common/Catalogue.h"
#include "plugin/common/Log.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/interface/PluginConfig.h"
#include "plugin/interface/TRAPlugin.h"
#include "plugin/interface/TReqGenActivation.h"
#include "plugin/interface/TReqGenDummy.h"
#include "plugin/interface/TReqGenReactivation.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace quendel;

namespace fs = std::filesystem;

namespace {

// A fresh directory holding the host's file and, when written, the shared file.
class ConfigFiles : public ::testing::Test
{
protected:
    // Each test gets a fresh directory with the host file's path and, beside it, the fixed shared
    // name corvane_base.cfg. The plug-in language is process-wide state, so it is saved here and
    // put back in TearDown; otherwise a test that changes it would affect the tests that follow.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.Valid());
        m_dir = m_temp.Path();
        hostPath = (m_dir / "host.cfg").string();
        sharedPath = (m_dir / "corvane_base.cfg").string();
        m_language = PluginLanguage();
    }
    void TearDown() override
    {
        // Some tests point TheLog() at a TRecordingHost that lives only inside the test body, so
        // the log is torn down after each test.
        SetPluginLanguage(m_language);
        DeleteLog();
    }
    // The file is written in binary mode so that "\r" and "\r\n" line endings reach the reader
    // exactly as given.
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    const fs::path& Dir() const { return m_dir; }

    std::string hostPath;
    std::string sharedPath;

private:
    testsupport::TempDir m_temp{"spine-config"};
    fs::path m_dir;
    int m_language = 0;
};

// Only '/' counts as a separator. A bare name, a file directly under "/", an empty path and a
// backslash path all give an empty shared path, and the reader then reads the host file alone.
TEST(SharedConfigPathTest, DirectoryOfTheHostFilePlusTheSharedName)
{
    struct Row
    {
        const char* host;
        const char* shared;
    };
    for (const Row& row : {Row{"/app/host.cfg", "/app/corvane_base.cfg"},
                           Row{"/a/b/c/x.ini", "/a/b/c/corvane_base.cfg"},
                           Row{"rel/host.cfg", "rel/corvane_base.cfg"}, Row{"host.cfg", ""},
                           Row{"/host.cfg", ""}, Row{"", ""}, Row{"C:\\app\\host.cfg", ""}})
        EXPECT_EQ(SharedConfigPath(row.host), row.shared) << row.host;
}

TEST(ReadConfigFilesTest, HostFileThenSharedFileWhoseResultCounts)
{
    std::vector<std::string> read;
    // The reader succeeds for the first path it receives and returns the chosen result for the
    // later ones. When both files are read, the shared file's result (7) becomes ReadConfigFiles'
    // result. When only the host file is read, as for "host.cfg", that file's 1 is returned.
    auto reader = [&read](int result) {
        return [&read, result](const std::string& path) {
            read.push_back(path);
            return read.size() == 1 ? 1 : result;
        };
    };
    EXPECT_EQ(ReadConfigFiles("/app/host.cfg", reader(7)), 7);
    EXPECT_EQ(read, (std::vector<std::string>{"/app/host.cfg", "/app/corvane_base.cfg"}));

    read.clear();
    EXPECT_EQ(ReadConfigFiles("host.cfg", reader(7)), 1);
    EXPECT_EQ(read, (std::vector<std::string>{"host.cfg"}));

    read.clear();
    EXPECT_EQ(ReadConfigFiles(nullptr, reader(1)), 0);
    EXPECT_EQ(ReadConfigFiles("", reader(1)), 0);
    EXPECT_TRUE(read.empty());

    // A failing first read ends the rule.
    int calls = 0;
    EXPECT_EQ(ReadConfigFiles("/app/host.cfg",
                              [&calls](const std::string&) {
                                  ++calls;
                                  return 0;
                              }),
              0);
    EXPECT_EQ(calls, 1);
}

using GeneratorSettingsTest = ConfigFiles;

TEST_F(GeneratorSettingsTest, DefaultsOfAFreshGenerator)
{
    // The defaults are a 180-second timeout, strict certificate checking, the preconfigured access
    // type, a communication period of 20 and the program name "ostrel"; every string setting
    // starts empty.
    TReqGenActivation g(1, 4);
    const TInetSettings& s = g.InetSettings();
    EXPECT_EQ(s.timeout, 180);
    EXPECT_EQ(s.userAgent, "Mozilla/4.0 (compatible; )");
    EXPECT_EQ(s.strictSecurity, 1);
    EXPECT_EQ(s.accessType, INET_ACCESS_PRECONFIG);
    EXPECT_TRUE(s.url.empty() && s.proxy.empty() && s.serverUser.empty() && s.caFile.empty());
    EXPECT_EQ(g.CommPeriod(), 20);
    EXPECT_EQ(g.DemoMode(), 0);
    EXPECT_EQ(g.GetProgramName(), "ostrel");
    EXPECT_TRUE(g.SystemName().empty() && g.MssCertType().empty() && g.RaCertType().empty());
}

TEST_F(GeneratorSettingsTest, EveryKeyIsRead)
{
    // In the shared file: it is read last, so its two option keys are the ones that count.
    Write(hostPath, "");
    // The host file is empty, so every value here comes from the shared file. OPT_USEIEPARAMS=0
    // together with a PROXY key gives the proxy access type, and OPT_IGNORE_INETSECURITY_ERRS=1
    // turns strict checking off.
    Write(sharedPath, "[OPTIONS]\nOPT_USEIEPARAMS=0\nOPT_IGNORE_INETSECURITY_ERRS=1\n"
                      "[HTTP]\nPROXY=proxy.local:3128\nPROXYUSER=pu\nPROXYPASSWORD=pp\n"
                      "SERVERUSER=su\nSERVERPASSWORD=sp\nTIMEOUT=45\nCAFILE=/etc/ca.pem\n"
                      "[PLUGINS]\nRAPLUGIN_KAVISTO_MSS_URL=https://mss.example/ra\n"
                      "RAPLUGIN_KAVISTO_PAYPARENT=PP1\nRAPLUGIN_KAVISTO_CERTTYPE=CT\n"
                      "RAPLUGIN_KAVISTO_RACERTTYPE=RCT\nRAPLUGIN_KAVISTO_COMMPERIOD=5\n"
                      "RAPLUGIN_KAVISTO_DEMOMODE=1\nRAPLUGIN_KAVISTO_NUBRIX=form-x\n"
                      "RAPLUGIN_KAVISTO_SYSTEM=SYS\n");
    TReqGenActivation g(1, 4);
    ASSERT_EQ(g.ReadSettings(hostPath.c_str()), 1);
    const TInetSettings& s = g.InetSettings();
    EXPECT_EQ(s.proxy, "proxy.local:3128");
    EXPECT_EQ(s.proxyUser, "pu");
    EXPECT_EQ(s.proxyPassword, "pp");
    EXPECT_EQ(s.accessType, INET_ACCESS_PROXY);
    EXPECT_EQ(s.serverUser, "su");
    EXPECT_EQ(s.serverPassword, "sp");
    EXPECT_EQ(s.timeout, 45);
    EXPECT_EQ(s.url, "https://mss.example/ra");
    EXPECT_EQ(s.caFile, "/etc/ca.pem");
    EXPECT_EQ(s.strictSecurity, 0);
    EXPECT_EQ(g.PayParent(), "PP1");
    EXPECT_EQ(g.MssCertType(), "CT");
    EXPECT_EQ(g.RaCertType(), "RCT");
    EXPECT_EQ(g.CommPeriod(), 5);
    EXPECT_EQ(g.DemoMode(), 1);
    EXPECT_EQ(g.GetProgramName(), "form-x");
    EXPECT_EQ(g.SystemName(), "SYS");

    // The reactivation generator reads the shared keys only.
    TReqGenReactivation r(1, 4);
    ASSERT_EQ(r.ReadSettings(hostPath.c_str()), 1);
    EXPECT_EQ(r.InetSettings().url, "https://mss.example/ra");
    EXPECT_EQ(r.RaCertType(), "RCT");
    EXPECT_EQ(r.GetProgramName(), "");
}

TEST_F(GeneratorSettingsTest, SharedFileOverridesButNeverClears)
{
    // The shared file is read second. A non-empty value there replaces the host's value, while an
    // empty or absent key leaves the host's value in place. The second half reuses the same
    // generator: a read only assigns the keys it finds, so SystemName keeps "SHARED" after the
    // shared file is gone.
    Write(hostPath, "[PLUGINS]\nRAPLUGIN_KAVISTO_CERTTYPE=HOSTTYPE\nRAPLUGIN_KAVISTO_SYSTEM=HS\n"
                    "RAPLUGIN_KAVISTO_MSS_URL=https://host/\n[HTTP]\nTIMEOUT=30\n");
    Write(sharedPath, "[PLUGINS]\nRAPLUGIN_KAVISTO_CERTTYPE=\nRAPLUGIN_KAVISTO_SYSTEM=SHARED\n"
                      "[HTTP]\nTIMEOUT=60\n");
    TReqGenActivation g(1, 4);
    ASSERT_EQ(g.ReadSettings(hostPath.c_str()), 1);
    EXPECT_EQ(g.MssCertType(), "HOSTTYPE"); // present but empty in the shared file
    EXPECT_EQ(g.SystemName(), "SHARED");
    EXPECT_EQ(g.InetSettings().url, "https://host/"); // absent from the shared file
    EXPECT_EQ(g.InetSettings().timeout, 60);

    // Values accumulate over reads: a key removed from both files keeps its last value.
    Write(hostPath, "[HTTP]\nTIMEOUT=31\n");
    fs::remove(sharedPath);
    ASSERT_EQ(g.ReadSettings(hostPath.c_str()), 1);
    EXPECT_EQ(g.SystemName(), "SHARED");
    EXPECT_EQ(g.InetSettings().timeout, 31);
}

TEST_F(GeneratorSettingsTest, AccessTypeFollowsTheProxyKeys)
{
    struct Row
    {
        const char* file;
        int access;
        const char* proxy;
    };
    // Only OPT_USEIEPARAMS=0 leaves the preconfigured type. With it, a PROXY value gives the proxy
    // type and keeps the value, while no PROXY gives direct. Without it, or with 1, PROXY is not
    // kept.
    const Row rows[] = {
        {"[OPTIONS]\nOPT_USEIEPARAMS=0\n", INET_ACCESS_DIRECT, ""},
        {"[OPTIONS]\nOPT_USEIEPARAMS=0\n[HTTP]\nPROXY=p:8080\n", INET_ACCESS_PROXY, "p:8080"},
        {"[OPTIONS]\nOPT_USEIEPARAMS=1\n[HTTP]\nPROXY=p:8080\n", INET_ACCESS_PRECONFIG, ""},
        {"[HTTP]\nPROXY=p:8080\n", INET_ACCESS_PRECONFIG, ""},
    };
    for (const Row& row : rows) {
        Write(hostPath, row.file);
        TReqGenMss g(GeneratorDescriptor{});
        ASSERT_EQ(g.ReadSettings(hostPath.c_str()), 1);
        EXPECT_EQ(g.InetSettings().accessType, row.access) << row.file;
        EXPECT_EQ(g.InetSettings().proxy, row.proxy) << row.file;
    }

    // Once direct or proxy, a later read with the system settings keeps it.
    TReqGenMss g(GeneratorDescriptor{});
    Write(hostPath, "[OPTIONS]\nOPT_USEIEPARAMS=0\n");
    g.ReadSettings(hostPath.c_str());
    Write(hostPath, "[OPTIONS]\nOPT_USEIEPARAMS=1\n");
    g.ReadSettings(hostPath.c_str());
    EXPECT_EQ(g.InetSettings().accessType, INET_ACCESS_DIRECT);
}

TEST_F(GeneratorSettingsTest, SecurityFlagIsAskedAnewFromEveryFile)
{
    // Every read asks OPT_IGNORE_INETSECURITY_ERRS with 0, so a shared file without the key (or
    // no shared file at all) brings strict checking back.
    struct Row
    {
        const char* host;
        const char* shared; // null: no shared file
        int strict;
    };
    // The third row is the only one that relaxes checking, because the shared file, read last,
    // holds the key with 1.
    const Row rows[] = {
        {"[OPTIONS]\nOPT_IGNORE_INETSECURITY_ERRS=1\n", nullptr, 1},
        {"[OPTIONS]\nOPT_IGNORE_INETSECURITY_ERRS=1\n", "[GENERAL]\nX=1\n", 1},
        {"", "[OPTIONS]\nOPT_IGNORE_INETSECURITY_ERRS=1\n", 0},
        {"[OPTIONS]\nOPT_IGNORE_INETSECURITY_ERRS=1\n",
         "[OPTIONS]\nOPT_IGNORE_INETSECURITY_ERRS=0\n", 1},
    };
    for (const Row& row : rows) {
        Write(hostPath, row.host);
        fs::remove(sharedPath);
        if (row.shared)
            Write(sharedPath, row.shared);
        TReqGenMss g(GeneratorDescriptor{});
        g.ReadSettings(hostPath.c_str());
        EXPECT_EQ(g.InetSettings().strictSecurity, row.strict)
            << row.host << " / " << (row.shared ? row.shared : "-");
    }
}

TEST_F(GeneratorSettingsTest, OddValues)
{
    const std::string longUrl = "https://" + std::string(300, 'u');
    Write(hostPath, "[HTTP]\nTIMEOUT=abc\n[PLUGINS]\nRAPLUGIN_KAVISTO_MSS_URL=" + longUrl +
                        "\nRAPLUGIN_KAVISTO_COMMPERIOD=0\n");
    TReqGenMss g(GeneratorDescriptor{});
    ASSERT_EQ(g.ReadSettings(hostPath.c_str()), 1);
    EXPECT_EQ(g.InetSettings().url, longUrl.substr(0, 259)); // cut by the 260-byte buffer
    EXPECT_EQ(g.InetSettings().timeout, 0);                  // no digits read as 0
    EXPECT_EQ(g.CommPeriod(), 0); // kept as configured; the dialog applies its own default
}

TEST_F(GeneratorSettingsTest, MissingFilesAreNotErrorsButAMissingPathIs)
{
    // A path that does not exist still returns 1 and leaves the defaults in place; only a null or
    // empty path is refused, by both ReadSettings and ReadConfig.
    TReqGenActivation g(1, 4);
    const std::string missing = (Dir() / "nothing-here.cfg").string();
    EXPECT_EQ(g.ReadSettings(missing.c_str()), 1);
    EXPECT_EQ(g.InetSettings().timeout, 180);
    EXPECT_EQ(g.ReadSettings(nullptr), 0);
    EXPECT_EQ(g.ReadSettings(""), 0);
    EXPECT_EQ(g.ReadConfig(nullptr), 0);
}

TEST_F(GeneratorSettingsTest, PathWithoutDirectoryReadsOnlyTheHostFile)
{
    Write(hostPath, "[HTTP]\nTIMEOUT=11\n");
    Write(sharedPath, "[HTTP]\nTIMEOUT=22\n");
    // The working directory is changed so that "host.cfg" resolves to the fixture's file, and it
    // is restored right after the call. Since the bare name has no directory, SharedConfigPath
    // yields nothing, and the corvane_base.cfg in that same directory (TIMEOUT=22) is never read.
    const fs::path previous = fs::current_path();
    fs::current_path(Dir());
    TReqGenMss g(GeneratorDescriptor{});
    const int result = g.ReadSettings("host.cfg");
    fs::current_path(previous);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g.InetSettings().timeout, 11);
}

// A shared file that is not a regular file of at most 1 MiB reads as a missing one: the host
// file's values stay, and the log says once per read which file was ignored and why.
TEST_F(GeneratorSettingsTest, SharedFileThatIsNoRegularFileReadsAsMissing)
{
    TRecordingHost host;
    // The log goes to the recording host, so the "ignored" messages can be compared line by line.
    TheLog().Configure(&host, WM_HOST_LOG, 1, 0);
    Write(hostPath, "[HTTP]\nTIMEOUT=11\n[PLUGINS]\nRAPLUGIN_KAVISTO_SYSTEM=CRM\n");
    // Everything after the ';' is one long comment line, so the file is still a valid profile that
    // would set TIMEOUT=99 and SYSTEM=BIG if read; its size passes 1 MiB only because of the
    // padding.
    const std::string big =
        "[HTTP]\nTIMEOUT=99\n[PLUGINS]\nRAPLUGIN_KAVISTO_SYSTEM=BIG\n;" + std::string(1 << 20, 'x');
    struct Row
    {
        const char* kind;
        std::function<void()> make;
        const char* reason;
    };
    // The symlink row reaches /dev/null, a device, through a link, so the check must look at the
    // file the link points to.
    const Row rows[] = {
        {"directory", [&] { fs::create_directory(sharedPath); }, "not a regular file"},
        {"device", [&] { fs::create_symlink("/dev/null", sharedPath); }, "not a regular file"},
        {"over 1 MiB", [&] { Write(sharedPath, big); }, "larger than 1 MiB"},
    };
    for (const Row& row : rows) {
        // remove_all rather than remove, because the previous row may have left a directory.
        fs::remove_all(sharedPath);
        row.make();
        host.events.clear();
        TReqGenActivation g(1, 4);
        EXPECT_EQ(g.ReadSettings(hostPath.c_str()), 1) << row.kind;
        EXPECT_EQ(g.InetSettings().timeout, 11) << row.kind;
        EXPECT_EQ(g.SystemName(), "CRM") << row.kind;
        // Exactly one log line is expected per read, naming the shared path and the reason.
        EXPECT_EQ(host.LogLines(), std::vector<std::string>{"configuration file '" + sharedPath +
                                                            "' ignored: " + row.reason})
            << row.kind;
    }
    fs::remove_all(sharedPath);
    host.events.clear();
    TReqGenActivation g(1, 4);
    EXPECT_EQ(g.ReadSettings(hostPath.c_str()), 1);
    EXPECT_TRUE(host.LogLines().empty()) << "a missing shared file is normal";
}

TEST_F(GeneratorSettingsTest, LinesEndingInALoneCarriageReturnAreRead)
{
    // Every line ends in a lone "\r", so the reader must treat it as a line end; otherwise the
    // whole file would be one line and no key would be found.
    Write(hostPath, "[HTTP]\rTIMEOUT=11\r[PLUGINS]\rRAPLUGIN_KAVISTO_CERTTYPE=MQ\r"
                    "RAPLUGIN_KAVISTO_SYSTEM=CRM\r");
    TReqGenActivation g(1, 4);
    ASSERT_EQ(g.ReadSettings(hostPath.c_str()), 1);
    EXPECT_EQ(g.InetSettings().timeout, 11);
    EXPECT_EQ(g.MssCertType(), "MQ");
    EXPECT_EQ(g.SystemName(), "CRM");
}

// The sample configuration must not offer OPT_IGNORE_INETSECURITY_ERRS where it has no effect:
// read beside no shared file, or beside one without the key, checking stays strict whatever the
// host file says; only the shared file switches it.
TEST_F(GeneratorSettingsTest, SampleConfigurationLeavesTheSecurityKeyToTheSharedFile)
{
    std::ifstream sample(std::string(QUENDEL_SOURCE_DIR) + "/host/sample/rahost.cfg",
                         std::ios::binary);
    ASSERT_TRUE(sample);
    const std::string text((std::istreambuf_iterator<char>(sample)),
                           std::istreambuf_iterator<char>());
    Write(hostPath, text);
    // The default "absent" proves that the key is not set as a value. It may still appear in
    // comment text, which the two find checks below require.
    const TProfileFile file(hostPath);
    EXPECT_EQ(file.String("OPTIONS", "OPT_IGNORE_INETSECURITY_ERRS", "absent"), "absent");
    EXPECT_NE(text.find("OPT_IGNORE_INETSECURITY_ERRS (1 accepts server certificates"),
              std::string::npos);
    EXPECT_NE(text.find("works only in corvane_base.cfg"), std::string::npos);

    TReqGenMss strict(GeneratorDescriptor{});
    ASSERT_EQ(strict.ReadSettings(hostPath.c_str()), 1);
    EXPECT_EQ(strict.InetSettings().strictSecurity, 1);
    Write(sharedPath, "[OPTIONS]\nOPT_IGNORE_INETSECURITY_ERRS=1\n");
    TReqGenMss relaxed(GeneratorDescriptor{});
    ASSERT_EQ(relaxed.ReadSettings(hostPath.c_str()), 1);
    EXPECT_EQ(relaxed.InetSettings().strictSecurity, 0);
}

using PluginOptionsTest = ConfigFiles;

TEST_F(PluginOptionsTest, LanguageOfTheSharedFileWins)
{
    struct Row
    {
        const char* host;
        const char* shared; // null: no shared file
        int start;
        int expected;
    };
    // The start column sets the language before the read, because some values do not change it.
    // "english" alone leaves 0, and an empty value in the shared file keeps the host file's
    // choice. When both files map the language, the shared file, read last, decides.
    const Row rows[] = {
        {"EN", "cz", 1, 0},         {"EN", nullptr, 0, 1}, {"cs", "En", 1, 0},
        {"english", nullptr, 0, 0}, {"", "en", 0, 1},      {"EN", "", 0, 1},
    };
    for (const Row& row : rows) {
        Write(hostPath, std::string("[GENERAL]\nDEF_LANGDLL_CODE=") + row.host + "\n");
        fs::remove(sharedPath);
        if (row.shared)
            Write(sharedPath, std::string("[GENERAL]\nDEF_LANGDLL_CODE=") + row.shared + "\n");
        SetPluginLanguage(row.start);
        TPluginOptions options;
        EXPECT_EQ(ReadPluginOptions(hostPath.c_str(), options, nullptr), 1);
        EXPECT_EQ(PluginLanguage(), row.expected)
            << row.host << " / " << (row.shared ? row.shared : "-");
    }
}

TEST_F(PluginOptionsTest, LoggingSwitchesConfigureTheLogger)
{
    TRecordingHost host;
    Write(hostPath, "[OPTIONS]\nOPT_LOGGING=1\nOPT_LOG_DEBUG=1\n");
    // The shared file's OPT_LOGGING=0 overrides the host's 1, while OPT_LOG_DEBUG, absent from the
    // shared file, keeps the host's 1. With logging off, neither plain nor debug text reaches the
    // host.
    Write(sharedPath, "[OPTIONS]\nOPT_LOGGING=0\n");
    TPluginOptions options;
    ReadPluginOptions(hostPath.c_str(), options, &host);
    EXPECT_EQ(options.logging, 0);
    EXPECT_EQ(options.logDebug, 1);
    EXPECT_EQ(TheLog().IsEnabled(), 0);
    LogText("hidden");
    LogDebug("hidden too");
    EXPECT_TRUE(host.events.empty());

    fs::remove(sharedPath);
    Write(hostPath, "[OPTIONS]\nOPT_LOGGING=1\n");
    // The same options object is reused, and the host file no longer sets OPT_LOG_DEBUG, so debug
    // logging stays on from the first read.
    ReadPluginOptions(hostPath.c_str(), options, &host);
    EXPECT_EQ(TheLog().IsEnabled(), 1);
    EXPECT_EQ(TheLog().IsDebug(), 1); // a second read starts from the values of the first
    EXPECT_EQ(ReadPluginOptions(nullptr, options, &host), 0);
}

TEST(DescriptorTest, NamesByLanguageWithFallback)
{
    // Name(language) picks the entry for that language index and falls back to the first entry
    // when the index is past the end; with no names it returns an empty string.
    GeneratorDescriptor d;
    EXPECT_EQ(d.Name(0), "");
    d.names = {"cz"};
    EXPECT_EQ(d.Name(1), "cz");
    d.names = {"cz", "en"};
    EXPECT_EQ(d.Name(0), "cz");
    EXPECT_EQ(d.Name(1), "en");
    EXPECT_EQ(d.Name(5), "cz");

    // Both outputs start at 9 to show that PluginProductVersion writes them.
    std::uint32_t major = 9, minor = 9;
    PluginProductVersion(major, minor);
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 4u);
}

TEST(GeneratorBaseTest, BaseOperations)
{
    TReqGenDummy dummy(1, 4);
    EXPECT_EQ(dummy.Identifier(), "QUENDEL_DUMMY");
    EXPECT_EQ(dummy.GetProgramName(), "");
    // The dummy accepts any non-empty path, even one that does not exist, and refuses an empty
    // one. GetRequest returns RC_NO_INPUT and leaves the error text empty.
    EXPECT_EQ(dummy.ReadConfig("/x/y.cfg"), 1);
    EXPECT_EQ(dummy.ReadConfig(""), 0);
    std::string error;
    EXPECT_EQ(dummy.GetRequest("/tmp/out.xml", error), RC_NO_INPUT);
    EXPECT_TRUE(error.empty());

    EXPECT_EQ(dummy.OperatorCertificateCopy(), nullptr);
    std::string pem = "-----BEGIN CERTIFICATE-----\nAA\n-----END CERTIFICATE-----\n";
    OperatorCertificate record{pem.c_str(), "KEY"};
    dummy.SetOperatorCertificate(&record);
    // The first character of the source buffer is changed after the call, yet the copy still
    // starts with "-----". This shows that SetOperatorCertificate copied the text and kept no
    // pointer into the caller's buffer.
    pem[0] = 'X'; // the generator keeps its own copy
    ASSERT_NE(dummy.OperatorCertificateCopy(), nullptr);
    EXPECT_EQ(dummy.OperatorCertificateCopy()->CertificatePem().substr(0, 5), "-----");
    EXPECT_EQ(dummy.OperatorCertificateCopy()->PrivateKeyPem(), "KEY");
    // Both a null record and an all-empty record clear the stored copy, so OperatorCertificateCopy
    // returns null again.
    dummy.SetOperatorCertificate(nullptr);
    EXPECT_EQ(dummy.OperatorCertificateCopy(), nullptr);
    OperatorCertificate empty{};
    dummy.SetOperatorCertificate(&empty);
    EXPECT_EQ(dummy.OperatorCertificateCopy(), nullptr);

    dummy.SetHcaFlag(1);
    EXPECT_EQ(dummy.HcaFlag(), 1);
}

TEST(ParseHcaFlagTest, OnlyTheExactValueTrueCounts)
{
    struct Row
    {
        const char* text;
        int hca;
    };
    // Lines are split on "\n" only, and a key matches only when it is exactly HCA, without blanks,
    // and its value is exactly TRUE in upper case. So "TRUE\r" from a "\r\n" line does not count,
    // and neither does "HCA=TRUE=1", whose value is "TRUE=1". When several HCA lines appear, the
    // last one decides.
    const Row rows[] = {
        {"HCA=TRUE\nX=1", 1},
        {"X=1\nHCA=TRUE\n", 1},
        {"HCA=TRUE", 1},
        {"HCA=true", 0},
        {"HCA=TRUE\r\nX=1", 0},
        {"=HCA=TRUE", 0},
        {"HCA =TRUE", 0},
        {"HCA=TRUE\nHCA=FALSE", 0}, // a later equal key replaces the value
        {"HCA=FALSE\nHCA=TRUE", 1},
        {"HCA", 0},
        {"", 0},
        {"\n\nHCA=TRUE\n\n", 1},
        {"HCA=TRUE=1", 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TRAPlugin::ParseHcaFlag(row.text), row.hca) << row.text;
}

} // namespace
