// Whether a program that opens windows can reach a display, decided before Qt is asked: Qt's
// window-system plug-ins abort the process (with advice to reinstall) when they find none.
#pragma once

#include <string>

/// Exit code of a program that needs a display and finds none (EX_UNAVAILABLE of sysexits.h).
inline constexpr int ExitNoDisplay = 69;

/// The environment values the decision rests on.
struct DisplayEnvironment
{
    std::string platform;       ///< QT_QPA_PLATFORM
    std::string x11Display;     ///< DISPLAY
    std::string waylandDisplay; ///< WAYLAND_DISPLAY
};

/// The values of this process's environment.
DisplayEnvironment CurrentDisplayEnvironment();

/// Empty when a window can be opened with `environment`; otherwise one sentence (without a
/// full stop) that says what is missing. A platform list ("wayland;xcb") is usable when one of
/// its entries is; platforms that need no display server (offscreen, minimal, vnc, eglfs ...)
/// always are.
std::string MissingDisplayReason(const DisplayEnvironment& environment);
