// The time limits of an exchange, with made-up times: idle, silences shorter than the time-out
// however many (also when the connection stirs without a countable byte), the whole exchange,
// and the time the operator spends between two sends.
#include <gtest/gtest.h>

#include <vector>

#include "plugin/transport/TTransferWatch.h"

using namespace quendel;
using Verdict = TTransferWatch::Verdict;

namespace {

/// Moves `bytesPerSecond` every 100 ms from `from` to `to` (ms), checking at each step; returns
/// the first verdict other than Running, or Running.
Verdict Flow(TTransferWatch& watch, int64_t& total, int64_t from, int64_t to,
             int64_t bytesPerSecond)
{
    for (int64_t t = from + 100; t <= to; t += 100) {
        total += bytesPerSecond / 10;
        watch.Moved(t, total);
        if (const Verdict verdict = watch.Check(t); verdict != Verdict::Running)
            return verdict;
    }
    return Verdict::Running;
}

} // namespace

TEST(TransferWatch, NothingMovingForTheTimeOutIsIdle)
{
    TTransferWatch watch(5);
    watch.StartSend(1000);
    EXPECT_EQ(watch.Check(5999), Verdict::Running);
    watch.Moved(3000, 400); // the request went out
    EXPECT_EQ(watch.Check(7999), Verdict::Running);
    EXPECT_EQ(watch.Check(8000), Verdict::Idle);
    EXPECT_EQ(watch.Check(8100), Verdict::Idle); // the first limit reached is kept
    EXPECT_EQ(watch.Describe(watch.Reached()), "nothing sent or received for 5 s");
}

// Per-operation time-outs of T let a server be silent for up to T between bytes as often as it
// likes; only the deadline (3 T) ends such an exchange. Each row is a timeline of one send: at
// each step the bytes counted so far (-1: the connection stirs, no byte counted).
TEST(TransferWatch, SilencesShorterThanTheTimeOutEndOnlyAtTheDeadline)
{
    struct Step
    {
        int64_t at;
        int64_t total;
    };
    struct Row
    {
        const char* name;
        int timeout;
        std::vector<Step> steps;
        int64_t checkedUntil;
        Verdict verdict;
        int64_t reachedAt; // first check (every 10 ms) that gives the verdict
    };
    std::vector<Step> trickle; // one byte every two seconds
    for (int64_t at = 2000; at <= 20000; at += 2000)
        trickle.push_back({at, at / 2000});
    std::vector<Step> stirring{{10, 300}}; // the request, then a header line byte by byte
    for (int64_t at = 500; at <= 10000; at += 500)
        stirring.push_back({at, -1});
    const Row rows[] = {
        {"300-byte request, 9 s pause, part, 9 s pause, rest", 10,
         {{50, 300}, {9050, 600}, {18050, 1400}}, 18050, Verdict::Running, 0},
        {"the same pauses beyond the deadline", 10,
         {{50, 300}, {9050, 600}, {18050, 900}, {27050, 1200}}, 31000, Verdict::Deadline, 30000},
        {"one byte every two seconds", 5, trickle, 20000, Verdict::Deadline, 15000},
        {"activity without counted bytes", 2, stirring, 10000, Verdict::Deadline, 6000},
        {"a pause of the time-out", 10, {{50, 300}, {10100, 600}}, 12000, Verdict::Idle, 10050},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTransferWatch watch(row.timeout);
        watch.StartSend(0);
        std::size_t next = 0;
        Verdict verdict = Verdict::Running;
        int64_t reachedAt = 0;
        for (int64_t t = 0; t <= row.checkedUntil && verdict == Verdict::Running; t += 10) {
            for (; next < row.steps.size() && row.steps[next].at <= t; ++next) {
                if (row.steps[next].total < 0)
                    watch.Stirred(t);
                else
                    watch.Moved(t, row.steps[next].total);
            }
            verdict = watch.Check(t);
            reachedAt = t;
        }
        EXPECT_EQ(verdict, row.verdict);
        if (row.verdict != Verdict::Running) {
            EXPECT_EQ(reachedAt, row.reachedAt);
        }
    }
}

TEST(TransferWatch, AHealthyFlowRunsUntilTheExchangeDeadline)
{
    TTransferWatch watch(2); // deadline 6 s
    int64_t total = 0;
    watch.StartSend(0);
    EXPECT_EQ(Flow(watch, total, 0, 5900, 1000), Verdict::Running);
    EXPECT_EQ(watch.RemainingMs(5900), 100);
    EXPECT_EQ(Flow(watch, total, 5900, 7000, 1000), Verdict::Deadline);
    EXPECT_EQ(watch.Describe(Verdict::Deadline), "the exchange took longer than 6 s");
}

TEST(TransferWatch, TheDeadlineCoversAllSendsButNotTheTimeBetweenThem)
{
    TTransferWatch watch(2); // deadline 6 s
    int64_t total = 0;
    watch.StartSend(0);
    EXPECT_EQ(Flow(watch, total, 0, 4000, 1000), Verdict::Running);
    watch.EndSend(4000);
    EXPECT_EQ(watch.RemainingMs(60000), 2000); // a minute in a dialog costs nothing

    total = 0;
    watch.StartSend(60000);
    EXPECT_EQ(watch.Check(60000), Verdict::Running); // a new send starts fresh
    EXPECT_EQ(Flow(watch, total, 60000, 61900, 1000), Verdict::Running);
    EXPECT_EQ(Flow(watch, total, 61900, 63000, 1000), Verdict::Deadline);
    EXPECT_EQ(watch.RemainingMs(63000), 0);
}

TEST(TransferWatch, ZeroTimeOutMeansOneSecond)
{
    for (int timeout : {0, -5, 1}) {
        TTransferWatch watch(timeout);
        EXPECT_EQ(watch.TimeoutMs(), 1000) << timeout;
        watch.StartSend(0);
        EXPECT_EQ(watch.Check(999), Verdict::Running) << timeout;
        EXPECT_EQ(watch.Check(1000), Verdict::Idle) << timeout;
    }
}
