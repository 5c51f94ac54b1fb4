/*
 * Decides, before Qt is started, whether a program that opens windows can reach a display.
 * CurrentDisplayEnvironment reads QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY and attaches
 * X11DisplayAnswers as the X11 probe. MissingDisplayReason either follows Qt's default choice when
 * no platform is set, or walks the semicolon-separated platform list through PlatformUsable. X11
 * counts only when X11DisplayAnswers, which loads libxcb at run time, gets a working connection.
 */
#include "platform/DisplayCheck.h"

#include "platform/CHandle.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// An unset variable and one set to an empty value both give "", so every check below treats them
// alike.
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// With no probe set, a non-empty DISPLAY is taken as usable without connecting.
bool X11Usable(const DisplayEnvironment& environment)
{
    return !environment.x11Display.empty() &&
           (!environment.x11Answers || environment.x11Answers(environment.x11Display));
}

// For example, "xcb:display=:1" is cut to "xcb" and probed; "wayland-egl" matches the "wayland"
// prefix and needs WAYLAND_DISPLAY; "offscreen" or any other non-empty name counts as usable; an
// empty entry (from "a;;b") does not.
bool PlatformUsable(std::string_view name, const DisplayEnvironment& environment)
{
    // Platform arguments follow a colon ("xcb:display=...").
    name = name.substr(0, name.find(':'));
    if (name == "xcb")
        return X11Usable(environment);
    if (name.substr(0, 7) == "wayland")
        return !environment.waylandDisplay.empty();
    return !name.empty();
}

} // namespace

bool X11DisplayAnswers(const std::string& display)
{
    // Loaded at run time: only the programs with windows ask, and the plug-in that shares this
    // library must not depend on libxcb.
    struct Connection;
    using Connect = Connection* (*)(const char*, int*);
    using HasError = int (*)(Connection*);
    using Disconnect = void (*)(Connection*);
    // The library is declared before the connection, so it is destroyed after it and
    // xcb_disconnect still runs while libxcb is loaded.
    const TCHandle<void, dlclose> library(dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL));
    if (!library)
        return false;
    const auto connect = reinterpret_cast<Connect>(dlsym(library.get(), "xcb_connect"));
    const auto hasError =
        reinterpret_cast<HasError>(dlsym(library.get(), "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(library.get(), "xcb_disconnect"));
    if (!connect || !hasError || !disconnect)
        return false;
    // xcb_connect returns a connection object also when it failed, in an error state.
    const std::unique_ptr<Connection, Disconnect> connection(connect(display.c_str(), nullptr),
                                                             disconnect);
    // A null connection also counts as no answer.
    return connection && hasError(connection.get()) == 0;
}

DisplayEnvironment CurrentDisplayEnvironment()
{
    return {Variable("QT_QPA_PLATFORM"), Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"),
            X11DisplayAnswers};
}

std::string MissingDisplayReason(const DisplayEnvironment& environment)
{
    if (environment.platform.empty()) {
        // Qt's own choice: Wayland in a Wayland session, else X11.
        if (!environment.waylandDisplay.empty() || X11Usable(environment))
            return {};
        if (!environment.x11Display.empty())
            return "no display: the X server of DISPLAY=" + environment.x11Display +
                   " does not answer: start it in a graphical session, or set "
                   "QT_QPA_PLATFORM=offscreen";
        return "no display: start it in a graphical session (DISPLAY or WAYLAND_DISPLAY is not "
               "set), or set QT_QPA_PLATFORM=offscreen";
    }
    // For example, "wayland;xcb" with WAYLAND_DISPLAY empty: "wayland" fails, the prefix up to ';'
    // is dropped, and "xcb" is probed. For the last entry `end` is npos, substr takes the whole
    // rest, and the loop ends.
    std::string_view rest = environment.platform;
    while (true) {
        const std::size_t end = rest.find(';');
        if (PlatformUsable(rest.substr(0, end), environment))
            return {};
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return "no display for QT_QPA_PLATFORM=" + environment.platform +
           ": start it in a graphical session, or set QT_QPA_PLATFORM=offscreen";
}
