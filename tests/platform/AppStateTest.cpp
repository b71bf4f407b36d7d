/*
 * Checks the time read from a startup id, the hiding and unhiding of the application's windows,
 * and what counts as active or modal. The window tests use real widgets and the one shared
 * AppState::system(), so a test that hides the application must unhide it again before it ends.
 */
#include "platform/AppState.h"

#include <QDialog>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(AppStateTest, TheTimeOfAStartupId)
{
    struct Case {
        const char* id;
        std::optional<quint32> time;
    };
    // The last "_TIME" counts, and the digits after it must run to the end of the id. They must
    // also fit in 32 bits: 4294967295 is the largest value, and one more gives nothing.
    const Case cases[] = {
        {"openbox/xterm/1234-0-host_TIME98765", 98765u},
        {"gnome-shell-123-host-xterm-1_TIME0", 0u},
        {"a_TIME1_TIME42", 42u},
        {"a_TIME4294967295", 4294967295u},
        {"a_TIME4294967296", std::nullopt},
        {"a_TIME", std::nullopt},
        {"a_TIME12x", std::nullopt},
        {"a_TIME-5", std::nullopt},
        {"no time at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(AppState::startupTime(c.id), c.time);
    }
}

TEST(AppStateTest, HidingTakesEveryVisibleWindowAndUnhidingBringsBackThoseOnly)
{
    AppState& state = AppState::system();
    QWidget shown;
    shown.resize(200, 100);
    shown.show();
    // This window is never shown. It proves that unhide brings back what hide took away and not
    // simply every window.
    QWidget closed;
    closed.resize(200, 100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    EXPECT_FALSE(state.isHidden());

    state.hide();
    EXPECT_TRUE(state.isHidden());
    EXPECT_FALSE(shown.isVisible());
    EXPECT_FALSE(closed.isVisible());

    state.unhide();
    EXPECT_FALSE(state.isHidden());
    EXPECT_TRUE(shown.isVisible());
    EXPECT_FALSE(closed.isVisible());
    // The attribute is the widget's own again.
    EXPECT_FALSE(shown.testAttribute(Qt::WA_ShowWithoutActivating));
    // A second unhide has nothing left to show.
    shown.hide();
    // The first unhide must have emptied the list of windows to restore, or the window hidden by
    // the test itself would reappear.
    state.unhide();
    EXPECT_FALSE(shown.isVisible());
}

TEST(AppStateTest, ActiveAndModal)
{
    // Becoming active again needs a window system that takes the focus away: see X11AppState.
    AppState& state = AppState::system();
    QWidget window;
    window.resize(200, 100);
    window.show();
    state.activate();
    // Activation arrives through the event loop, so the state can only be read after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(state.isActive());
    EXPECT_FALSE(state.hasModalWindow());

    QDialog dialog(&window);
    dialog.setModal(true);
    dialog.show();
    EXPECT_TRUE(state.hasModalWindow());
    // Hiding the dialog is enough to end the modal state; it need not be destroyed.
    dialog.hide();
    EXPECT_FALSE(state.hasModalWindow());
}

}
}
