// The hot corner on a real X server: a private Xvfb that the test main starts (CTest runs the
// suite with TESSERA_TEST_DISPLAY=xvfb), with the pointer moved by xdotool.
#include "shell/Triggers.h"

#include "EventLoop.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace tessera;
using namespace tessera::test;

namespace {

// Several ticks of the poll, to see that nothing more comes.
constexpr int kQuietMs = 600;

class X11HotCorner : public testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server: run through CTest, or with TESSERA_TEST_DISPLAY=xvfb";
        xdotool({"mousemove", "640", "400"});
        m_triggers.setToggle([this] { ++toggles; });
        Preferences preferences;
        preferences.hotkey = false;
        preferences.corner = 1;
        m_triggers.install(preferences);
    }

    void TearDown() override { xdotool({"mouseup", "1"}); }

    // The program's own triggers: the pointer of the X server and the application's screens.
    Triggers m_triggers;
    int toggles = 0;
};

TEST_F(X11HotCorner, MovingThePointerIntoTheCornerTogglesOnce)
{
    xdotool({"mousemove", "0", "0"});
    EXPECT_TRUE(waitUntil([&] { return toggles > 0; }));
    spin(kQuietMs);
    EXPECT_EQ(toggles, 1);
}

TEST_F(X11HotCorner, AButtonHeldAnywhereKeepsTheCornerFromFiring)
{
    // The press goes to the root window, which Qt does not see: only the server's mask tells.
    xdotool({"mousedown", "1", "mousemove", "0", "0"});
    spin(kQuietMs);
    EXPECT_EQ(toggles, 0);
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(waitUntil([&] { return toggles > 0; }));
    EXPECT_EQ(toggles, 1);
}

}
