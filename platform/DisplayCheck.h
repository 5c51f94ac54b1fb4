// Whether a program that opens windows can reach a display, decided before Qt is asked: Qt's
// window-system plug-ins abort the process (with advice to reinstall) when they find none.
#pragma once

#include <functional>
#include <string>

/// Exit code of a program that needs a display and finds none (EX_UNAVAILABLE of sysexits.h).
inline constexpr int ExitNoDisplay = 69;

/// The environment values the decision rests on.
struct DisplayEnvironment
{
    std::string platform;       ///< QT_QPA_PLATFORM
    std::string x11Display;     ///< DISPLAY
    std::string waylandDisplay; ///< WAYLAND_DISPLAY
    /// Whether the X server that a DISPLAY value names accepts a connection; empty: assumed.
    std::function<bool(const std::string&)> x11Answers = {};
};

/// Whether the X server that `display` names accepts a connection (false also when libxcb,
/// which Qt's X11 plug-in needs itself, cannot be loaded).
bool X11DisplayAnswers(const std::string& display);

/// The values of this process's environment, with X11DisplayAnswers as the probe.
DisplayEnvironment CurrentDisplayEnvironment();

/// Empty when a window can be opened with `environment`; otherwise one sentence (without a
/// full stop) that says what is missing. A platform list ("wayland;xcb") is usable when one of
/// its entries is; platforms that need no display server (offscreen, minimal, vnc, eglfs ...)
/// always are. X11 counts only when its server answers: Qt's plug-in aborts on a stale DISPLAY.
std::string MissingDisplayReason(const DisplayEnvironment& environment);
