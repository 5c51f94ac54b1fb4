// The host's main window as the plug-in's inner layers reach it: its status texts (the owner of
// modal windows is looked up in plugin/ui/QtDialogParent.h). TRAPlugin stores the window given with
// OP_INIT / OP_VIRTUAL_INIT here.
#pragma once

#include <string>

class IHostWindow;

namespace quendel {

/// Stores the host window (not owned; null forgets it).
void SetPluginHostWindow(IHostWindow* window);
/// The host window stored by the last init, or null.
IHostWindow* PluginHostWindow();
/// Shows a status text in the host (WM_HOST_STATUS, wParam 1). Nothing without a host window.
void ShowHostStatus(const std::string& text);
/// Clears the host's status text (WM_HOST_STATUS, wParam 2). Nothing without a host window.
void ClearHostStatus();

} // namespace quendel
