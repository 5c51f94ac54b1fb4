// What a host pays while the processing dialog waits for its next GetReq: the CPU time and the
// wake-ups of the host process over 30 s with a 30-s polling period (one poll falls inside the
// window; its server is a stand-in answering a waiting state at once, so the figure is the
// waiting, not the exchange).
//
// The host is this program started again as a child ("--host PLATFORM"): a QApplication with the
// dialog shown as the plug-in shows it. The bench reads the child's CPU time (the run time in
// /proc/<pid>/task/*/schedstat) and its wake-ups (voluntary + nonvoluntary context switches in
// /proc/<pid>/task/*/status), both summed over its threads, at the start and the end of the
// window. Under X11 (the goal; the bench starts its own Xvfb when DISPLAY is not set) and
// offscreen (informative).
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
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kWindowSeconds = 30;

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
    QTimer::singleShot(0, [] {
        std::puts("shown");
        std::fflush(stdout);
    });
    dialog.exec();
    return 0;
}

struct Sample
{
    double cpuSeconds = 0;
    long switches = 0;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// CPU time and context switches of every thread of pid: the first field of each thread's
// schedstat (nanoseconds on a CPU) and the two switch counts of its status.
Sample SampleOf(pid_t pid)
{
    Sample sample;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string task = tasks + "/" + entry->d_name;
            std::istringstream schedstat(ReadAll(task + "/schedstat"));
            double nanoseconds = 0;
            if (schedstat >> nanoseconds)
                sample.cpuSeconds += nanoseconds * 1e-9;
            std::istringstream status(ReadAll(task + "/status"));
            std::string line;
            while (std::getline(status, line)) {
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                    line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                    sample.switches += std::stol(line.substr(line.find(':') + 1));
            }
        }
        closedir(dir);
    }
    return sample;
}

std::string SelfPath()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return std::string(self, n > 0 ? std::size_t(n) : 0);
}

// One window: starts the host, waits until its dialog is shown and has settled, samples, waits
// the window, samples again.
bool MeasureOnce(const std::vector<std::string>& env, double& cpuMs, double& wakeupsPerSecond)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    std::vector<std::string> args = {SelfPath(), "--host"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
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
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    std::string output;
    pollfd p{fds[0], POLLIN, 0};
    while (output.find("shown") == std::string::npos && poll(&p, 1, 30000) > 0) {
        char buffer[256];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, std::size_t(n));
    }
    close(fds[0]);
    bool ok = output.find("shown") != std::string::npos;
    if (ok) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const Sample before = SampleOf(pid);
        std::this_thread::sleep_for(std::chrono::seconds(kWindowSeconds));
        const Sample after = SampleOf(pid);
        cpuMs = (after.cpuSeconds - before.cpuSeconds) * 1000;
        wakeupsPerSecond = double(after.switches - before.switches) / kWindowSeconds;
        ok = waitpid(pid, nullptr, WNOHANG) == 0; // still running: the window was the host's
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
         {std::pair<std::string, std::vector<std::string>>{"offscreen", {"QT_QPA_PLATFORM=offscreen"}},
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
