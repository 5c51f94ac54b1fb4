// The form program's memory and CPU as an office meets them: ostrel started alone, as the plug-in
// starts it, under X11 (an Xvfb of the bench's own when DISPLAY is not set), with no engine
// variables in its environment, measured at a steady state: STEADY_SECONDS after its data page is
// ready (loaded, the field values written and the field states applied). Two anchors showing the
// same page from disk, each started the same way:
//   - a default QWebEngineView program (ostrel_bare_view --default): what Qt gives by itself;
//   - the same view with our engine set-up (PrepareWebEngine): what ostrel's frame, toolbar,
//     busy window and page work add.
// Each round starts the programs afresh, in turn (the order rotating from round to round). A fourth
// run, informative, is ostrel as a screen reader meets it: with the sign of a listening screen
// reader that ostrel reads (an accessibility bus address, one that nothing answers), so that the
// engine builds the pages' accessibility tree, which nobody reads here; the difference to ostrel
// is the tree's cost.
//
// PSS splits a shared page among all the processes that map it, so another program using Qt
// WebEngine on the machine takes part of the engine's library pages off ours. The bench therefore
// refuses to measure while a Qt WebEngine process that is not its own is alive: it waits for a
// quiet moment before each program and checks again at the moment of measuring, measuring the
// round again when one appeared (bounded), and gives up with a message after QUIET_WAIT_SECONDS.
//
// At the steady state the program's whole process tree (the engine's helper processes included)
// is stopped with SIGSTOP and read:
//   - memory: Pss of /proc/<pid>/smaps_rollup summed over the tree, with its anonymous and its
//     file-backed (libraries, fonts) parts apart;
//   - CPU time: user + system time of every process, threads that ended included: from the start
//     to the ready signal (/proc/<pid>/stat read at that moment; the goal, the start-up's cost)
//     and to the steady state (wait4 as the tree is killed and reaped; informative, since in
//     those seconds ostrel's caret blinks in the first field while the bare views show no caret).
// Figures are medians over the rounds; ratios and differences are medians of per-round ones.
// Goals: ostrel's PSS <= 0.65 of the default view's, <= the engine-set-up view's + 3 MiB, and its
// CPU <= 1.05 x the engine-set-up view's.
//   build/bin/ostrel_bench [rounds]
#include "BenchSupport.h"
#include "OwnXvfb.h"
#include "TestPaths.h"
#include "form/pages/Pages.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int STEADY_SECONDS = 5;
constexpr int QUIET_WAIT_SECONDS = 300;

struct Pss
{
    double total = 0;
    double anon = 0;
    double file = 0;
    double shmem = 0;
};

struct RunResult
{
    bool ok = false;
    bool disturbed = false; ///< another engine process was alive when it was measured
    double cpuSeconds = 0;      ///< start to the steady state, from wait4
    double cpuToReadySeconds = 0; ///< start to the ready signal, from /proc
    Pss pss;
    int processes = 0;
    double wallSeconds = 0;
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

std::vector<pid_t> ProcessTree(pid_t root)
{
    const std::map<pid_t, pid_t> parents = ParentsOfAll();
    std::vector<pid_t> tree;
    for (const auto& [pid, parent] : parents) {
        pid_t p = pid;
        for (int depth = 0; depth < 16 && p > 1; ++depth) {
            if (p == root) {
                tree.push_back(pid);
                break;
            }
            const auto it = parents.find(p);
            if (it == parents.end())
                break;
            p = it->second;
        }
    }
    return tree;
}

void AddPssOf(pid_t pid, Pss& pss)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        const double mib = line.mid(colon + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
        const QByteArray name = line.left(colon);
        if (name == "Pss")
            pss.total += mib;
        else if (name == "Pss_Anon")
            pss.anon += mib;
        else if (name == "Pss_File")
            pss.file += mib;
        else if (name == "Pss_Shmem")
            pss.shmem += mib;
    }
}

// CPU time (user + system) of the processes so far, their ended threads and reaped children
// included, from /proc/<pid>/stat.
double CpuSecondsOf(const std::vector<pid_t>& tree)
{
    static const double ticks = double(sysconf(_SC_CLK_TCK));
    double seconds = 0;
    for (const pid_t pid : tree) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // After "pid (comm) ": state is field 3, utime 14, stime 15, cutime 16, cstime 17.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        for (int field = 14; field <= 17 && fields.size() > field - 3; ++field)
            seconds += fields[field - 3].toDouble() / ticks;
    }
    return seconds;
}

// Qt WebEngine helper processes alive on the machine outside `ours` (their names are cut to 15
// characters by the kernel).
std::vector<pid_t> ForeignEngineProcesses(const std::vector<pid_t>& ours)
{
    std::vector<pid_t> foreign;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number || std::find(ours.begin(), ours.end(), pid) != ours.end())
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "QtWebEngineProc")
            foreign.push_back(pid);
    }
    return foreign;
}

// Waits until no other Qt WebEngine process is alive; false after `seconds`.
bool WaitForQuiet(int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    bool told = false;
    for (;;) {
        const std::vector<pid_t> foreign = ForeignEngineProcesses({});
        if (foreign.empty())
            return true;
        if (Clock::now() > end)
            return false;
        if (!told) {
            std::fprintf(stderr,
                         "ostrel_bench: waiting until no other Qt WebEngine process is "
                         "alive (pid %d, ...)\n",
                         int(foreign.front()));
            told = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

// Ends the process group of `pid` at once and reaps every process of it (the bench is a
// subreaper, so the engine's helper processes come back to it), adding up their CPU time: each
// one's user and system time, its ended threads included, from wait4. The bench's other
// children (its Xvfb) stay.
double KillAndReap(pid_t pid)
{
    kill(-pid, SIGKILL);
    double seconds = 0;
    rusage usage{};
    while (wait4(-pid, nullptr, 0, &usage) > 0) {
        seconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    return seconds;
}

// The environment of the programs: the bench's own without any engine or Qt Quick variable, so
// that the programs run with their own set-up, plus `extra`.
std::vector<std::string> Environment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QTWEBENGINE_", 0) == 0 || entry.rfind("QT_QUICK_", 0) == 0 ||
            entry.rfind("QSG_", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
            entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("QT_LOGGING_RULES=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Starts `args` in `directory`, waits until `marker` appears in its standard output or error and
// STEADY_SECONDS more; then reads the process tree's PSS and CPU time.
RunResult RunUntilReady(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::string& directory, const std::string& marker)
{
    RunResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        result.error = "pipe";
        return result;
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
    auto deadline = start + std::chrono::seconds(60);
    bool ready = false;
    // Its output is read on to the end of the steady seconds, so that it never waits on the pipe.
    while (Clock::now() < deadline) {
        if (!ready && output.find(marker) != std::string::npos) {
            ready = true;
            result.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            result.cpuToReadySeconds = CpuSecondsOf(ProcessTree(pid));
            deadline = Clock::now() + std::chrono::seconds(STEADY_SECONDS);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, int(std::clamp<long long>(left.count(), 1, 1000))) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, std::size_t(n));
    }
    // Steady: the tree is stopped where it is, its memory read, then it is ended and its CPU time
    // read as it is reaped.
    kill(-pid, SIGSTOP);
    if (ready) {
        const std::vector<pid_t> tree = ProcessTree(pid);
        for (const pid_t member : tree) {
            AddPssOf(member, result.pss);
            ++result.processes;
        }
        result.disturbed = !ForeignEngineProcesses(tree).empty();
        result.ok = true;
    } else {
        result.error = "not ready; output: " + output.substr(0, 400);
    }
    close(fds[0]);
    result.cpuSeconds = KillAndReap(pid);
    return result;
}

// The page files on disk under lower-case names, as the pages refer to each other, and the work
// directory of ostrel with a definition file that sets field states, like a real one.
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

// The figures of one program over the rounds.
struct Figures
{
    std::vector<RunResult> runs;

    std::vector<double> Of(double (*field)(const RunResult&)) const
    {
        std::vector<double> values;
        for (const RunResult& run : runs)
            values.push_back(field(run));
        return values;
    }
    double Median(double (*field)(const RunResult&)) const { return bench::Median(Of(field)); }

    void Print(const char* name) const
    {
        std::printf("ostrel xvfb %-13s %4.0f ms CPU to ready, %4.0f to the steady state; PSS %6.1f "
                    "MiB (anonymous %5.1f, file %5.1f, shared memory %4.1f) in %d processes, "
                    "ready after %.0f ms\n",
                    name, Median([](const RunResult& r) { return r.cpuToReadySeconds * 1000; }),
                    Median([](const RunResult& r) { return r.cpuSeconds * 1000; }),
                    Median([](const RunResult& r) { return r.pss.total; }),
                    Median([](const RunResult& r) { return r.pss.anon; }),
                    Median([](const RunResult& r) { return r.pss.file; }),
                    Median([](const RunResult& r) { return r.pss.shmem; }),
                    runs.empty() ? 0 : runs.back().processes,
                    Median([](const RunResult& r) { return r.wallSeconds * 1000; }));
    }
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Helper processes whose parent ends come back to the bench, which reaps them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    PageCopy pages;
    bench::OwnXvfb xvfb;
    std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    if (display.empty()) {
        if (!xvfb.Start()) {
            std::fprintf(stderr, "ostrel_bench: no display and Xvfb does not start\n");
            return 1;
        }
        display = xvfb.display;
    }

    const std::string out = pages.dir.filePath(QStringLiteral("out.xml")).toStdString();
    const std::vector<std::string> x11 = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display};
    struct Program
    {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string marker;
    };
    std::vector<std::string> ostrelEnv = x11;
    // ostrel keeps its diagnostics off stderr unless asked; its ready line is one of them.
    ostrelEnv.push_back("OSTREL_DEBUG=1");
    ostrelEnv.push_back("QT_LOGGING_RULES=ostrel.view.info=true");
    // The default view is started as the engine needs it here: without the sandbox under the
    // super-user, which ostrel's own set-up also does.
    std::vector<std::string> defaultEnv = x11;
    if (geteuid() == 0)
        defaultEnv.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    const std::string view = bench::SelfDirectory() + "ostrel_bare_view";
    Program programs[] = {
        {"ostrel",
         {OSTREL_PROGRAM_PATH, "reqfile=" + out, "passwd=Ab12Cd34", "name=Jan", "surname=Novák",
          "phonenum=+420123456789"},
         ostrelEnv,
         "document complete, fields written 1"},
        {"set-up view", {view, pages.dataPage}, x11, "ready"},
        {"default view", {view, "--default", pages.dataPage}, defaultEnv, "ready"},
        {"ostrel + AT", {}, ostrelEnv, "document complete, fields written 1"},
    };
    constexpr int kPrograms = 4;
    programs[3].args = programs[0].args;
    programs[3].env.push_back("AT_SPI_BUS_ADDRESS=unix:path=/nonexistent/quendel-bench-at-spi");

    Figures figures[kPrograms];
    std::vector<double> overDefault;
    std::vector<double> overBare;
    std::vector<double> cpuRatios;
    std::vector<double> accessCpu; // ostrel + AT over ostrel
    std::vector<double> accessPss;
    int remeasured = 0;
    for (int round = 0; round < rounds; ++round) {
        RunResult runs[kPrograms];
        bool ok = true;
        for (int i = 0; i < kPrograms && ok; ++i) {
            const int which = (round + i) % kPrograms;
            const Program& program = programs[which];
            for (;;) {
                if (!WaitForQuiet(QUIET_WAIT_SECONDS)) {
                    std::fprintf(stderr,
                                 "ostrel_bench: refused: other Qt WebEngine processes "
                                 "stayed alive for %d s\n",
                                 QUIET_WAIT_SECONDS);
                    return 2;
                }
                runs[which] = RunUntilReady(program.args, Environment(program.env), pages.work,
                                            program.marker);
                if (!runs[which].ok || !runs[which].disturbed)
                    break;
                if (++remeasured > 3 * rounds) {
                    std::fprintf(stderr, "ostrel_bench: refused: other Qt WebEngine processes "
                                         "keep appearing\n");
                    return 2;
                }
            }
            if (!runs[which].ok) {
                std::fprintf(stderr, "ostrel_bench: %s %s\n", program.name,
                             runs[which].error.c_str());
                ok = false;
            }
        }
        if (!ok)
            return 1;
        for (int i = 0; i < kPrograms; ++i)
            figures[i].runs.push_back(runs[i]);
        overDefault.push_back(runs[0].pss.total / runs[2].pss.total);
        overBare.push_back(runs[0].pss.total - runs[1].pss.total);
        if (runs[1].cpuToReadySeconds > 0)
            cpuRatios.push_back(runs[0].cpuToReadySeconds / runs[1].cpuToReadySeconds);
        if (runs[0].cpuToReadySeconds > 0)
            accessCpu.push_back(runs[3].cpuToReadySeconds / runs[0].cpuToReadySeconds);
        accessPss.push_back(runs[3].pss.total - runs[0].pss.total);
    }
    for (int i = 0; i < kPrograms; ++i)
        figures[i].Print(programs[i].name);
    std::printf("ostrel xvfb: median of %d rounds, measured %d s after ready, alone (%d "
                "measurements repeated because another engine process appeared); per round: "
                "PSS over the set-up view %.1f..%.1f MiB, CPU ratio %.3f..%.3f\n",
                rounds, STEADY_SECONDS, remeasured,
                *std::min_element(overBare.begin(), overBare.end()),
                *std::max_element(overBare.begin(), overBare.end()),
                *std::min_element(cpuRatios.begin(), cpuRatios.end()),
                *std::max_element(cpuRatios.begin(), cpuRatios.end()));
    std::printf("ostrel xvfb with a screen reader listening (informative): CPU to ready %.3f x, "
                "PSS %+.1f MiB against ostrel (medians of the per-round figures)\n",
                bench::Median(accessCpu), bench::Median(accessPss));
    bench::PrintRatio("ostrel_pss_vs_default_view", bench::Median(overDefault), 0.65);
    bench::PrintRatio("ostrel_pss_over_bare_MiB", bench::Median(overBare), 3);
    bench::PrintRatio("ostrel_cpu_xvfb", bench::Median(cpuRatios), 1.05);
    return 0;
}
