// The plug-in's wait for its exchange engine on the host's GUI thread: a local event loop, so that
// the host keeps painting, the plug-in's own windows keep working and the operator can stop the
// exchange, while the host's own windows are held off. The plug-in installs it as the default
// when it starts.
#pragma once

#include "plugin/transport/EngineWaiter.h"

#include <chrono>

namespace quendel {

/// The Qt waiter (one per process). On a thread without a running Qt application it waits as
/// PlainEngineWaiter() does.
///
/// Pending paint requests are delivered before the wait starts, so status texts set just before
/// an exchange are on screen. The plug-in's own windows (marked with PLUGIN_WINDOW_PROPERTY) get
/// the operator's input as usual; their Esc and Cancel call AbortExchange. The host's windows
/// must not be re-entered while the plug-in waits inside the host's call: their mouse and
/// keyboard input is held off, they cannot be closed, and Esc in them stops the exchange.
IEngineWaiter& QtEngineWaiter();

/// The dynamic property (true) that marks a top-level window as the plug-in's own.
constexpr const char* PLUGIN_WINDOW_PROPERTY = "quendelPluginWindow";

/// Waits `duration` as the waiter waits for an exchange: painting goes on, input to the host is
/// held off as above (Esc has nothing to stop). Sleeps without a Qt application.
void PauseWithEvents(std::chrono::milliseconds duration);

} // namespace quendel
