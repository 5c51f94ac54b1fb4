// The owner of the plug-in's modal windows.
#pragma once

class QWidget;

namespace quendel {

/// The widget that owns the plug-in's modal windows: the host's main widget, else the active
/// window of the application, else null.
QWidget* PluginDialogParent();

} // namespace quendel
