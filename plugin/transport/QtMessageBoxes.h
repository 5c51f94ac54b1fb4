// The message boxes and modal dialogs of the plug-in as real Qt windows, modal to the host's
// main window. The plug-in installs them as the default when it starts.
#pragma once

#include "plugin/transport/MessageBoxes.h"

namespace quendel {

/// The Qt implementation (one per process).
IMessageBoxes& QtMessageBoxes();

} // namespace quendel
