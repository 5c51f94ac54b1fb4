// The exchange engine without a network: works run on the engine's thread one at a time, the
// host calls they hand over run on the waiting thread in their order, a stop ends the wait at
// once while the work still runs, and an exception ends a work as a failure.
#include "plugin/common/HostCallRelay.h"
#include "plugin/transport/TExchangeEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace quendel;

namespace {

/// A gate a work waits at until the test opens it (or the test's bound runs out).
class TGate
{
public:
    void Open()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool WaitOpen()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

TEST(ExchangeEngine, HostCallsRunOnTheWaitingThreadInTheirOrder)
{
    TExchangeEngine engine;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::string> seen; // touched on the calling thread only
    std::thread::id workThread;
    int answer = 0;
    bool called = false;

    const auto end = engine.Run([&] {
        workThread = std::this_thread::get_id();
        IHostCallRelay* relay = HostCallRelay();
        ASSERT_NE(relay, nullptr);
        for (const char* line : {"one", "two", "three"}) {
            relay->Post([&seen, caller, text = std::string(line)] {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                seen.push_back(text);
            });
        }
        // A question waits for its answer, after the lines before it.
        called = relay->Call([&] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            seen.push_back("question");
            answer = 42;
        });
        relay->Post([&seen] { seen.push_back("after"); });
    });

    EXPECT_EQ(end, TExchangeEngine::TRunEnd::Done);
    EXPECT_NE(workThread, caller);
    EXPECT_TRUE(called);
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two", "three", "question", "after"}));
    EXPECT_EQ(HostCallRelay(), nullptr) << "no relay on the calling thread";
    EXPECT_FALSE(ExchangeInFlight());
}

TEST(ExchangeEngine, StopEndsTheWaitAtOnceWhileTheWorkGoesOn)
{
    TExchangeEngine engine;
    TGate release;
    std::atomic<bool> stopSeen{false};
    std::atomic<bool> hookCalled{false};
    std::atomic<bool> askedAfterStop{true};
    std::vector<std::string> lines;
    bool stopped = false;

    const auto end = engine.Run([&] {
        const TEngineStopHook hook([&] { hookCalled = true; });
        // The operator stops while the work is busy (here: inside a question it handed over).
        HostCallRelay()->Call([&] {
            EXPECT_TRUE(ExchangeInFlight());
            stopped = AbortExchange();
        });
        stopSeen = EngineStopRequested();
        // The work is still busy when the wait has ended; what it hands over now is refused or
        // kept for a later wait.
        EXPECT_TRUE(release.WaitOpen());
        askedAfterStop = HostCallRelay()->Call([&] { lines.push_back("question"); });
        HostCallRelay()->Post([&] { lines.push_back("late line"); });
    });

    EXPECT_EQ(end, TExchangeEngine::TRunEnd::Stopped);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(hookCalled);
    EXPECT_FALSE(AbortExchange()) << "nothing waited for any more";
    release.Open();

    // The next work waits behind the stopped one; the stopped one's line comes first.
    const auto next = engine.Run([&] { HostCallRelay()->Post([&] { lines.push_back("next"); }); });
    EXPECT_EQ(next, TExchangeEngine::TRunEnd::Done);
    EXPECT_TRUE(stopSeen);
    EXPECT_FALSE(askedAfterStop);
    EXPECT_EQ(lines, (std::vector<std::string>{"late line", "next"}));
}

TEST(ExchangeEngine, AnExceptionEndsTheWorkAsAFailure)
{
    TExchangeEngine engine;
    std::string failure;
    EXPECT_EQ(engine.Run([] { throw std::runtime_error("out of luck"); }, &failure),
              TExchangeEngine::TRunEnd::Failed);
    EXPECT_EQ(failure, "out of luck");
    // The thread lives on for the next work.
    bool ran = false;
    EXPECT_EQ(engine.Run([&] { ran = true; }), TExchangeEngine::TRunEnd::Done);
    EXPECT_TRUE(ran);
}

TEST(ExchangeEngine, WorksOfSeveralThreadsRunOneAtATime)
{
    TExchangeEngine engine;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    const auto work = [&] {
        const int now = ++inside;
        most = std::max(most.load(), now);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --inside;
        ++done;
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] { engine.Run(work); });
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(done, 4);
    EXPECT_EQ(most, 1);
}

TEST(ExchangeEngine, AWorkThatRunsAnotherRunsItInPlace)
{
    TExchangeEngine engine;
    std::thread::id outer;
    std::thread::id inner;
    engine.Run([&] {
        outer = std::this_thread::get_id();
        EXPECT_EQ(engine.Run([&] { inner = std::this_thread::get_id(); }),
                  TExchangeEngine::TRunEnd::Done);
    });
    EXPECT_EQ(inner, outer);
}

} // namespace
