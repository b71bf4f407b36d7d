// The update window on a real X server with a window manager: a private Xvfb with openbox that the
// test main starts for the tests of this suite (CTest runs them with TESSERA_TEST_DISPLAY=xvfb+openbox).
#include "FakeUpdateHost.h"

#include "platform/ManualClock.h"
#include "support/ActiveWindow.h"
#include "updater/UpdateController.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace tessera;
using test::activeWindow;

namespace {

constexpr int kPatienceMs = 5000;
// How long a window manager gets to hand the focus to a window it should not.
constexpr int kQuietMs = 500;

bool waitUntil(const std::function<bool()>& done, int milliseconds = kPatienceMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(20);
    }
    return true;
}

}

TEST(X11UpdateWindow, ShowingWithoutActivationLeavesAnotherWindowActive)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QTemporaryDir folder;
    ManualClock clock;
    test::FakeUpdateHost host(folder.filePath(QStringLiteral("library")), clock);
    UpdateEnvironment environment;
    environment.settings = std::make_shared<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    environment.clock = &clock;
    environment.calendar = [] { return 1.7e9; };
    environment.current = UpdateVersion{1, 2, 3};
    UpdateController controller(std::move(environment));
    controller.setHost(&host);

    QWidget other;
    other.setWindowTitle(QStringLiteral("Another window"));
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const quint64 otherId = other.winId();
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == otherId; })) << "the other window never became active";

    controller.show(UpdateController::Activation::none);
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(kQuietMs);
    EXPECT_EQ(activeWindow(), otherId);
    EXPECT_EQ(QGuiApplication::focusWindow(), other.windowHandle());
    EXPECT_TRUE(window->isVisible());

    // Shown again with activation, the same window does become active: the check above could fail.
    controller.show(UpdateController::Activation::activate);
    const quint64 windowId = window->winId();
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == windowId; }));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("activate")));
}
