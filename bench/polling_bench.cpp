// What a host pays while the processing dialog waits for its next GetReq: the CPU time and the
// wake-ups of the host process over 30 s with a 30-s polling period (one poll falls inside the
// window; its server is a stand-in answering a waiting state at once, so the figure is the
// waiting, not the exchange).
//
// The host is this program started again as a child ("--host"): a QApplication with the dialog
// shown as the plug-in shows it. Half a second after the dialog is shown the host reads its own
// resource use (getrusage of the whole process: user + system CPU time, and the voluntary +
// involuntary context switches of all its threads, those that ended included), again 30 s later,
// and prints the difference; reading it ends the window with one timer of the host's own. Under
// X11 (the goal; the bench starts its own Xvfb when DISPLAY is not set) and offscreen
// (informative). Rounds are run one after another; the figures are the medians.
//   build/bin/polling_bench [rounds]
#include "BenchSupport.h"
#include "OwnXvfb.h"
#include "plugin/workflow/TDlgProcessing.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace quendel;

namespace {

constexpr int kWindowSeconds = 30;

double CpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

long Switches(const rusage& usage)
{
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

int RunHost(int argc, char** argv)
{
    QApplication app(argc, argv);
    TDlgProcessing dialog;
    dialog.SetPeriod(kWindowSeconds * 1000);
    dialog.SetActivationCodes("4711", "U123456", "P7654321");
    dialog.SetGetReqCall([](const std::string&, TGetReqResult& answer, std::string&) {
        answer.State = "STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY";
        return 0;
    });
    rusage start{};
    QTimer::singleShot(500, [&] { getrusage(RUSAGE_SELF, &start); });
    QTimer::singleShot(500 + kWindowSeconds * 1000, [&] {
        rusage end{};
        getrusage(RUSAGE_SELF, &end);
        std::printf("window %.3f %ld\n", (CpuSeconds(end) - CpuSeconds(start)) * 1000,
                    Switches(end) - Switches(start));
        std::fflush(stdout);
        dialog.reject();
    });
    dialog.exec();
    return 0;
}

std::string SelfPath()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return std::string(self, n > 0 ? std::size_t(n) : 0);
}

// One window: starts the host and reads what it measured of itself.
bool MeasureOnce(const std::vector<std::string>& env, double& cpuMs, double& wakeupsPerSecond)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    std::vector<std::string> args = {SelfPath(), "--host"};
    std::vector<char*> argv = bench::Argv(args);
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    for (const std::string& extra : env)
        environment.push_back(extra);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    // "window <CPU ms> <context switches>" once the window has passed.
    std::string output;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(kWindowSeconds + 60);
    while (output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, std::size_t(n));
    }
    close(fds[0]);
    long switches = 0;
    const bool ok = std::sscanf(output.c_str(), "window %lf %ld", &cpuMs, &switches) == 2;
    wakeupsPerSecond = double(switches) / kWindowSeconds;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--host") == 0)
        return RunHost(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    bench::OwnXvfb xvfb;
    std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    if (display.empty()) {
        if (!xvfb.Start()) {
            std::fprintf(stderr, "polling_bench: no display and Xvfb does not start\n");
            return 1;
        }
        display = xvfb.display;
    }
    bool ok = true;
    for (const auto& [platform, env] :
         {std::pair<std::string, std::vector<std::string>>{"offscreen",
                                                           {"QT_QPA_PLATFORM=offscreen"}},
          std::pair<std::string, std::vector<std::string>>{
              "xcb", {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display}}}) {
        std::vector<double> cpu;
        std::vector<double> wakeups;
        for (int round = 0; round < rounds; ++round) {
            double cpuMs = 0;
            double perSecond = 0;
            if (MeasureOnce(env, cpuMs, perSecond)) {
                cpu.push_back(cpuMs);
                wakeups.push_back(perSecond);
            }
        }
        if (cpu.empty()) {
            std::fprintf(stderr, "polling_bench: the host did not run (%s)\n", platform.c_str());
            ok = false;
            continue;
        }
        std::printf("polling %-9s over %d s: %.1f ms CPU, %.2f wake-ups/s (median of %zu "
                    "rounds)\n",
                    platform.c_str(), kWindowSeconds, bench::Median(cpu), bench::Median(wakeups),
                    cpu.size());
        if (platform == "xcb") {
            bench::PrintRatio("polling_cpu_ms", bench::Median(cpu), 20);
            bench::PrintRatio("polling_wakeups_per_s", bench::Median(wakeups), 2);
        }
    }
    return ok ? 0 : 1;
}
