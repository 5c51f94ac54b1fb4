// Start-up of the form program: the time from starting ostrel until its data page is filled and
// ready (loaded, the field values written and the field states applied), and the peak memory of
// its largest process, in one run against two references on the same page:
//   - headless Chromium loading the page from disk (chromium --headless --dump-dom), and
//   - a bare QWebEngineView program that shows the page from disk and does nothing else.
// Each program is started afresh per iteration; the time runs from the start of the process to
// its ready signal (ostrel: its "document complete" diagnostic line; the bare view: "ready";
// Chromium: the end of the dumped page). The memory is the largest peak resident size (VmHWM)
// among the program's processes. The goals are checked at the end:
//   ostrel <= 0.5 x headless Chromium, ostrel <= 1.5 x bare view, largest process < 150 MiB.
//
//   build/bin/ostrel_startup_bench [--benchmark_repetitions=N]
// Chromium is looked for as "chromium" on PATH (Debian package chromium); without it that
// reference is skipped.
#include "TestPaths.h"
#include "form/pages/Pages.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct RunResult
{
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;
    std::string error;
};

// ppid of every process, read from /proc.
std::map<pid_t, pid_t> ParentsOfAll()
{
    std::map<pid_t, pid_t> parents;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid ...: the command may hold blanks, so read after the last ')'.
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1)
            parents[pid] = fields[1].toInt();
    }
    return parents;
}

// Largest VmHWM (peak resident size) in KiB among `root` and its descendants.
long LargestPeakKiB(pid_t root)
{
    const std::map<pid_t, pid_t> parents = ParentsOfAll();
    long largest = 0;
    for (const auto& [pid, parent] : parents) {
        pid_t p = pid;
        bool inTree = false;
        for (int depth = 0; depth < 16 && p > 1; ++depth) {
            if (p == root) {
                inTree = true;
                break;
            }
            auto it = parents.find(p);
            if (it == parents.end())
                break;
            p = it->second;
        }
        if (!inTree)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                largest = std::max(largest, line.mid(6).trimmed().split(' ').value(0).toLong());
        }
    }
    return largest;
}

// Ends the process group of `pid` and reaps every child left (the bench is a subreaper, so the
// engine's helper processes come back to it).
void EndAll(pid_t pid)
{
    kill(-pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done < 0)
            return; // no children left
        if (done == 0)
            usleep(10000);
    }
    kill(-pid, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0) {
    }
}

// Starts `args` in `directory` with `extraEnv` added and waits until `marker` appears in its
// standard output or error.
RunResult RunUntilReady(const std::vector<std::string>& args,
                        const std::vector<std::string>& extraEnv, const std::string& directory,
                        const std::string& marker, double timeoutSeconds)
{
    RunResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        result.error = "pipe";
        return result;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string& extra : extraEnv) {
        const std::string name = extra.substr(0, extra.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const std::string& v) { return v.rfind(name, 0) == 0; }),
                  env.end());
        env.push_back(extra);
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        result.error = "cannot start " + args[0];
        return result;
    }

    std::string output;
    long peak = 0;
    const auto deadline = start + std::chrono::duration<double>(timeoutSeconds);
    // Reading every process's status costs the machine the program is timed on; VmHWM is a
    // peak already, so a sample now and then (and one at the end) loses only processes that
    // come and go between two samples.
    constexpr auto kSampleEvery = std::chrono::milliseconds(100);
    auto nextSample = start;
    bool open = true;
    while (Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (open && poll(&p, 1, 5) > 0) {
            char buffer[4096];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n > 0)
                output.append(buffer, size_t(n));
            else
                open = false;
        } else if (!open) {
            usleep(5000);
        }
        if (output.find(marker) != std::string::npos) {
            result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            result.ok = true;
            break;
        }
        if (Clock::now() >= nextSample) {
            peak = std::max(peak, LargestPeakKiB(pid));
            nextSample = Clock::now() + kSampleEvery;
        }
    }
    peak = std::max(peak, LargestPeakKiB(pid));
    result.peakMiB = double(peak) / 1024.0;
    if (!result.ok)
        result.error = "not ready in time; output: " + output.substr(0, 400);
    close(fds[0]);
    EndAll(pid);
    return result;
}

// The page files on disk under lower-case names, as the pages refer to each other.
struct PageCopy
{
    QTemporaryDir dir;
    std::string dataPage;
    std::string work;

    PageCopy()
    {
        for (const QString& name : ostrel::PageFileNames()) {
            QFile in(ostrel::PageResourcePath(name));
            QFile out(dir.filePath(name.toLower()));
            if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                out.write(in.readAll());
        }
        dataPage = dir.filePath(QStringLiteral("data_cs.htm")).toStdString();
        // The work directory of ostrel: a definition file with field states, like a real one.
        QDir(dir.path()).mkdir(QStringLiteral("work"));
        work = dir.filePath(QStringLiteral("work")).toStdString();
        QFile definition(dir.filePath(QStringLiteral("work/ostrel.xml")));
        if (definition.open(QIODevice::WriteOnly))
            definition.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Ostrel>"
                             "<CommandLine><country>CZ</country></CommandLine><DataPages>"
                             "<DataField fieldname=\"RA_OU1_B\" hidden=\"false\"/>"
                             "<DataField fieldname=\"RA_ORG_UNIT1\" mandatory=\"true\"/>"
                             "<DataField fieldname=\"RA_ANS_EMAIL\" mandatory=\"true\"/>"
                             "</DataPages></Ostrel>");
    }
};

PageCopy& Pages()
{
    static PageCopy pages;
    return pages;
}

const std::vector<std::string> kEngineEnv = {
    "QT_QPA_PLATFORM=offscreen",
    "QTWEBENGINE_DISABLE_SANDBOX=1",
    "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox",
};

std::string BareViewPath()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? size_t(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + "ostrel_bare_view";
}

struct Summary
{
    std::vector<double> seconds;
    double peakMiB = 0;
    bool ran = false;
};
std::map<std::string, Summary> g_summary;

void Record(benchmark::State& state, const std::string& name, const RunResult& run)
{
    if (!run.ok) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    state.SetIterationTime(run.seconds);
    Summary& s = g_summary[name];
    s.ran = true;
    s.seconds.push_back(run.seconds);
    s.peakMiB = std::max(s.peakMiB, run.peakMiB);
    state.counters["peak_MiB"] = s.peakMiB;
}

void BM_Ostrel(benchmark::State& state)
{
    const std::string out = Pages().dir.filePath(QStringLiteral("out.xml")).toStdString();
    std::vector<std::string> env = kEngineEnv;
    env.push_back("QT_LOGGING_RULES=ostrel.view.info=true");
    for (auto _ : state) {
        const RunResult run =
            RunUntilReady({OSTREL_PROGRAM_PATH, "reqfile=" + out, "passwd=Ab12Cd34", "name=Jan",
                           "surname=Novák", "phonenum=+420123456789"},
                          env, Pages().work, "document complete, fields written 1", 60);
        Record(state, "ostrel", run);
        if (!run.ok)
            break;
    }
}

void BM_BareView(benchmark::State& state)
{
    for (auto _ : state) {
        const RunResult run = RunUntilReady({BareViewPath(), Pages().dataPage}, kEngineEnv,
                                            Pages().work, "ready", 60);
        Record(state, "bare view", run);
        if (!run.ok)
            break;
    }
}

void BM_HeadlessChromium(benchmark::State& state)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        state.SkipWithError("chromium not found (Debian package chromium)");
        return;
    }
    const std::string profile = Pages().dir.filePath(QStringLiteral("chromium")).toStdString();
    for (auto _ : state) {
        const RunResult run =
            RunUntilReady({chromium.toStdString(), "--headless", "--no-sandbox", "--disable-gpu",
                           "--no-first-run", "--user-data-dir=" + profile, "--dump-dom",
                           "file://" + Pages().dataPage},
                          {}, Pages().work, "</html>", 60);
        Record(state, "headless Chromium", run);
        if (!run.ok)
            break;
    }
}

BENCHMARK(BM_Ostrel)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareView)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessChromium)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? NAN : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Helper processes whose parent ends come back to the bench, which reaps them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Summary& ostrel = g_summary["ostrel"];
    const Summary& bare = g_summary["bare view"];
    const Summary& chromium = g_summary["headless Chromium"];
    std::printf("\nmedian start-up to ready page, peak of the largest process:\n");
    for (const auto& [name, s] : g_summary) {
        if (s.ran)
            std::printf("  %-18s %8.1f ms  %6.1f MiB\n", name.c_str(), Median(s.seconds) * 1000,
                        s.peakMiB);
    }
    bool met = ostrel.ran;
    if (ostrel.ran && chromium.ran) {
        const double ratio = Median(ostrel.seconds) / Median(chromium.seconds);
        std::printf("ostrel / headless Chromium: %.2f (goal <= 0.50)\n", ratio);
        met = met && ratio <= 0.5;
    }
    if (ostrel.ran && bare.ran) {
        const double ratio = Median(ostrel.seconds) / Median(bare.seconds);
        std::printf("ostrel / bare view:         %.2f (goal <= 1.50)\n", ratio);
        met = met && ratio <= 1.5;
    }
    if (ostrel.ran) {
        std::printf("ostrel largest process:     %.1f MiB (goal < 150)\n", ostrel.peakMiB);
        met = met && ostrel.peakMiB < 150;
    }
    std::printf("goals %s\n", met ? "met" : "NOT met");
    return 0;
}
