/*
 * Reads the keyboard's modifier mask from the X server through the X11 connection Qt's platform
 * plugin holds, by a pointer query on the first screen's root window; nothing is returned when
 * there is no connection, screen or reply.
 */
#include "form/shell/LockKeys.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace ostrel {

std::optional<quint32> QueryX11ModifierMask()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    // The pointer query answers with the modifier mask of the server's keyboard, locks included.
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!reply)
        return std::nullopt;
    const quint32 mask = reply->mask;
    // xcb allocates the reply for the caller to free, so the mask is copied out first.
    std::free(reply);
    return mask;
}

} // namespace ostrel
