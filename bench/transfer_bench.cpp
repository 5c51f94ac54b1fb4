// One GetReq exchange over HTTPS as the plug-in makes it (HttpsConnect on the plug-in's exchange
// engine, waited for in the event loop, trust from the process's one store per CA file: the
// system's hashed folder plus the configured CA file) against plain libcurl in the same process
// doing the same exchange with the same options and the same CA file: a new easy handle per
// exchange, HTTP/1.0 POST, no connection reuse, no TLS session cache, peer and host checked
// (CAINFO the CA file, CAPATH the system's folder), curl_easy_perform.
//
// Three goals, each the median of per-round ratios of instructions (under callgrind) or CPU time:
//   transfer_1cert   a new connection, CA file of one certificate (the simulator's CA);
//   transfer_bundle  the same with a bundle of the system's certification authorities plus the
//                    simulator's CA (made here), as an office configures it;
//   poll_reused      a poll over the connection the run's session kept (TExchangeSession)
//                    against a fresh plain-libcurl exchange with the one-certificate file.
//
// The MSS simulator runs as its own program, so that only the client's work is measured (CPU
// time of this process when run as it is; callgrind does not follow the simulator).
//
// Informative lines, not goals: our fresh exchange against libcurl given one store for the
// process (the work of the exchange path itself, trust loading equal), and the curl program,
// whose start-up is most of its cost.
//   build/bin/transfer_bench [rounds]
#include "BenchSupport.h"
#include "SimulatorProcess.h"
#include "plugin/transport/HttpsConnect.h"
#include "plugin/transport/TExchangeSession.h"
#include "plugin/transport/TInetSettings.h"
#include "plugin/ui/QtEngineWaiter.h"

#include <QApplication>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace quendel;

namespace {

std::size_t OurExchange(const TInetSettings& settings, TExchangeSession* session = nullptr)
{
    const std::vector<char> request(bench::kGetReq4711.begin(), bench::kGetReq4711.end());
    std::vector<char> response;
    std::string error;
    if (HttpsConnect(settings, "GetReq", request, response, nullptr, error, session) != 0)
        return 0;
    return response.size();
}

/// The system's certification authorities (Debian's bundle of ca-certificates) followed by the
/// simulator's CA, written to `path`; the number of certificates, 0 when it cannot be made.
int MakeBundle(const std::string& simulatorCa, const std::string& path)
{
    std::ifstream system("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
    std::ifstream own(simulatorCa, std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    if (!system || !own || !out)
        return 0;
    std::string text((std::istreambuf_iterator<char>(system)), std::istreambuf_iterator<char>());
    text += std::string((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
    out << text;
    int count = 0;
    for (std::size_t at = text.find("-----BEGIN CERTIFICATE-----"); at != std::string::npos;
         at = text.find("-----BEGIN CERTIFICATE-----", at + 1))
        ++count;
    return out ? count : 0;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* out = static_cast<std::vector<char>*>(user);
    out->insert(out->end(), data, data + size * count);
    return size * count;
}

X509_STORE* g_sharedStore = nullptr;

CURLcode UseSharedStore(CURL*, void* sslContext, void*)
{
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), g_sharedStore);
    return CURLE_OK;
}

// The same exchange on plain libcurl. With sharedStore the trust comes from one store kept for
// the process instead of being loaded for each handle.
std::size_t CurlExchange(const TInetSettings& settings, bool sharedStore = false)
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return 0;
    std::vector<char> response;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml");
    curl_easy_setopt(curl, CURLOPT_URL, settings.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bench::kGetReq4711.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bench::kGetReq4711.size()));
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (sharedStore) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, UseSharedStore);
    } else {
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    long status = 0;
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    return code == CURLE_OK && status == 200 ? response.size() : 0;
}

// The curl program posting the same bytes: wall time and its CPU time, in microseconds.
bool CurlProgram(const TInetSettings& settings, const std::string& requestFile, double& wallUs,
                 double& cpuUs)
{
    std::vector<std::string> args = {"curl",
                                     "-s",
                                     "-f",
                                     "--http1.0",
                                     "--noproxy",
                                     "*",
                                     "--cacert",
                                     settings.caFile,
                                     "-H",
                                     "Content-Type: text/xml",
                                     "--data-binary",
                                     "@" + requestFile,
                                     "-o",
                                     "/dev/null",
                                     settings.url};
    std::vector<char*> argv = bench::Argv(args);
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    clock_gettime(CLOCK_MONOTONIC, &end);
    wallUs = double(end.tv_sec - start.tv_sec) * 1e6 + double(end.tv_nsec - start.tv_nsec) / 1e3;
    cpuUs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // The plug-in's exchanges run on its engine's thread while a Qt application waits for them.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetDefaultEngineWaiter(&QtEngineWaiter());
    curl_global_init(CURL_GLOBAL_DEFAULT);
    bench::SimulatorProcess simulator;
    if (!simulator.Start({"--service-request", "4711=STATE_SREQUIREMENT_WAIT_FOR_SIGN_REQUEST"})) {
        std::fprintf(stderr, "transfer_bench: the MSS simulator did not start\n");
        return 1;
    }
    TInetSettings oneCert;
    oneCert.url = simulator.url;
    oneCert.caFile = simulator.caFile;
    oneCert.accessType = INET_ACCESS_DIRECT;
    TInetSettings bundle = oneCert;
    bundle.caFile = simulator.caFile + ".bundle.pem";
    const int bundleSize = MakeBundle(simulator.caFile, bundle.caFile);
    if (bundleSize < 2) {
        std::fprintf(stderr, "transfer_bench: cannot make the CA bundle (ca-certificates)\n");
        return 1;
    }

    g_sharedStore = X509_STORE_new();
    X509_STORE_load_file(g_sharedStore, oneCert.caFile.c_str());
    X509_STORE_load_path(g_sharedStore, "/etc/ssl/certs");

    // Once each before measuring: every exchange must work, and one-time set-up (library
    // initialisation, the process's trust store of each file, the session's connection) stays
    // out of the figures.
    TExchangeSession session;
    const std::size_t check[] = {OurExchange(oneCert),           OurExchange(bundle),
                                 OurExchange(oneCert, &session), CurlExchange(oneCert),
                                 CurlExchange(bundle),           CurlExchange(oneCert, true)};
    for (const std::size_t bytes : check) {
        if (bytes == 0 || bytes != check[0]) {
            std::fprintf(stderr, "transfer_bench: an exchange failed or answered differently\n");
            return 1;
        }
    }

    bench::Meter meter(bench::Meter::Scope::Process);
    const int repeat = 10;
    std::size_t sink = 0;
    const bench::Comparison single = bench::Interleave(
        meter, rounds, repeat, [&] { sink += OurExchange(oneCert); },
        [&] { sink += CurlExchange(oneCert); });
    const bench::Comparison many = bench::Interleave(
        meter, rounds, repeat, [&] { sink += OurExchange(bundle); },
        [&] { sink += CurlExchange(bundle); });
    const bench::Comparison reused = bench::Interleave(
        meter, rounds, repeat, [&] { sink += OurExchange(oneCert, &session); },
        [&] { sink += CurlExchange(oneCert); });
    const bench::Comparison path = bench::Interleave(
        meter, rounds, repeat, [&] { sink += OurExchange(oneCert); },
        [&] { sink += CurlExchange(oneCert, true); });
    const char* unit = meter.Unit();
    std::printf("transfer, CA file of 1 certificate: ours %.0f, libcurl %.0f %s per exchange "
                "(client only, median of %d rounds)\n",
                bench::Median(single.ours), bench::Median(single.anchor), unit, rounds);
    std::printf("transfer, CA bundle of %d certificates: ours %.0f, libcurl %.0f %s per "
                "exchange\n",
                bundleSize, bench::Median(many.ours), bench::Median(many.anchor), unit);
    std::printf("transfer, poll on the kept connection: ours %.0f, fresh libcurl exchange %.0f "
                "%s\n",
                bench::Median(reused.ours), bench::Median(reused.anchor), unit);
    std::printf("transfer (informative): ours / libcurl with one CA store for the process = "
                "%.3f (%.0f / %.0f %s)\n",
                path.Ratio(), bench::Median(path.ours), bench::Median(path.anchor), unit);

    if (!bench::Meter::UnderCallgrind()) {
        char pattern[] = "/tmp/transfer-bench-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) {
            close(fd);
            std::ofstream(pattern, std::ios::binary) << bench::kGetReq4711;
            std::vector<double> wall;
            std::vector<double> cpu;
            for (int i = 0; i < 5; ++i) {
                double w = 0;
                double c = 0;
                if (CurlProgram(oneCert, pattern, w, c)) {
                    wall.push_back(w);
                    cpu.push_back(c);
                }
            }
            std::remove(pattern);
            if (!wall.empty())
                std::printf("transfer (informative): the curl program, start-up included: %.0f us "
                            "wall, %.0f us CPU\n",
                            bench::Median(wall), bench::Median(cpu));
        }
    }
    bench::PrintRatio("transfer_1cert", single.Ratio(), 0.90);
    bench::PrintRatio("transfer_bundle", many.Ratio(), 0.10);
    bench::PrintRatio("poll_reused", reused.Ratio(), 0.25);
    X509_STORE_free(g_sharedStore);
    std::remove(bundle.caFile.c_str());
    curl_global_cleanup();
    (void)sink;
    return 0;
}
