// The message boxes and questions of the plug-in as real Qt windows, modal to the host's
// main window. The plug-in installs them as the default when it starts.
#pragma once

#include "plugin/common/MessageBoxes.h"

namespace quendel {

/// The Qt implementation (one per process).
IMessageBoxes& QtMessageBoxes();

} // namespace quendel
