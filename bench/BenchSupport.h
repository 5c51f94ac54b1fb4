// What the benchmarks share: measuring one piece of work in the calling thread (CPU time when run
// as it is, instructions when run under callgrind), interleaved rounds against an anchor, the
// median, and the RATIO lines that scripts/bench.sh collects.
#pragma once

// Without valgrind's headers (package valgrind) the benchmarks still build and measure CPU time.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

/// The folder of this program (with a trailing '/'), where the other programs of the build are.
inline std::string SelfDirectory()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, n > 0 ? std::size_t(n) : 0);
    return path.substr(0, path.rfind('/') + 1);
}

/// A null-terminated argument vector over strings that outlive it, for posix_spawn.
inline std::vector<char*> Argv(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// Cost of one piece of work. Run as it is: CPU seconds (of the process or of the calling thread,
/// as chosen). Under callgrind: instructions executed by the whole process between two client
/// requests, read back from the dump that the second one writes; scripts/bench.sh starts the
/// program with --callgrind-out-file=$BENCH_CALLGRIND_OUT so that the dumps can be found.
class Meter
{
public:
    enum class Scope
    {
        Thread,
        Process
    };

    explicit Meter(Scope scope = Scope::Thread) : m_scope(scope)
    {
        if (const char* out = std::getenv("BENCH_CALLGRIND_OUT"); out != nullptr && *out != '\0')
            m_dumpBase = out;
    }

    static bool UnderCallgrind() { return RUNNING_ON_VALGRIND != 0; }

    /// "instructions" or "CPU us"; the figures Measure returns are in this unit.
    const char* Unit() const { return UnderCallgrind() ? "instructions" : "CPU us"; }

    /// The cost of one call of work (the mean of `repeat` calls when run natively; under
    /// callgrind one call is exact). NAN when the dump cannot be read.
    double Measure(const std::function<void()>& work, int repeat = 1)
    {
        if (UnderCallgrind()) {
            CALLGRIND_ZERO_STATS;
            work();
            CALLGRIND_DUMP_STATS_AT("bench");
            return ReadDump();
        }
        const double start = Now();
        for (int i = 0; i < repeat; ++i)
            work();
        return (Now() - start) * 1e6 / repeat;
    }

private:
    double Now() const
    {
        return m_scope == Scope::Thread ? ThreadCpuSeconds() : ProcessCpuSeconds();
    }

    double ReadDump()
    {
        ++m_dumps;
        if (m_dumpBase.empty())
            return NAN;
        const std::string path = m_dumpBase + "." + std::to_string(m_dumps);
        std::ifstream in(path);
        std::string line;
        double total = NAN;
        while (std::getline(in, line)) {
            if (line.rfind("totals:", 0) == 0)
                total = std::atof(line.c_str() + 7);
        }
        std::remove(path.c_str());
        return total;
    }

    Scope m_scope;
    std::string m_dumpBase;
    int m_dumps = 0;
};

/// Figures of one comparison: our cost and the anchor's in each round.
struct Comparison
{
    std::vector<double> ours;
    std::vector<double> anchor;

    /// Median of the per-round ratios (rounds with an unreadable figure left out).
    double Ratio() const
    {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ours.size() && i < anchor.size(); ++i) {
            if (std::isfinite(ours[i]) && std::isfinite(anchor[i]) && anchor[i] > 0)
                ratios.push_back(ours[i] / anchor[i]);
        }
        return Median(ratios);
    }
};

/// Runs `rounds` rounds; each measures ours and the anchor once, in turn, the one that goes
/// first alternating from round to round so that neither always runs on a warmer cache.
inline Comparison Interleave(Meter& meter, int rounds, int repeat,
                             const std::function<void()>& ours, const std::function<void()>& anchor)
{
    Comparison result;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            result.ours.push_back(meter.Measure(ours, repeat));
            result.anchor.push_back(meter.Measure(anchor, repeat));
        } else {
            result.anchor.push_back(meter.Measure(anchor, repeat));
            result.ours.push_back(meter.Measure(ours, repeat));
        }
    }
    return result;
}

/// The machine-readable line of one goal: "RATIO <name> <value> (goal <=<limit>)".
inline void PrintRatio(const std::string& name, double value, double limit)
{
    std::printf("RATIO %s %.3f (goal <=%g)\n", name.c_str(), value, limit);
    std::fflush(stdout);
}

} // namespace bench
