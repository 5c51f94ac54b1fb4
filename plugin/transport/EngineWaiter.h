// How the thread that called the plug-in waits while the exchange engine works for it.
//
// The plug-in installs its Qt waiter (plugin/ui) as the default when it starts: on the host's GUI
// thread the wait runs the event loop, so the host keeps painting and the operator's stop gets
// through. Without it (a program or test without the Qt layer, or any other thread) the thread
// sleeps between the engine's calls.
#pragma once

#include <functional>

namespace quendel {

class IEngineWaiter
{
public:
    virtual ~IEngineWaiter() = default;

    /// Waits on the calling thread until `pump` returns false. `pump` runs the host calls that
    /// the engine handed over and tells whether the wait goes on; the waiter calls it at once,
    /// soon after every Wake() and at least every 100 ms.
    virtual void Wait(const std::function<bool()>& pump) = 0;
    /// From any thread: a Wait in progress calls its pump soon.
    virtual void Wake() = 0;
};

/// The waiter in use: the one installed with SetDefaultEngineWaiter, else the plain one.
IEngineWaiter& EngineWaiter();
/// Sets the default waiter (not owned; null for the plain one).
void SetDefaultEngineWaiter(IEngineWaiter* waiter);
/// Sleeps between the engine's calls, on any thread.
IEngineWaiter& PlainEngineWaiter();

} // namespace quendel
