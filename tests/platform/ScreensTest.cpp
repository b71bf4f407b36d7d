/*
 * Checks how a window is matched to a screen and how the running platform's screens are reported.
 * The matching is tested on plain rectangles, so it needs no real second monitor. The other tests
 * query the live Screens object, whose lists of screens and frames run in parallel with the
 * primary screen at index 0.
 */
#include "platform/Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(ScreensTest, TheWindowGoesToTheScreenThatHoldsMostOfIt)
{
    const QList<QRect> two{QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    struct Case {
        const char* name;
        QRect window;
        QList<QRect> frames;
        std::optional<qsizetype> expected;
    };
    // The largest overlap wins and a tie goes to the earlier frame. A 400 wide window at x = 1180
    // has 100 columns on the first screen and 300 on the second; at 1080 it has 200 on each.
    // Without any overlap there is no index at all.
    const Case cases[] = {
        {"inside the first", QRect(100, 100, 400, 300), two, 0},
        {"inside the second", QRect(1400, 100, 400, 300), two, 1},
        {"more on the second", QRect(1180, 100, 400, 300), two, 1},
        {"more on the first", QRect(1000, 100, 400, 300), two, 0},
        {"evenly across: the first", QRect(1080, 100, 400, 300), two, 0},
        {"off every screen", QRect(-900, -900, 100, 100), two, std::nullopt},
        {"no screens", QRect(0, 0, 10, 10), {}, std::nullopt},
        {"an empty window", QRect(100, 100, 0, 0), two, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Screens::mostOf(c.window, c.frames), c.expected);
    }
}

TEST(ScreensTest, ThePrimaryScreenComesFirstWithItsFrame)
{
    Screens& screens = Screens::system();
    const QList<QScreen*> list = screens.screens();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.first(), QGuiApplication::primaryScreen());
    EXPECT_EQ(list.size(), QGuiApplication::screens().size());
    ASSERT_EQ(screens.frames().size(), list.size());
    EXPECT_EQ(screens.frames().first(), QGuiApplication::primaryScreen()->geometry());
}

TEST(ScreensTest, WithoutXTheMainScreenIsOurFocusWindowsAndThePointerIsUnknown)
{
    if (QGuiApplication::platformName() == "xcb")
        GTEST_SKIP() << "the X server tells where the pointer is";
    Screens& screens = Screens::system();
    EXPECT_EQ(screens.pointer(), std::nullopt);
    QWindow window;
    window.resize(200, 100);
    window.show();
    window.requestActivate();
    // Activation arrives through the event loop, so mainScreen can be asked only after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(screens.mainScreen(), 0);
    // Without a focus window there is no main screen.
    window.destroy();
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    EXPECT_EQ(screens.mainScreen(), std::nullopt);
}

}
}
