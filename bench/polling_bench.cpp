// What a host pays while the processing dialog waits for its next GetReq: the CPU time and the
// wake-ups of the host process over 30 s with a 30-s polling period (one poll falls inside the
// window; its server is a stand-in answering a waiting state at once, so the figure is the
// waiting, not the exchange).
//
// The host is this program started again as a child ("--host"): a QApplication with the dialog
// shown as the plug-in shows it, its progress line counting down once a second. Half a second
// after the dialog is shown the host reads its own resource use (getrusage of the whole process:
// user + system CPU time, and the voluntary context switches of all its threads, those that ended
// included: each is a thread going to sleep and being woken again), again 30 s later, and prints
// the difference; reading it ends the window with one timer of the host's own. Involuntary
// switches (a thread preempted because another wanted the core) measure the machine's load, not
// the host, and are printed apart; so are the voluntary switches of each thread. Under X11 (the
// goal; the bench starts its own Xvfb when DISPLAY is not set) and offscreen (informative).
// Rounds are run one after another; the figures are the medians.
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
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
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

// Voluntary context switches of each living thread of this process, by thread id, with its name.
std::map<std::string, std::pair<std::string, long>> ThreadSwitches()
{
    std::map<std::string, std::pair<std::string, long>> threads;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return threads;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
        std::string line;
        std::string name;
        long voluntary = 0;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0)
                name = line.substr(line.find_first_not_of(" \t", 5));
            else if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                voluntary = std::atol(line.c_str() + 24);
        }
        threads[entry->d_name] = {name, voluntary};
    }
    closedir(dir);
    return threads;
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
    std::map<std::string, std::pair<std::string, long>> threadsAtStart;
    QTimer::singleShot(500, [&] {
        threadsAtStart = ThreadSwitches();
        getrusage(RUSAGE_SELF, &start);
    });
    QTimer::singleShot(500 + kWindowSeconds * 1000, [&] {
        rusage end{};
        getrusage(RUSAGE_SELF, &end);
        std::string byThread;
        for (const auto& [id, thread] : ThreadSwitches()) {
            const auto before = threadsAtStart.find(id);
            const long count =
                thread.second - (before != threadsAtStart.end() ? before->second.second : 0);
            if (count > 0)
                byThread += " " + thread.first + "=" + std::to_string(count);
        }
        std::printf("window %.3f %ld %ld%s\n", (CpuSeconds(end) - CpuSeconds(start)) * 1000,
                    end.ru_nvcsw - start.ru_nvcsw, end.ru_nivcsw - start.ru_nivcsw,
                    byThread.c_str());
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
struct Window
{
    double cpuMs = 0;
    double voluntaryPerSecond = 0;
    double involuntaryPerSecond = 0;
    std::string byThread;
};

bool MeasureOnce(const std::vector<std::string>& env, Window& window)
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
    // "window <CPU ms> <voluntary> <involuntary> <thread>=<voluntary>..." once the window has
    // passed.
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
    long voluntary = 0;
    long involuntary = 0;
    int consumed = 0;
    const bool ok = std::sscanf(output.c_str(), "window %lf %ld %ld%n", &window.cpuMs, &voluntary,
                                &involuntary, &consumed) == 3;
    window.voluntaryPerSecond = double(voluntary) / kWindowSeconds;
    window.involuntaryPerSecond = double(involuntary) / kWindowSeconds;
    if (ok) {
        window.byThread = output.substr(std::size_t(consumed));
        while (!window.byThread.empty() && window.byThread.back() == '\n')
            window.byThread.pop_back();
    }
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
        std::vector<double> preempted;
        for (int round = 0; round < rounds; ++round) {
            Window window;
            if (MeasureOnce(env, window)) {
                cpu.push_back(window.cpuMs);
                wakeups.push_back(window.voluntaryPerSecond);
                preempted.push_back(window.involuntaryPerSecond);
                std::printf("polling %-9s round %d: voluntary switches by thread:%s\n",
                            platform.c_str(), round + 1, window.byThread.c_str());
            }
        }
        if (cpu.empty()) {
            std::fprintf(stderr, "polling_bench: the host did not run (%s)\n", platform.c_str());
            ok = false;
            continue;
        }
        std::printf("polling %-9s over %d s: %.1f ms CPU, %.2f voluntary wake-ups/s (and %.2f "
                    "involuntary switches/s from the machine's load; median of %zu rounds)\n",
                    platform.c_str(), kWindowSeconds, bench::Median(cpu), bench::Median(wakeups),
                    bench::Median(preempted), cpu.size());
        if (platform == "xcb") {
            bench::PrintRatio("polling_cpu_ms", bench::Median(cpu), 20);
            bench::PrintRatio("polling_voluntary_wakeups_per_s", bench::Median(wakeups), 1.5);
        }
    }
    return ok ? 0 : 1;
}
