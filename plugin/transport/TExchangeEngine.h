// TExchangeEngine: the thread on which the plug-in talks to the MSS server. libcurl, OpenSSL,
// the CA file and the debug dumps are used there only; the thread that called the plug-in (the
// host's GUI thread) waits through EngineWaiter(), runs the host calls the engine hands over
// (log lines, status texts, questions) in their order, and passes on the operator's stop.
//
// One engine per plug-in instance (TRAPlugin installs its own with SetExchangeEngine); the
// thread starts with the first exchange and ends with the engine. Works run one at a time.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "plugin/transport/TExchangeSession.h"

namespace quendel {

class TExchangeEngine
{
public:
    TExchangeEngine();
    /// Stops the work in progress and waits for the thread to end.
    ~TExchangeEngine();
    /// Stops the work in progress, waits for the thread to end and closes the kept connection;
    /// the next work starts a new thread. A stopped work may still be deep in OpenSSL (a key
    /// agreement ends only when it is done), so a plug-in that is being shut down waits here:
    /// otherwise the process's exit would tear OpenSSL down under the running thread.
    void Shutdown();
    TExchangeEngine(const TExchangeEngine&) = delete;
    TExchangeEngine& operator=(const TExchangeEngine&) = delete;

    enum class TRunEnd
    {
        Done,    ///< the work ended
        Stopped, ///< the operator stopped it (AbortExchange); the work may still be ending
        Failed   ///< the work ended with an exception; `failure` names it
    };

    /// Runs `work` on the engine's thread and waits on the calling thread until it has ended,
    /// running the host calls it hands over through HostCallRelay(). A stop returns at once,
    /// whatever the work is doing (it may be deep in a key agreement): the work goes on to its
    /// next look at EngineStopRequested(), so it must own everything it touches, and calls it
    /// hands over afterwards are refused (IHostCallRelay::Call) or run during a later wait (Post).
    TRunEnd Run(std::function<void()> work, std::string* failure = nullptr);
    /// Runs `work` on the engine's thread after the works before it, with nobody waiting: the
    /// host calls it hands over are refused (Call) or run during a later wait (Post).
    void Post(std::function<void()> work);

    /// The connection kept for the polls of a run. It belongs to the engine, so that a work that
    /// goes on after a stop never finds it gone; it is used by works on the engine's thread only.
    TExchangeSession& RunSession() { return m_runSession; }
    /// Closes the kept connection once the works before have ended (a run is over).
    void ResetRunSession();

    /// One work with its handed-over calls (opaque outside the engine).
    struct TJob;

private:
    friend bool AbortExchange();
    friend bool EngineStopRequested();
    friend class TEngineStopHook;

    /// Queues a work; the thread starts with the first one.
    void Enqueue(std::shared_ptr<TJob> job);
    void Serve();
    /// Runs the calls handed over so far, on the waiting thread; false once the wait is over.
    bool Pump(TJob& job);
    void Stop(TJob& job);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<TJob>> m_queue;
    /// Posted calls of works whose wait was stopped, run at the start of the next wait.
    std::deque<std::function<void()>> m_orphans;
    std::shared_ptr<TJob> m_current;
    bool m_quit = false;
    /// Destroyed after the thread has ended (the destructor joins it first).
    TExchangeSession m_runSession;
    std::thread m_thread;
};

/// The engine of this plug-in instance, or a process-wide one when none is installed.
TExchangeEngine& ExchangeEngine();
/// Installs `engine` (not owned; null returns to the process-wide one).
void SetExchangeEngine(TExchangeEngine* engine);

/// On a thread that waits in Run: stops the work it waits for (the operator pressed Esc or
/// Cancel). False when the thread waits for none.
bool AbortExchange();
/// True while the calling thread waits in Run.
bool ExchangeInFlight();
/// On the engine's thread: true once the work in progress was stopped.
bool EngineStopRequested();

/// On the engine's thread: for its lifetime, a stop of the work in progress also calls `wake`
/// (from the stopping thread, with the engine locked), e.g. to end a wait on sockets. Does
/// nothing on other threads.
class TEngineStopHook
{
public:
    explicit TEngineStopHook(std::function<void()> wake);
    ~TEngineStopHook();
    TEngineStopHook(const TEngineStopHook&) = delete;
    TEngineStopHook& operator=(const TEngineStopHook&) = delete;

private:
    bool m_installed = false;
};

} // namespace quendel
