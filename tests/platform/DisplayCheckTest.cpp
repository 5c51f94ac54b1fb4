// Whether a program can open a window, from the environment alone.
#include "platform/DisplayCheck.h"

#include <gtest/gtest.h>

TEST(DisplayCheckTest, DecidesFromPlatformAndDisplayVariables)
{
    struct Row
    {
        DisplayEnvironment environment;
        bool usable;
    };
    const Row rows[] = {
        {{"", "", ""}, false},
        {{"", ":0", ""}, true},
        {{"", "", "wayland-0"}, true},
        {{"xcb", "", "wayland-0"}, false},
        {{"xcb:nograb", ":1", ""}, true},
        {{"wayland", ":0", ""}, false},
        {{"wayland-egl;xcb", ":0", ""}, true},
        {{"wayland;xcb", "", ""}, false},
        {{"offscreen", "", ""}, true},
        {{"vnc:size=800x600", "", ""}, true},
    };
    for (const Row& row : rows) {
        const std::string reason = MissingDisplayReason(row.environment);
        EXPECT_EQ(reason.empty(), row.usable)
            << "QT_QPA_PLATFORM=" << row.environment.platform
            << " DISPLAY=" << row.environment.x11Display
            << " WAYLAND_DISPLAY=" << row.environment.waylandDisplay << ": " << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos);
    }
}
