// Start-up of the form program: from starting ostrel until its data page is ready (loaded, the
// field values written and the field states applied), against a bare QWebEngineView program
// (ostrel_bare_view) that loads the same page and does nothing else, with the same engine set-up.
// Both are started afresh each round, in turn, offscreen and under X11 (an Xvfb of the bench's
// own when DISPLAY is not set), with no engine variables in their environment: the set-up is the
// programs' own, as an operator starts them.
//
// At the ready signal (ostrel: its "document complete, fields written 1" diagnostic line; the bare
// view: "ready") the bench reads, over the program's whole process tree (the engine's helper
// processes included), stopped there with SIGSTOP:
//   - memory: the Pss line of /proc/<pid>/smaps_rollup, summed (shared pages counted once);
//   - CPU time: user + system time of every process, threads that ended included, from wait4 as
//     the tree is killed and reaped.
// The figures are medians over the rounds; the CPU ratio and the PSS difference are the medians
// of the per-round ratios and differences.
// Goals: CPU <= 1.10 x the bare view, PSS <= the bare view + 5 MiB, and ostrel's PSS under X11
// <= 120 MiB.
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

namespace {

using Clock = std::chrono::steady_clock;

struct RunResult
{
    bool ok = false;
    double cpuSeconds = 0;
    double pssMiB = 0;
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

double PssMiBOf(pid_t pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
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

// Starts `args` in `directory` and waits until `marker` appears in its standard output or
// error; then reads the process tree's CPU time and PSS.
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
    const auto deadline = start + std::chrono::seconds(60);
    while (Clock::now() < deadline && output.find(marker) == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, std::size_t(n));
    }
    // Ready: the tree is stopped where it is, its memory read, then it is ended and its CPU time
    // read as it is reaped.
    kill(-pid, SIGSTOP);
    if (output.find(marker) != std::string::npos) {
        result.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        for (const pid_t member : ProcessTree(pid)) {
            result.pssMiB += PssMiBOf(member);
            ++result.processes;
        }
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

struct Figures
{
    std::vector<double> cpu;
    std::vector<double> pss;
    std::vector<double> wall;
    std::vector<int> processes;

    void Add(const RunResult& run)
    {
        cpu.push_back(run.cpuSeconds);
        pss.push_back(run.pssMiB);
        wall.push_back(run.wallSeconds);
        processes.push_back(run.processes);
    }
};

// The cost of exposing the pages to assistive technology: ostrel under X11 as a screen reader
// meets it against ostrel as everyone else does, in turn. The listening screen reader is given by
// its sign that ostrel reads, an accessibility bus address (one that nothing answers: the engine
// builds the pages' tree, nobody reads it). Informative lines, no goal.
bool PrintAccessibilityCost(const std::vector<std::string>& ostrel, const PageCopy& pages,
                            const std::string& display, int rounds)
{
    const std::vector<std::string> plain = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display,
                                            "QT_LOGGING_RULES=ostrel.view.info=true"};
    std::vector<std::string> listening = plain;
    listening.push_back("AT_SPI_BUS_ADDRESS=unix:path=/nonexistent/quendel-bench-at-spi");
    Figures off;
    Figures on;
    for (int round = 0; round < rounds; ++round) {
        // The one that goes first alternates.
        for (const bool listen : {round % 2 == 0, round % 2 != 0}) {
            const RunResult run = RunUntilReady(ostrel, Environment(listen ? listening : plain),
                                                pages.work, "document complete, fields written 1");
            if (!run.ok) {
                std::fprintf(stderr, "ostrel_bench (assistive technology): %s\n",
                             run.error.c_str());
                return false;
            }
            (listen ? on : off).Add(run);
        }
    }
    for (const auto& [what, figures] : {std::pair<const char*, const Figures*>{"off", &off},
                                        std::pair<const char*, const Figures*>{"on", &on}})
        std::printf("ostrel xvfb      assistive technology %-3s: %6.0f ms CPU, %6.1f MiB PSS, "
                    "ready after %.0f ms (median of %zu rounds)\n",
                    what, bench::Median(figures->cpu) * 1000, bench::Median(figures->pss),
                    bench::Median(figures->wall) * 1000, figures->cpu.size());
    return true;
}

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
    const std::vector<std::string> ostrel = {OSTREL_PROGRAM_PATH, "reqfile=" + out,
                                             "passwd=Ab12Cd34",   "name=Jan",
                                             "surname=Novák",     "phonenum=+420123456789"};
    const std::vector<std::string> bare = {bench::SelfDirectory() + "ostrel_bare_view",
                                           pages.dataPage};

    bool ok = true;
    for (const auto& [platform, extra] :
         {std::pair<std::string, std::vector<std::string>>{"offscreen",
                                                           {"QT_QPA_PLATFORM=offscreen"}},
          std::pair<std::string, std::vector<std::string>>{
              "xvfb", {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display}}}) {
        std::vector<std::string> ostrelEnv = extra;
        ostrelEnv.push_back("QT_LOGGING_RULES=ostrel.view.info=true");
        Figures ours;
        Figures theirs;
        std::vector<double> cpuRatios;
        std::vector<double> pssDifferences;
        for (int round = 0; round < rounds; ++round) {
            const auto runOurs = [&] {
                return RunUntilReady(ostrel, Environment(ostrelEnv), pages.work,
                                     "document complete, fields written 1");
            };
            const auto runBare = [&] {
                return RunUntilReady(bare, Environment(extra), pages.work, "ready");
            };
            RunResult a;
            RunResult b;
            if (round % 2 == 0) {
                a = runOurs();
                b = runBare();
            } else {
                b = runBare();
                a = runOurs();
            }
            if (!a.ok || !b.ok) {
                std::fprintf(stderr, "ostrel_bench (%s): %s\n", platform.c_str(),
                             (!a.ok ? "ostrel " + a.error : "bare view " + b.error).c_str());
                ok = false;
                break;
            }
            ours.Add(a);
            theirs.Add(b);
            if (b.cpuSeconds > 0)
                cpuRatios.push_back(a.cpuSeconds / b.cpuSeconds);
            pssDifferences.push_back(a.pssMiB - b.pssMiB);
        }
        if (ours.cpu.empty())
            continue;
        std::printf("ostrel %-9s ostrel:    %6.0f ms CPU, %6.1f MiB PSS in %d processes, ready "
                    "after %.0f ms\n",
                    platform.c_str(), bench::Median(ours.cpu) * 1000, bench::Median(ours.pss),
                    ours.processes.back(), bench::Median(ours.wall) * 1000);
        std::printf("ostrel %-9s bare view: %6.0f ms CPU, %6.1f MiB PSS in %d processes, ready "
                    "after %.0f ms (median of %zu rounds)\n",
                    platform.c_str(), bench::Median(theirs.cpu) * 1000, bench::Median(theirs.pss),
                    theirs.processes.back(), bench::Median(theirs.wall) * 1000, ours.cpu.size());
        std::printf("ostrel %-9s per round: CPU ratio %.3f..%.3f, PSS difference %.1f..%.1f MiB\n",
                    platform.c_str(), *std::min_element(cpuRatios.begin(), cpuRatios.end()),
                    *std::max_element(cpuRatios.begin(), cpuRatios.end()),
                    *std::min_element(pssDifferences.begin(), pssDifferences.end()),
                    *std::max_element(pssDifferences.begin(), pssDifferences.end()));
        bench::PrintRatio("ostrel_cpu_" + platform, bench::Median(cpuRatios), 1.10);
        bench::PrintRatio("ostrel_pss_over_bare_MiB_" + platform, bench::Median(pssDifferences), 5);
        if (platform == "xvfb")
            bench::PrintRatio("ostrel_pss_xvfb_MiB", bench::Median(ours.pss), 120);
    }
    ok = PrintAccessibilityCost(ostrel, pages, display, rounds) && ok;
    return ok ? 0 : 1;
}
