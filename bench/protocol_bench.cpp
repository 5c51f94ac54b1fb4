// Costs of the protocol messages: building a PutReq (load the request-data file, both style
// sheets, serialisation) and reading a GetReq answer that carries a certificate request, each
// compared with xsltproc doing the transformations as a separate program, the way a build
// without an in-process XSLT engine would.
//
// The goal: building a PutReq in the process costs at most a tenth of one xsltproc run of the
// first style sheet (compare BM_BuildPutReq with BM_XsltprocFirstStylesheet).
#include "TestPaths.h"
#include "platform/Encoding.h"
#include "plugin/protocol/PutReqBuilder.h"
#include "plugin/protocol/Stylesheets.h"
#include "plugin/protocol/TXmlTivraAnsw.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quendel;

extern char** environ;

namespace {

const std::string kDataFile = std::string(QUENDEL_TEST_DATA_DIR) + "/protocol/request-data.xml";
const TPutReqSettings kSettings{"cs", "KAVISTO-CT", "CRM"};

// A directory with the two style sheets and the input of the second one, removed at exit.
class XsltprocFiles
{
public:
    XsltprocFiles()
    {
        char pattern[] = "/tmp/protocol-bench-XXXXXX";
        if (!::mkdtemp(pattern)) {
            return;
        }
        m_dir = pattern;
        std::ofstream(First()) << PutReqFirstStylesheet(kSettings.language);
        std::ofstream(Second()) << PutReqSecondStylesheet(kSettings.language, false);
        // The first step's result with CertType and System added, as the second step reads it.
        TXmlBytes intermediate;
        TXml document;
        if (TOstrel2CmdPutReq(MbToWide(kDataFile), kSettings.language, intermediate) &&
            document.LoadXml(intermediate)) {
            document.AddElement("CertType", kSettings.certType,
                                document.GetElmNode("/TIVRA/Request/Body"));
            document.AddElement("System", kSettings.system,
                                document.GetElmNode("/TIVRA/Request/Body/ApplicationIdentity"));
            document.Save(Intermediate());
        }
    }
    ~XsltprocFiles()
    {
        if (!m_dir.empty()) {
            ::unlink(First().c_str());
            ::unlink(Second().c_str());
            ::unlink(Intermediate().c_str());
            ::rmdir(m_dir.c_str());
        }
    }
    std::string First() const { return m_dir + "/first.xsl"; }
    std::string Second() const { return m_dir + "/second.xsl"; }
    std::string Intermediate() const { return m_dir + "/intermediate.xml"; }

private:
    std::string m_dir;
};

const XsltprocFiles& Files()
{
    static const XsltprocFiles files;
    return files;
}

// Runs xsltproc on one style sheet and input, its output thrown away. False when it did not run
// or failed.
bool RunXsltproc(const std::string& stylesheet, const std::string& input)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "xsltproc";
    std::vector<char*> argv{program.data(), const_cast<char*>(stylesheet.c_str()),
                            const_cast<char*>(input.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "xsltproc", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_BuildPutReq(benchmark::State& state)
{
    const std::u16string path = MbToWide(kDataFile);
    for (auto _ : state) {
        std::string identity;
        TXmlBytes request;
        if (!CreateCmdPutReq(path, false, kSettings, identity, request)) {
            state.SkipWithError("CreateCmdPutReq failed");
            break;
        }
        benchmark::DoNotOptimize(request.data());
    }
}
BENCHMARK(BM_BuildPutReq)->Unit(benchmark::kMicrosecond)->UseRealTime();

std::string GetReqAnswer()
{
    std::string csr = "-----BEGIN CERTIFICATE REQUEST-----\n";
    for (int line = 0; line < 16; ++line) {
        csr += std::string(64, 'A' + line) + "\n";
    }
    csr += "-----END CERTIFICATE REQUEST-----\n";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TIVRA>\n  <Answer "
           "product_name=\"Kavisto\" "
           "product_version=\"1.00\">\n    <Header>\n      <Type version=\"1\">MssRaCom</Type>\n"
           "      <SubType>GetReq</SubType>\n    </Header>\n    <Body status=\"ok\">\n      <OK>\n"
           "        <State>STATE_SREQUIREMENT_WAIT_FOR_CA_ID</State>\n        <Request>" +
           csr + "</Request>\n      </OK>\n    </Body>\n  </Answer>\n</TIVRA>\n";
}

void BM_ParseGetReqAnswer(benchmark::State& state)
{
    const std::string text = GetReqAnswer();
    const TXmlBytes bytes(text.begin(), text.end());
    for (auto _ : state) {
        TXmlRaMssAnswGetReq answer;
        TGetReqResult result;
        if (answer.ProcessAnswer(bytes, result) != 0) {
            state.SkipWithError("GetReq answer refused");
            break;
        }
        benchmark::DoNotOptimize(result.Request.data());
    }
}
BENCHMARK(BM_ParseGetReqAnswer)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_XsltprocFirstStylesheet(benchmark::State& state)
{
    for (auto _ : state) {
        if (!RunXsltproc(Files().First(), kDataFile)) {
            state.SkipWithError("xsltproc did not run");
            break;
        }
    }
}
BENCHMARK(BM_XsltprocFirstStylesheet)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_XsltprocBothStylesheets(benchmark::State& state)
{
    for (auto _ : state) {
        if (!RunXsltproc(Files().First(), kDataFile) ||
            !RunXsltproc(Files().Second(), Files().Intermediate())) {
            state.SkipWithError("xsltproc did not run");
            break;
        }
    }
}
BENCHMARK(BM_XsltprocBothStylesheets)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
