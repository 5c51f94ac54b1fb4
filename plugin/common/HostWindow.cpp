#include "plugin/common/HostWindow.h"

#include "quendel/ra_plugin.h"

namespace quendel {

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

void ShowHostStatus(const std::string& text)
{
    if (g_hostWindow)
        g_hostWindow->SendMessage(WM_HOST_STATUS, HOST_STATUS_SHOW,
                                  reinterpret_cast<std::intptr_t>(text.c_str()));
}

void ClearHostStatus()
{
    if (g_hostWindow)
        g_hostWindow->SendMessage(WM_HOST_STATUS, HOST_STATUS_CLEAR, 0);
}

} // namespace quendel
