// The plug-in's transfer driver: libcurl's multi interface driven from the Qt event loop of the
// host's GUI thread, so that the host keeps painting and the operator can stop an exchange while
// it waits for the server. The plug-in installs it as the default when it starts.
#pragma once

#include "plugin/transport/TransferDriver.h"

#include <chrono>

namespace quendel {

/// The Qt driver (one per process). On a thread without a running Qt application it falls back
/// to the plain wait of BlockingTransferDriver().
///
/// While it waits it runs a local event loop. Pending paint requests are delivered before the
/// transfer starts, so status texts set just before an exchange are on screen. The plug-in's own
/// windows (marked with PLUGIN_WINDOW_PROPERTY) get the operator's input as usual; their Esc and
/// Cancel call AbortExchange. The host's windows must not be re-entered while the plug-in waits
/// inside the host's call: their mouse and keyboard input is held off, they cannot be closed,
/// and Esc in them stops the exchange.
ITransferDriver& QtTransferDriver();

/// The dynamic property (true) that marks a top-level window as the plug-in's own.
constexpr const char* PLUGIN_WINDOW_PROPERTY = "quendelPluginWindow";

/// Waits `duration` as the driver waits for a transfer: painting goes on, input to the host is
/// held off as above (Esc has nothing to stop). Sleeps without a Qt application.
void PauseWithEvents(std::chrono::milliseconds duration);

} // namespace quendel
