// Whether a program can open a window, from the environment and whether its X server answers.
#include "platform/DisplayCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(DisplayCheckTest, DecidesFromPlatformAndDisplayVariables)
{
    struct Row
    {
        DisplayEnvironment environment;
        bool usable;
    };
    // A DISPLAY left over from another session, whose X server is gone.
    const auto gone = [](const std::string&) { return false; };
    const auto answers = [](const std::string&) { return true; };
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
        {{"", ":0", "", answers}, true},
        {{"", ":77", "", gone}, false},
        {{"xcb", ":77", "", gone}, false},
        {{"xcb;offscreen", ":77", "", gone}, true},
        {{"", ":77", "wayland-0", gone}, true},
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

TEST(DisplayCheckTest, NamesTheDisplayWhoseServerIsGone)
{
    const std::string reason =
        MissingDisplayReason({"", ":77", "", [](const std::string&) { return false; }});
    EXPECT_NE(reason.find("DISPLAY=:77"), std::string::npos) << reason;
}

TEST(DisplayCheckTest, ProbesTheXServer)
{
    // A display number no X server of this machine listens on.
    const std::string display = ":64999";
    if (std::filesystem::exists("/tmp/.X11-unix/X64999"))
        GTEST_SKIP() << "an X server listens on " << display;
    EXPECT_FALSE(X11DisplayAnswers(display));
}
