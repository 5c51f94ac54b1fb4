// Kept apart from the Qt sources: Xlib's headers define macros that clash with Qt's names.
#include "X11LockKeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

bool SetX11LockKeys(bool capsLock, bool numLock)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const unsigned mask = (capsLock ? LockMask : 0u) | (numLock ? Mod2Mask : 0u);
    const bool done = XkbLockModifiers(display, XkbUseCoreKbd, LockMask | Mod2Mask, mask) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return done;
}
