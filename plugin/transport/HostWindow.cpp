/*
 * Keeps the host window given at init in a single global, and uses it for status texts and as the
 * owner of modal windows, with null meaning no host.
 */
#include "plugin/transport/HostWindow.h"

#include "quendel/ra_plugin.h"

#include <QApplication>
#include <QWidget>

namespace {

IHostWindow* g_hostWindow = nullptr;

} // namespace

void SetPluginHostWindow(IHostWindow* window)
{
    g_hostWindow = window;
}

IHostWindow* PluginHostWindow()
{
    return g_hostWindow;
}

QWidget* PluginDialogParent()
{
    if (g_hostWindow) {
        if (QWidget* widget = g_hostWindow->MainWidget())
            return widget;
    }
    // activeWindow needs a widget application, so a plain QCoreApplication yields null.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QApplication::activeWindow();
    return nullptr;
}

void ShowHostStatus(const std::string& text)
{
    // The text's characters are passed as the message's last argument, so they are valid only
    // while `text` lives.
    if (g_hostWindow)
        g_hostWindow->SendMessage(WM_HOST_STATUS, HOST_STATUS_SHOW,
                                  reinterpret_cast<std::intptr_t>(text.c_str()));
}

void ClearHostStatus()
{
    if (g_hostWindow)
        g_hostWindow->SendMessage(WM_HOST_STATUS, HOST_STATUS_CLEAR, 0);
}
