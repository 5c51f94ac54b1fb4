// How long the host's GUI thread goes without turning its event loop while the plug-in exchanges
// with a hostile server: the MSS simulator (its own program) speaking TLS 1.2 with finite-field
// Diffie-Hellman in a 10000-bit group, so that every handshake costs the client about a second of
// CPU. During each exchange (HttpsConnect of one GetReq: a new connection and a full handshake,
// waited for through the plug-in's Qt waiter) a 10 ms timer runs on the GUI thread; the figure is
// the longest gap between two of its ticks, median of the rounds, against the goal of 50 ms.
//
// Informative: the same exchange done by plain libcurl on the GUI thread, as the plug-in did it
// before its exchange engine (the timer cannot tick until it ends), and the exchanges' wall times.
// Rounds run the two in turn, the one that goes first alternating.
//   build/bin/gui_stall_bench [rounds]
#include "BenchSupport.h"
#include "SimulatorProcess.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/transport/HttpsConnect.h"
#include "plugin/transport/TInetSettings.h"
#include "plugin/ui/QtEngineWaiter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace quendel;

namespace {

struct TRound
{
    bool ok = false;
    double longestGapMs = 0;
    double wallMs = 0;
};

/// Runs `exchange` on the GUI thread with a 10 ms timer ticking beside it.
TRound Measure(const std::function<bool()>& exchange)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    // Whatever was pending before the exchange is not its stall.
    QCoreApplication::processEvents();
    clock.start();
    timer.start();
    TRound round;
    round.ok = exchange();
    const qint64 end = clock.elapsed();
    longest = std::max(longest, end - last);
    timer.stop();
    round.longestGapMs = double(longest);
    round.wallMs = double(end);
    return round;
}

bool OurExchange(const TInetSettings& settings)
{
    const std::vector<char> request(bench::kGetReq4711.begin(), bench::kGetReq4711.end());
    std::vector<char> response;
    std::string error;
    const int code = HttpsConnect(settings, "GetReq", request, response, nullptr, error);
    if (code != RC_OK)
        std::fprintf(stderr, "gui_stall_bench: exchange failed: %d %s\n", code, error.c_str());
    return code == RC_OK && !response.empty();
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

bool CurlOnGuiThread(const TInetSettings& settings)
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return false;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml");
    curl_easy_setopt(curl, CURLOPT_URL, settings.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bench::kGetReq4711.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The stall is the GUI thread's, with or without a screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetDefaultEngineWaiter(&QtEngineWaiter());

    bench::SimulatorProcess simulator;
    if (!simulator.Start({"--dh-params", QUENDEL_HOSTILE_DH_PARAMS, "--service-request",
                          "4711=STATE_SREQUIREMENT_WAIT_FOR_SIGN_REQUEST"})) {
        std::fprintf(stderr, "gui_stall_bench: the simulator did not start\n");
        return 1;
    }
    TInetSettings settings;
    settings.url = simulator.url;
    settings.caFile = simulator.caFile;
    settings.accessType = INET_ACCESS_DIRECT;
    settings.timeout = 120;

    std::vector<double> ours;
    std::vector<double> anchor;
    for (int i = 0; i < rounds; ++i) {
        TRound mine;
        TRound plain;
        if (i % 2 == 0) {
            mine = Measure([&] { return OurExchange(settings); });
            plain = Measure([&] { return CurlOnGuiThread(settings); });
        } else {
            plain = Measure([&] { return CurlOnGuiThread(settings); });
            mine = Measure([&] { return OurExchange(settings); });
        }
        if (!mine.ok || !plain.ok) {
            std::fprintf(stderr, "gui_stall_bench: an exchange failed in round %d\n", i + 1);
            return 1;
        }
        std::printf("round %d: engine %.0f ms longest gap (exchange %.0f ms); libcurl on the GUI "
                    "thread %.0f ms longest gap (exchange %.0f ms)\n",
                    i + 1, mine.longestGapMs, mine.wallMs, plain.longestGapMs, plain.wallMs);
        ours.push_back(mine.longestGapMs);
        anchor.push_back(plain.longestGapMs);
    }
    std::printf("(informative) gui_stall_libcurl_on_gui_thread_ms %.0f\n", bench::Median(anchor));
    std::printf("RATIO gui_stall_hostile_ms %.0f (goal <=50)\n", bench::Median(ours));
    return 0;
}
