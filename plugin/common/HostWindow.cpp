/*
 * Holds the host window in one process-wide pointer and sends status messages to it. On a thread
 * with a relay, the status calls post themselves again, so they run on the plug-in's calling
 * thread, where no relay is found.
 */
#include "plugin/common/HostWindow.h"

#include "plugin/common/HostCallRelay.h"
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
    // The host is called on the thread that called the plug-in only.
    if (IHostCallRelay* relay = HostCallRelay()) {
        // The text is captured by value because the caller's string may be gone when the posted
        // call runs.
        relay->Post([text] { ShowHostStatus(text); });
        return;
    }
    if (g_hostWindow)
        g_hostWindow->SendMessage(WM_HOST_STATUS, HOST_STATUS_SHOW,
                                  reinterpret_cast<std::intptr_t>(text.c_str()));
}

void ClearHostStatus()
{
    if (IHostCallRelay* relay = HostCallRelay()) {
        relay->Post([] { ClearHostStatus(); });
        return;
    }
    if (g_hostWindow)
        g_hostWindow->SendMessage(WM_HOST_STATUS, HOST_STATUS_CLEAR, 0);
}

} // namespace quendel
