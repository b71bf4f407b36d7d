// The stage as a real window: full screen under openbox on a private X server of 1920 × 1080,
// captured from the screen itself, for a person to look at in the test output folder ("view/").
#include "SampleDesktop.h"
#include "StageTesting.h"

#include "support/Photo.h"
#include "support/TestEnvironment.h"
#include "support/TestIcon.h"
#include "view/Backdrop.h"
#include "view/Board.h"
#include "view/QueryBar.h"
#include "view/TileView.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cmath>

using namespace tessera;

namespace {

class X11Stage : public test::StageTest {};

TEST_F(X11Stage, AFullScreenWindowCapturedFromTheScreen)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->geometry(), QRect(0, 0, 1920, 1080));

    QTemporaryDir pictures;
    const QString path = pictures.path() + "/photo.jpg";
    ASSERT_TRUE(test::photo({2560, 1440}).save(path, "JPEG", 92));
    desktopPicture = path;
    const QDateTime tenPast(QDate(2027, 1, 15), QTime(10, 9, 30));
    clock.advance(double(tenPast.toSecsSinceEpoch()) - clock.wallTime());
    catalog = test::desktopCatalog();
    start(fileWith(test::desktopGrid().pages));

    createStage();
    stage->setWindowFlags(Qt::FramelessWindowHint);
    stage->setGeometry(screen->geometry());
    stage->showFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    stage->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
    stage->show(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->backdrop()->pendingRenders() == 0; }, 20000));
    awaitStageIcons();
    EXPECT_EQ(backdropRenders, 1);
    EXPECT_TRUE(stage->search()->hasFieldEditor());
    // The window manager gave the stage the whole screen, and the stage laid itself out on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->geometry() == screen->geometry(); }, 5000));
    EXPECT_EQ(stage->board()->frame().width(), 1920);
    EXPECT_EQ(stage->search()->frame().center().x(), 960);

    // What the X server shows, once the window has painted the first tile's icon where the
    // stage put it, in its colour.
    const TileView* notes = stage->board()->view(test::desktopID("Notes"));
    ASSERT_NE(notes, nullptr);
    const QPoint probe = notes->mapToScene(notes->iconRect().topLeft() + QPointF(0.2, 0.5) * notes->side()).toPoint();
    const double hue = test::iconColour("/Applications/Notes.app").hueF();
    QImage shot;
    stage->viewport()->update();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shot = screen->grabWindow(0).toImage();
            return std::abs(shot.pixelColor(probe).hueF() - hue) < 0.03;
        },
        10000));
    ASSERT_EQ(shot.size(), QSize(1920, 1080));
    const QString folder = test::outputFolder() + "/view";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/stage-x11-fullscreen@1x.png"));
    // The backdrop fills the corners: no desktop shows around the window.
    const QColor corner = shot.pixelColor(2, 1077);
    EXPECT_NE(corner, QColor(Qt::black));
    stage->disappear();
}

}
