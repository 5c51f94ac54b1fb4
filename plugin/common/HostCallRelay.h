// Every call into the host (its log, its status line, its windows and message boxes) happens on
// the thread that called the plug-in. Work that runs on another thread (the exchange engine's)
// finds a relay installed on its thread and hands such calls over through it; the calling thread
// runs them, in the order they were handed over, while it waits for that work.
#pragma once

#include <functional>

namespace quendel {

class IHostCallRelay
{
public:
    virtual ~IHostCallRelay() = default;

    /// Runs `call` on the thread that called the plug-in after the calls handed over before it,
    /// and returns at once.
    virtual void Post(std::function<void()> call) = 0;
    /// Runs `call` there and returns when it has ended. False when it could not run because that
    /// thread no longer waits for this work (the operator stopped it); then nothing ran.
    virtual bool Call(const std::function<void()>& call) = 0;
};

/// The relay installed on the calling thread; null on the thread that called the plug-in.
IHostCallRelay* HostCallRelay();

/// Installs a relay on the calling thread for the lifetime of the object.
class THostCallRelayScope
{
public:
    explicit THostCallRelayScope(IHostCallRelay* relay);
    ~THostCallRelayScope();
    THostCallRelayScope(const THostCallRelayScope&) = delete;
    THostCallRelayScope& operator=(const THostCallRelayScope&) = delete;

private:
    IHostCallRelay* m_previous;
};

} // namespace quendel
