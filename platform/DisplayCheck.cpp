#include "platform/DisplayCheck.h"

#include <cstdlib>
#include <string_view>

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool PlatformUsable(std::string_view name, const DisplayEnvironment& environment)
{
    // Platform arguments follow a colon ("xcb:display=...").
    name = name.substr(0, name.find(':'));
    if (name == "xcb")
        return !environment.x11Display.empty();
    if (name.substr(0, 7) == "wayland")
        return !environment.waylandDisplay.empty();
    return !name.empty();
}

} // namespace

DisplayEnvironment CurrentDisplayEnvironment()
{
    return {Variable("QT_QPA_PLATFORM"), Variable("DISPLAY"), Variable("WAYLAND_DISPLAY")};
}

std::string MissingDisplayReason(const DisplayEnvironment& environment)
{
    if (environment.platform.empty()) {
        // Qt's own choice: Wayland in a Wayland session, else X11.
        if (!environment.x11Display.empty() || !environment.waylandDisplay.empty())
            return {};
        return "no display: start it in a graphical session (DISPLAY or WAYLAND_DISPLAY is not "
               "set), or set QT_QPA_PLATFORM=offscreen";
    }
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
