// The state of the Caps Lock and Num Lock keys as the window system knows it, for the status
// bar's panes: read once at start and whenever the program comes to the front, then followed by
// the key events.
#pragma once

#include <QtGlobal>

#include <optional>

namespace ostrel {

/// Lock states in the modifier mask of the X11 protocol (key events carry the same mask).
inline constexpr quint32 kX11LockMask = 0x02;    // Caps Lock
inline constexpr quint32 kX11NumLockMask = 0x10; // Num Lock (Mod2)

/// The X11 modifier mask of the keyboard now; nothing when the program does not run on X11.
std::optional<quint32> QueryX11ModifierMask();

} // namespace ostrel
