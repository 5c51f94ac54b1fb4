/*
 * Runs each queued work on one engine thread while the thread that called Run waits in its waiter,
 * running the host calls the work hands over through its TJob. Enqueue starts the thread with the
 * first work; Serve takes one job at a time, keeps it in m_current so Shutdown can reach its stop
 * hook, and wakes its waiter when the work ends. Pump runs on the waiting thread, first the
 * orphaned posts of stopped waits, then the job's own calls in order. Stop, reached through
 * AbortExchange, lets Run return while the work may still be running. All job state except
 * stopRequested is guarded by m_mutex and signalled through m_changed.
 */
#include "plugin/transport/TExchangeEngine.h"

#include "plugin/common/HostCallRelay.h"
#include "plugin/transport/EngineWaiter.h"

#include <atomic>
#include <exception>

namespace quendel {

namespace {

/// A host call handed over by the work; `sync` ones are waited for.
struct TCall
{
    std::function<void()> call;
    bool sync = false;
    bool done = false; ///< guarded by the engine's mutex
    // Stays false when Stop set done first, so Call reports the question as refused.
    bool ran = false;
};

/// The work that the calling thread waits for, innermost first.
struct TWaited
{
    TExchangeEngine* engine = nullptr;
    void* job = nullptr;
};
// TWaitedScope saves and restores it, so a Run nested inside a host call marks its own job and
// AbortExchange stops the innermost wait.
thread_local TWaited t_waited;

// Atomic because ExchangeEngine() may be asked from any thread.
std::atomic<TExchangeEngine*> g_installed{nullptr};

void RunSafely(const std::function<void()>& call)
{
    // A host call that throws must not end the wait: what it left undone is its own failure.
    try {
        call();
    } catch (...) {
    }
}

} // namespace

struct TExchangeEngine::TJob : public IHostCallRelay
{
    TJob(TExchangeEngine& owner, std::function<void()> task, IEngineWaiter& waitedBy)
        : engine(owner), work(std::move(task)), waiter(waitedBy)
    {
    }

    // Once the wait has stopped, the call goes to m_orphans and runs at the start of the next wait
    // on this engine; otherwise it queues behind the job's earlier calls.
    void Post(std::function<void()> call) override
    {
        {
            const std::lock_guard<std::mutex> lock(engine.m_mutex);
            if (stopped) {
                engine.m_orphans.push_back(std::move(call));
                return;
            }
            auto item = std::make_shared<TCall>();
            item->call = std::move(call);
            calls.push_back(std::move(item));
        }
        waiter.Wake();
    }

    // Blocks the engine thread until Pump has run the call or Stop has answered it; the shared
    // item stays alive after Pump swaps the queue out.
    bool Call(const std::function<void()>& call) override
    {
        auto item = std::make_shared<TCall>();
        item->call = call;
        item->sync = true;
        {
            const std::lock_guard<std::mutex> lock(engine.m_mutex);
            if (stopped)
                return false;
            calls.push_back(item);
        }
        waiter.Wake();
        std::unique_lock<std::mutex> lock(engine.m_mutex);
        // Woken by Pump after each synchronous call and by Stop; ran tells those two apart.
        engine.m_changed.wait(lock, [&] { return item->done; });
        return item->ran;
    }

    TExchangeEngine& engine;
    std::function<void()> work;
    IEngineWaiter& waiter;
    // Atomic so EngineStopRequested can read it on the engine thread without taking the mutex.
    std::atomic<bool> stopRequested{false};
    // Guarded by the engine's mutex.
    std::deque<std::shared_ptr<TCall>> calls;
    std::function<void()> stopHook;
    bool finished = false;
    bool stopped = false; ///< the waiting thread gave up on it
    bool failed = false;
    std::string failure;
};

namespace {

// Set by Serve for the length of a work, so Run, EngineStopRequested and TEngineStopHook on the
// engine thread find the job.
thread_local TExchangeEngine::TJob* t_engineJob = nullptr;

/// Marks the work the calling thread waits for, for the scope.
class TWaitedScope
{
public:
    TWaitedScope(TExchangeEngine* engine, void* job) : m_previous(t_waited)
    {
        t_waited = TWaited{engine, job};
    }
    ~TWaitedScope() { t_waited = m_previous; }
    TWaitedScope(const TWaitedScope&) = delete;
    TWaitedScope& operator=(const TWaitedScope&) = delete;

private:
    TWaited m_previous;
};

} // namespace

TExchangeEngine::TExchangeEngine() = default;

TExchangeEngine::~TExchangeEngine()
{
    Shutdown();
}

void TExchangeEngine::Shutdown()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        // Queued jobs still pass through Serve, but with stopRequested set they skip their work
        // and only wake their waiters.
        for (const std::shared_ptr<TJob>& job : m_queue)
            job->stopRequested = true;
        if (m_current) {
            m_current->stopRequested = true;
            if (m_current->stopHook)
                m_current->stopHook();
        }
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // No thread is left to use the kept connection; the next work starts afresh.
    m_runSession.Reset();
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared after the join so a later Enqueue can start a fresh thread.
    m_quit = false;
}

TExchangeEngine::TRunEnd TExchangeEngine::Run(std::function<void()> work, std::string* failure)
{
    if (!work)
        return TRunEnd::Done;
    // Asked on the engine's own thread (a work that exchanges again): it runs where it is.
    if (t_engineJob != nullptr) {
        try {
            work();
            return TRunEnd::Done;
        } catch (const std::exception& e) {
            if (failure != nullptr)
                *failure = e.what();
        } catch (...) {
        }
        return TRunEnd::Failed;
    }

    auto job = std::make_shared<TJob>(*this, std::move(work), EngineWaiter());
    Enqueue(job);

    {
        const TWaitedScope waited(this, job.get());
        // Pump runs what has been handed over each time and says whether to keep waiting.
        job->waiter.Wait([&] { return Pump(*job); });
    }
    // The calls that came with the end, or before the stop.
    Pump(*job);

    const std::lock_guard<std::mutex> lock(m_mutex);
    // Checked before failed: a stopped work that later throws still reports Stopped.
    if (job->stopped)
        return TRunEnd::Stopped;
    if (job->failed) {
        if (failure != nullptr)
            *failure = job->failure;
        return TRunEnd::Failed;
    }
    return TRunEnd::Done;
}

void TExchangeEngine::Post(std::function<void()> work)
{
    if (!work)
        return;
    auto job = std::make_shared<TJob>(*this, std::move(work), PlainEngineWaiter());
    // Nobody waits: like a stopped wait from the start, without stopping the work.
    job->stopped = true;
    Enqueue(std::move(job));
}

void TExchangeEngine::Enqueue(std::shared_ptr<TJob> job)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Serve(); });
        m_queue.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void TExchangeEngine::ResetRunSession()
{
    // Queued as a work, so the reset happens on the engine thread after the works before it.
    Post([this] { m_runSession.Reset(); });
}

bool TExchangeEngine::Pump(TJob& job)
{
    std::deque<std::function<void()>> orphans;
    std::deque<std::shared_ptr<TCall>> calls;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Both queues are swapped out under the lock and run without it, so a host call may post,
        // call or Run again without deadlocking.
        orphans.swap(m_orphans);
        calls.swap(job.calls);
    }
    for (const std::function<void()>& call : orphans)
        RunSafely(call);
    for (const std::shared_ptr<TCall>& item : calls) {
        bool run = true;
        if (item->sync) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            run = !item->done; // a stop answered it already
        }
        if (run)
            RunSafely(item->call);
        if (item->sync) {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                if (!item->done) {
                    item->done = true;
                    item->ran = true;
                }
            }
            m_changed.notify_all();
        }
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A job that has finished while calls are still queued returns true, so one more pump runs
    // them before the wait ends.
    return !(job.finished || job.stopped) || !job.calls.empty();
}

void TExchangeEngine::Stop(TJob& job)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        job.stopped = true;
        job.stopRequested = true;
        if (job.stopHook)
            job.stopHook();
        // Questions nobody will answer now are refused; lines already handed over still run.
        for (const std::shared_ptr<TCall>& item : job.calls) {
            // Posted calls stay queued and are run by the final Pump in Run.
            if (item->sync)
                item->done = true;
        }
    }
    m_changed.notify_all();
    job.waiter.Wake();
}

void TExchangeEngine::Serve()
{
    for (;;) {
        std::shared_ptr<TJob> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            // Reached only with m_quit set; queued jobs are drained before the thread ends.
            if (m_queue.empty())
                return;
            job = m_queue.front();
            m_queue.pop_front();
            m_current = job;
        }
        t_engineJob = job.get();
        if (!job->stopRequested) {
            // The work's host calls go to this job's Post and Call while the scope lasts.
            const THostCallRelayScope relay(job.get());
            try {
                job->work();
            } catch (const std::exception& e) {
                const std::lock_guard<std::mutex> lock(m_mutex);
                job->failed = true;
                job->failure = e.what();
            } catch (...) {
                const std::lock_guard<std::mutex> lock(m_mutex);
                job->failed = true;
                job->failure = "unknown exception";
            }
        }
        // What the work owns is released here, on the engine's thread.
        job->work = nullptr;
        t_engineJob = nullptr;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            job->finished = true;
            // Cleared with m_current so a later Shutdown never calls a hook of an ended work.
            job->stopHook = nullptr;
            m_current.reset();
        }
        m_changed.notify_all();
        job->waiter.Wake();
    }
}

TExchangeEngine& ExchangeEngine()
{
    TExchangeEngine* installed = g_installed.load();
    if (installed != nullptr)
        return *installed;
    // Created on first use and destroyed at process exit, when its destructor joins the thread.
    static TExchangeEngine processEngine;
    return processEngine;
}

void SetExchangeEngine(TExchangeEngine* engine)
{
    g_installed.store(engine);
}

bool AbortExchange()
{
    if (t_waited.job == nullptr)
        return false;
    auto& job = *static_cast<TExchangeEngine::TJob*>(t_waited.job);
    {
        const std::lock_guard<std::mutex> lock(t_waited.engine->m_mutex);
        // A second stop of the same wait does nothing and returns false.
        if (job.finished || job.stopped)
            return false;
    }
    t_waited.engine->Stop(job);
    return true;
}

bool ExchangeInFlight()
{
    return t_waited.job != nullptr;
}

bool EngineStopRequested()
{
    // False on any thread other than the engine's.
    return t_engineJob != nullptr && t_engineJob->stopRequested.load();
}

TEngineStopHook::TEngineStopHook(std::function<void()> wake)
{
    TExchangeEngine::TJob* job = t_engineJob;
    if (job == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(job->engine.m_mutex);
    // One hook per job: a second TEngineStopHook replaces the first.
    job->stopHook = std::move(wake);
    m_installed = true;
}

TEngineStopHook::~TEngineStopHook()
{
    TExchangeEngine::TJob* job = t_engineJob;
    if (!m_installed || job == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(job->engine.m_mutex);
    job->stopHook = nullptr;
}

} // namespace quendel
