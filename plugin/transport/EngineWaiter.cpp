#include "plugin/transport/EngineWaiter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quendel {

namespace {

/// Longest sleep before the pump is called again.
constexpr std::chrono::milliseconds PUMP_INTERVAL{100};

/// One condition for every plain wait: a wake makes each of them pump once more, which costs a
/// thread that had nothing to do only a look at its queue.
class TPlainEngineWaiter : public IEngineWaiter
{
public:
    void Wait(const std::function<bool()>& pump) override
    {
        std::uint64_t seen = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            seen = m_wakes;
        }
        while (pump()) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_woken.wait_for(lock, PUMP_INTERVAL, [&] { return m_wakes != seen; });
            seen = m_wakes;
        }
    }

    void Wake() override
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            ++m_wakes;
        }
        m_woken.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    std::uint64_t m_wakes = 0;
};

std::atomic<IEngineWaiter*> g_default{nullptr};

} // namespace

IEngineWaiter& PlainEngineWaiter()
{
    static TPlainEngineWaiter waiter;
    return waiter;
}

IEngineWaiter& EngineWaiter()
{
    IEngineWaiter* waiter = g_default.load();
    return waiter != nullptr ? *waiter : PlainEngineWaiter();
}

void SetDefaultEngineWaiter(IEngineWaiter* waiter)
{
    g_default.store(waiter);
}

} // namespace quendel
