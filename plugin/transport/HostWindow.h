// The host's main window as the plug-in's inner layers reach it: status texts and the owner of
// modal windows. TRAPlugin stores the window given with OP_INIT / OP_VIRTUAL_INIT here.
#pragma once

#include <string>

class IHostWindow;
class QWidget;

/// Stores the host window (not owned; null forgets it).
void SetPluginHostWindow(IHostWindow* window);
/// The host window stored by the last init, or null.
IHostWindow* PluginHostWindow();
/// The widget that owns the plug-in's modal windows: the host's main widget, else the active
/// window of the application, else null.
QWidget* PluginDialogParent();

/// Shows a status text in the host (WM_HOST_STATUS, wParam 1). Nothing without a host window.
void ShowHostStatus(const std::string& text);
/// Clears the host's status text (WM_HOST_STATUS, wParam 2). Nothing without a host window.
void ClearHostStatus();
