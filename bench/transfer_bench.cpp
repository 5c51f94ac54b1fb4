// HttpsConnect (one GetReq exchange over TLS, connection made anew as in every command) against
// the curl program posting the same bytes to the same simulator with the same CA file. The curl
// figure includes starting the program, which is what a script doing the same job would pay.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "plugin/transport/HttpsConnect.h"
#include "plugin/transport/TInetSettings.h"
#include "tools/mss-simulator/MssSimulator.h"

using namespace quendel;

extern char** environ;

namespace {

msssim::MssSimulator* g_sim = nullptr;
std::vector<char> g_request;
std::string g_requestFile;
std::string g_curl;

std::vector<char> GetReqBytes()
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TIVRA><Request product_version=\"1.00\" "
        "product_name=\"Kavisto\"><Header><Type version=\"1\">MssRaCom</Type><SubType>GetReq"
        "</SubType><AnswerFormat><Language>cs</Language></AnswerFormat></Header><Body><ReqId>"
        "4711</ReqId></Body></Request></TIVRA>";
    return std::vector<char>(text.begin(), text.end());
}

void BM_HttpsConnect(benchmark::State& state)
{
    TInetSettings settings;
    settings.url = g_sim->Url();
    settings.caFile = g_sim->CaCertificateFile();
    settings.accessType = INET_ACCESS_DIRECT;
    for (auto _ : state) {
        std::vector<char> response;
        std::string error;
        if (HttpsConnect(settings, "GetReq", g_request, response, nullptr, error) != 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(response.data());
    }
}

void BM_CurlProgram(benchmark::State& state)
{
    const std::string url = g_sim->Url();
    const std::string ca = g_sim->CaCertificateFile();
    const std::string data = "@" + g_requestFile;
    std::vector<std::string> args = {g_curl,
                                     "-s",
                                     "-f",
                                     "--http1.0",
                                     "--noproxy",
                                     "*",
                                     "--cacert",
                                     ca,
                                     "-H",
                                     "Content-Type: text/xml",
                                     "--data-binary",
                                     data,
                                     "-o",
                                     "/dev/null",
                                     url};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, g_curl.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("curl cannot be started");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
}

/// Keeps the mean real time per iteration of each benchmark for the ratio.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    for (const char* candidate : {"/usr/bin/curl", "/usr/local/bin/curl", "/bin/curl"}) {
        if (access(candidate, X_OK) == 0) {
            g_curl = candidate;
            break;
        }
    }
    msssim::ServiceRequestSeed seed;
    seed.reqId = "4711";
    seed.states = {msssim::kStateWaitForSignRequest};
    msssim::MssSimulatorOptions options;
    options.service.serviceRequests.push_back(seed);
    msssim::MssSimulator sim(options);
    if (sim.Start() == 0) {
        std::fprintf(stderr, "simulator: %s\n", sim.LastError().c_str());
        return 1;
    }
    g_sim = &sim;
    g_request = GetReqBytes();
    char pattern[] = "/tmp/transfer-bench-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0)
        return 1;
    close(fd);
    g_requestFile = pattern;
    std::ofstream(g_requestFile, std::ios::binary)
        .write(g_request.data(), static_cast<std::streamsize>(g_request.size()));

    benchmark::RegisterBenchmark("BM_HttpsConnect", BM_HttpsConnect)->Unit(benchmark::kMillisecond);
    if (!g_curl.empty())
        benchmark::RegisterBenchmark("BM_CurlProgram", BM_CurlProgram)
            ->Unit(benchmark::kMillisecond);
    else
        std::fprintf(stderr, "curl not found: only HttpsConnect is measured\n");

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::remove(g_requestFile.c_str());

    auto ours = reporter.times.find("BM_HttpsConnect");
    auto theirs = reporter.times.find("BM_CurlProgram");
    if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second > 0) {
        const double ratio = ours->second / theirs->second;
        std::printf("HttpsConnect / curl = %.2f (goal: at most 1.20) %s\n", ratio,
                    ratio <= 1.2 ? "met" : "NOT met");
    }
    return 0;
}
