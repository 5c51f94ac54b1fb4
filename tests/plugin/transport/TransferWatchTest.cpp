// The time limits of an exchange, with made-up times: idle, too slow (also when the connection
// stirs without a countable byte), the whole exchange, and the time the operator spends between
// two sends.
#include <gtest/gtest.h>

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

TEST(TransferWatch, ATrickleIsTooSlowOnceTheSendHasRunTheTimeOut)
{
    // One byte every two seconds: never idle for five seconds.
    TTransferWatch watch(5);
    watch.StartSend(0);
    int64_t total = 0;
    Verdict verdict = Verdict::Running;
    int64_t at = 0;
    for (at = 2000; at <= 20000 && verdict == Verdict::Running; at += 2000) {
        watch.Moved(at, ++total);
        verdict = watch.Check(at);
    }
    EXPECT_EQ(verdict, Verdict::TooSlow);
    EXPECT_EQ(at - 2000, 6000); // the first check after five seconds
    EXPECT_EQ(watch.Describe(verdict), "fewer than 64 bytes a second for 5 s");
}

TEST(TransferWatch, ActivityWithoutCountedBytesIsSlowNotIdle)
{
    // A header line arriving a byte at a time: the connection stirs, no byte is counted yet.
    TTransferWatch watch(2);
    watch.StartSend(0);
    watch.Moved(10, 300); // the request
    Verdict verdict = Verdict::Running;
    int64_t at = 0;
    for (at = 500; at <= 10000 && verdict == Verdict::Running; at += 500) {
        watch.Stirred(at);
        verdict = watch.Check(at);
    }
    EXPECT_EQ(verdict, Verdict::TooSlow);
    EXPECT_EQ(at - 500, 2500); // the request left the window after 2010 ms
}

TEST(TransferWatch, SpeedCountsOverTheLastTimeOutOnly)
{
    TTransferWatch watch(5);
    watch.StartSend(0);
    watch.Moved(100, 100000); // a fast start
    int64_t total = 100000;
    // Then one byte a second: the window that still holds the fast start passes.
    for (int64_t t = 1000; t <= 5000; t += 1000) {
        watch.Moved(t, ++total);
        EXPECT_EQ(watch.Check(t), Verdict::Running) << t;
    }
    watch.Moved(5100, ++total);
    EXPECT_EQ(watch.Check(5100), Verdict::TooSlow);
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
