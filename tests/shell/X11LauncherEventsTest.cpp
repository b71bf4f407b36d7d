// The built Tessera on a private X server of 1920 × 1080 under openbox: another client's window
// taking the focus hides the launcher, its own context menu does not, and starting Tessera again
// toggles it. Pictures go to the test output folder ("shell/").
#include "EventLoop.h"
#include "TesseraProcess.h"
#include "X11Screen.h"

#include "samples/SampleApps.h"
#include "support/ActiveWindow.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>

using namespace tessera;
using tessera::test::TesseraProcess;
using tessera::test::screenshot;
using tessera::test::shownPanel;
using tessera::test::shownWindow;

namespace {

constexpr int kSamples = 30;

class X11LauncherEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(m_folder.isValid());
        TesseraProcess::prepareHome(home());
        ASSERT_TRUE(samples::writeSamples(home() + QStringLiteral("/Applications"), kSamples));
    }

    QString home() const { return m_folder.path(); }

    // Tessera showing its first launcher, with the keyboard's focus.
    void start(TesseraProcess& tessera)
    {
        ASSERT_TRUE(tessera.nextFrame()) << tessera.output().toStdString();
        ASSERT_TRUE(test::waitUntil([] { return shownPanel() != 0; }, 10000));
        ASSERT_TRUE(test::waitUntil([] { return test::activeWindow() == shownPanel(); }, 10000));
        // Past the guard that keeps a reopen right after the first show from hiding it.
        test::spin(500);
    }

private:
    QTemporaryDir m_folder;
};

TEST_F(X11LauncherEvents, AnotherWindowTakingTheFocusHidesTheLauncher)
{
    // Another client, there first: this test program's own window, which the panel then covers.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another client"));
    other.setGeometry(100, 100, 400, 300);
    other.show();
    ASSERT_TRUE(test::waitUntil([] { return shownWindow(QStringLiteral("^another client$")) != 0; }, 10000));
    TesseraProcess tessera(home(), {}, TesseraProcess::Display::x11);
    start(tessera);

    test::xdotool({"windowactivate", QString::number(other.winId())});
    EXPECT_TRUE(test::waitUntil([] { return shownPanel() == 0; }, 5000)) << tessera.output().toStdString();
    screenshot(QStringLiteral("launcher-x11-focus-elsewhere.png"));

    tessera.signal(SIGTERM);
    ASSERT_TRUE(tessera.waitForExit());
    EXPECT_EQ(tessera.exitCode(), 0);
}

TEST_F(X11LauncherEvents, AnOpenContextMenuKeepsTheLauncherUp)
{
    TesseraProcess tessera(home(), {}, TesseraProcess::Display::x11);
    start(tessera);

    // A right click on the background, below the tiles, opens the launcher's menu: a second
    // window of the program takes the keyboard.
    const QString pid = QString::number(tessera.pid());
    const auto windows = [&] {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", pid});
        search.waitForFinished(5000);
        return search.readAllStandardOutput().trimmed().split('\n').size();
    };
    ASSERT_EQ(windows(), 1);
    test::xdotool({"mousemove", "960", "1000", "click", "3"});
    ASSERT_TRUE(test::waitUntil([&] { return windows() > 1; }, 5000)) << "no context menu";
    test::spin(600);
    EXPECT_NE(shownPanel(), 0u);
    screenshot(QStringLiteral("launcher-x11-context-menu.png"));
    test::xdotool({"key", "Escape"});
    test::spin(300);
    EXPECT_NE(shownPanel(), 0u);

    tessera.signal(SIGTERM);
    ASSERT_TRUE(tessera.waitForExit());
    EXPECT_EQ(tessera.exitCode(), 0);
}

TEST_F(X11LauncherEvents, StartingTesseraAgainTogglesTheLauncher)
{
    TesseraProcess tessera(home(), {}, TesseraProcess::Display::x11);
    start(tessera);

    for (const bool shownAfter : {false, true, false}) {
        SCOPED_TRACE(shownAfter ? "shows" : "hides");
        TesseraProcess again(home(), {}, TesseraProcess::Display::x11);
        ASSERT_TRUE(again.waitForExit());
        EXPECT_EQ(again.exitCode(), 0);
        EXPECT_TRUE(test::waitUntil([&] { return (shownPanel() != 0) == shownAfter; }, 10000));
        if (shownAfter) {
            ASSERT_TRUE(tessera.nextFrame());
            EXPECT_TRUE(test::waitUntil([] { return test::activeWindow() == shownPanel(); }, 10000));
            screenshot(QStringLiteral("launcher-x11-started-again.png"));
        }
        test::spin(400);
    }

    tessera.signal(SIGTERM);
    ASSERT_TRUE(tessera.waitForExit());
    EXPECT_EQ(tessera.exitCode(), 0);
}

}
