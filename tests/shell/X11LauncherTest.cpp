// The built Tessera on a private X server of 1920 × 1080 under openbox, used with the keyboard as
// a person would: the first show, the hot key both ways, typing, Escape, and a start in the
// background. Pictures go to the test output folder ("shell/").
#include "EventLoop.h"
#include "TesseraProcess.h"
#include "X11Screen.h"

#include "samples/SampleApps.h"
#include "support/ActiveWindow.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace tessera;
using tessera::test::TesseraProcess;
using tessera::test::grab;
using tessera::test::screenshot;
using tessera::test::shownPanel;

namespace {

constexpr int kSamples = 60;
const QString kHotKey = QStringLiteral("ctrl+alt+space");

// The screen no longer shows the bare root window: the backdrop reaches the corners.
bool covered(const QImage& shot)
{
    return shot.size() == QSize(1920, 1080) && shot.pixelColor(2, 1077) != QColor(Qt::black)
        && shot.pixelColor(1917, 2) != QColor(Qt::black);
}

class X11Launcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(m_folder.isValid());
        TesseraProcess::prepareHome(home());
        ASSERT_TRUE(samples::writeSamples(home() + QStringLiteral("/Applications"), kSamples));
    }

    QString home() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

TEST_F(X11Launcher, ShowsAtStartAndFollowsTheHotKeyAndTheKeyboard)
{
    // The screen is compared with the page as the hot key showed it, so that page must be the
    // finished one. With motion, no look tells a finished zoom from one whose next frame is late on
    // a busy machine; without it, the presentation's first frame is its last. The desktop's own
    // setting turns it off, as a user would.
    test::writeFile(home() + QStringLiteral("/.config/kdeglobals"), "[KDE]\nAnimationDurationFactor=0\n");
    TesseraProcess tessera(home(), {}, TesseraProcess::Display::x11);
    ASSERT_TRUE(tessera.nextFrame()) << tessera.output().toStdString();
    ASSERT_TRUE(test::waitUntil([] { return shownPanel() != 0; }, 10000));
    const quint64 panel = shownPanel();
    EXPECT_TRUE(test::waitUntil([&] { return test::activeWindow() == panel; }, 10000));
    QImage shot;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            shot = grab();
            return covered(shot);
        },
        10000));
    screenshot(QStringLiteral("launcher-x11-first-show.png"));

    // The hot key hides it, and brings it back with the keyboard's focus.
    test::xdotool({"key", kHotKey});
    ASSERT_TRUE(test::waitUntil([] { return shownPanel() == 0; }, 10000));
    // Unmapped, the panel's last picture can stay on the screen for a moment: the window manager
    // takes the frame that held it down on its own time.
    EXPECT_TRUE(test::waitUntil([] { return !covered(grab()); }, 10000));
    test::xdotool({"key", kHotKey});
    ASSERT_TRUE(tessera.nextFrame());
    ASSERT_TRUE(test::waitUntil([] { return shownPanel() != 0; }, 10000));
    EXPECT_TRUE(test::waitUntil([&] { return test::activeWindow() == shownPanel(); }, 10000));

    // Typing lands in the search field. Escape, and the window manager's close (openbox's
    // Alt-F4), first clear it, showing the page again; a second Escape hides the launcher.
    const QImage page = screenshot(QStringLiteral("launcher-x11-hot-key.png"));
    test::xdotool({"type", "--delay", "30", "no"});
    EXPECT_TRUE(test::waitUntil([&] { return grab() != page; }, 10000));
    screenshot(QStringLiteral("launcher-x11-search.png"));
    test::xdotool({"key", "Escape"});
    EXPECT_TRUE(test::waitUntil([&] { return grab() == page; }, 10000));
    EXPECT_NE(shownPanel(), 0u);
    test::xdotool({"type", "--delay", "30", "no"});
    EXPECT_TRUE(test::waitUntil([&] { return grab() != page; }, 10000));
    test::xdotool({"key", "alt+F4"});
    EXPECT_TRUE(test::waitUntil([&] { return grab() == page; }, 10000));
    EXPECT_NE(shownPanel(), 0u);
    test::xdotool({"key", "Escape"});
    EXPECT_TRUE(test::waitUntil([] { return shownPanel() == 0; }, 10000));

    tessera.signal(SIGTERM);
    ASSERT_TRUE(tessera.waitForExit());
    EXPECT_EQ(tessera.exitCode(), 0) << tessera.output().toStdString();
}

TEST_F(X11Launcher, InTheBackgroundShowsNothingUntilTheHotKey)
{
    TesseraProcess tessera(home(), {"--background"}, TesseraProcess::Display::x11);
    ASSERT_TRUE(tessera.started());
    // The first scan's layout is saved once the library is ready, the hot key long installed.
    const QString library = home() + QStringLiteral("/.local/share/Tessera/Library.json");
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(library); }, 20000)) << tessera.output().toStdString();
    EXPECT_EQ(shownPanel(), 0u);
    EXPECT_FALSE(tessera.frameWaiting());
    EXPECT_FALSE(covered(grab()));

    test::xdotool({"key", kHotKey});
    ASSERT_TRUE(tessera.nextFrame());
    ASSERT_TRUE(test::waitUntil([] { return shownPanel() != 0; }, 10000));
    EXPECT_TRUE(test::waitUntil([] { return covered(grab()); }, 10000));
    screenshot(QStringLiteral("launcher-x11-background-hot-key.png"));

    tessera.signal(SIGTERM);
    ASSERT_TRUE(tessera.waitForExit());
    EXPECT_EQ(tessera.exitCode(), 0);
}

}

namespace {

// The lines of the samples' log.
QStringList sampleLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(X11Launcher, TypingPartOfANameAndReturnStartsTheApplication)
{
    // The started sample writes its identifier into the log it finds in its environment.
    const QString log = home() + QStringLiteral("/samples.log");
    qputenv("TESSERA_SAMPLE_LOG", QFile::encodeName(log));
    TesseraProcess tessera(home(), {"--background"}, TesseraProcess::Display::x11);
    qunsetenv("TESSERA_SAMPLE_LOG");
    ASSERT_TRUE(tessera.started());
    const QString library = home() + QStringLiteral("/.local/share/Tessera/Library.json");
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(library); }, 20000)) << tessera.output().toStdString();

    test::xdotool({"key", kHotKey});
    ASSERT_TRUE(tessera.nextFrame());
    ASSERT_TRUE(test::waitUntil([] { return shownPanel() != 0; }, 10000));
    EXPECT_TRUE(test::waitUntil([&] { return test::activeWindow() == shownPanel(); }, 10000));
    EXPECT_TRUE(covered(screenshot(QStringLiteral("launching-x11-shown.png"))));

    const QImage before = grab();
    test::xdotool({"type", "--delay", "30", "calcu"});
    EXPECT_TRUE(test::waitUntil([&] { return grab() != before; }, 10000));
    screenshot(QStringLiteral("launching-x11-search.png"));
    test::xdotool({"key", "Return"});
    EXPECT_TRUE(test::waitUntil([&] { return sampleLog(log) == QStringList{"com.tessera.sample.calculator"}; }, 10000))
        << sampleLog(log).join(u' ').toStdString();
    EXPECT_TRUE(test::waitUntil([] { return shownPanel() == 0; }, 10000));

    // Command-comma (Control here) opens the settings in their own window, the launcher gone.
    test::xdotool({"key", kHotKey});
    ASSERT_TRUE(tessera.nextFrame());
    ASSERT_TRUE(test::waitUntil([] { return shownPanel() != 0; }, 10000));
    test::xdotool({"key", "ctrl+comma"});
    EXPECT_TRUE(test::waitUntil([] { return shownPanel() == 0; }, 10000));
    const auto settings = [] {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Settings$"});
        return search.waitForFinished(5000) && search.exitCode() == 0;
    };
    EXPECT_TRUE(test::waitUntil(settings, 10000));
    screenshot(QStringLiteral("launching-x11-settings.png"));

    tessera.signal(SIGTERM);
    ASSERT_TRUE(tessera.waitForExit());
    EXPECT_EQ(tessera.exitCode(), 0) << tessera.output().toStdString();
}

}
