// Tile drags through the desktop's own drag loop, on a private X server under openbox, driven by
// xdotool in small steps: a drop on another slot, a rest at the trailing edge, a wheel notch and
// Escape mid-drag, a drop on a window of another program beside the stage, and the drag's picture
// as the screen shows it.
#include "DragTesting.h"

#include "shell/EventLoop.h"
#include "view/Board.h"
#include "view/DragState.h"
#include "view/TileView.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tessera;

namespace {

// The desktop's drag loop holds the main thread from the drag's first move to its end, so the
// test goes through it as a script of steps run by a Qt timer, which keeps firing inside that
// loop. A step is tried at every tick until it answers true; one that waits too long ends the
// script, letting go of the button.
class Script {
public:
    using Step = std::function<bool()>;

    void add(Step step) { m_steps.append(std::move(step)); }
    void act(const QStringList& xdotool)
    {
        add([xdotool] {
            // Blocking, without the event loop: what xdotool sends lands in it afterwards.
            EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), xdotool), 0) << xdotool.join(' ').toStdString();
            return true;
        });
    }
    void waitFor(const char* what, std::function<bool()> condition)
    {
        add([this, what, condition = std::move(condition)] {
            if (condition())
                return true;
            if (m_waited.elapsed() < 3000)
                return false;
            ADD_FAILURE() << "waited in vain: " << what;
            m_failed = true;
            return true;
        });
    }
    void then(std::function<void()> action)
    {
        add([action = std::move(action)] {
            action();
            return true;
        });
    }

    // Runs every step; false when a wait failed.
    bool run()
    {
        QTimer ticks;
        ticks.setInterval(15);
        qsizetype next = 0;
        m_waited.start();
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            if (m_failed) {
                // Let go, so that the drag's loop ends.
                QProcess::execute(QStringLiteral("xdotool"), {"mouseup", "1"});
                next = m_steps.size();
            }
            if (next >= m_steps.size())
                return;
            if (m_steps.at(next)()) {
                ++next;
                m_waited.restart();
            }
        });
        ticks.start();
        const bool finished = test::waitUntil([&] { return next >= m_steps.size(); }, 30000);
        return finished && !m_failed;
    }

private:
    QList<Step> m_steps;
    QElapsedTimer m_waited;
    bool m_failed = false;
};

// The window that Qt's drag loop shows the drag's picture in, once it is on the screen.
QWindow* dragPictureWindow()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->inherits("QShapedPixmapWindow") && window->isVisible() && window->isExposed())
            return window;
    }
    return nullptr;
}

QString number(double value)
{
    return QString::number(qRound(value));
}

class X11StageDrag : public test::DragStageTest {
protected:
    void SetUp() override
    {
        test::DragStageTest::SetUp();
        drags = &DragRunner::system();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        screen = QGuiApplication::primaryScreen();
        ASSERT_EQ(screen->geometry(), QRect(0, 0, 1920, 1080));
    }
    void TearDown() override
    {
        if (stage)
            stage->disappear();
        test::DragStageTest::TearDown();
    }

    // The stage on the left 1440 points of the screen, beside room for another window.
    void present()
    {
        start(file);
        createStage();
        stage->setWindowFlags(Qt::FramelessWindowHint);
        stage->setGeometry(QRect(0, 0, 1440, 1080));
        stage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
        stage->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
        stage->show(nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return stage->geometry() == QRect(0, 0, 1440, 1080); }));
        test::xdotool({"mousemove", "5", "1000"});
        test::spin(50);
    }

    // Presses on a tile and moves off it: the drag starts, and the manual clock fires what the
    // drag armed for its loop.
    void pickUp(const QString& tileID)
    {
        const QPointF from = tilePoint(tileID);
        script.act({"mousemove", number(from.x()), number(from.y()), "mousedown", "1"});
        script.waitFor("the press", [&] { return stage->press() != nullptr; });
        script.act({"mousemove", number(from.x() + 12), number(from.y())});
        script.waitFor("the drag", [&] { return stage->drag() != nullptr; });
        script.then([&] { clock.advance(0.001); });
        last = from + QPointF(12, 0);
    }
    // Moves in small steps, as a hand does, so that every step reaches the drag's target.
    void moveTo(const std::function<QPointF()>& point)
    {
        script.add([this, point] {
            const QPointF to = point();
            for (int i = 1; i <= 8; ++i) {
                const QPointF at = last + (to - last) * (i / 8.0);
                QProcess::execute(QStringLiteral("xdotool"), {"mousemove", number(at.x()), number(at.y())});
            }
            last = to;
            return true;
        });
    }
    void landsAt(const Landing& landing)
    {
        script.waitFor("the landing", [this, landing] { return stage->drag() && stage->drag()->landing == landing; });
    }
    void letGo()
    {
        script.act({"mouseup", "1"});
        script.waitFor("the end of the drag", [&] { return stage->drag() == nullptr; });
    }

    QScreen* screen = nullptr;
    LibraryFile file = dragLayout();
    Script script;
    QPointF last;
};

TEST_F(X11StageDrag, ADropOnAnotherSlotMovesTheTile)
{
    present();
    // Between App 56 and App 57, far from both icons.
    const QRectF cell = cellOnStage(20);
    pickUp(id(40));
    moveTo([&] { return cell.center() + QPointF(cell.width() * 0.45, 0); });
    landsAt(Landing::slot(0, 21));
    letGo();
    ASSERT_TRUE(script.run());
    EXPECT_EQ(grid().location(id(40)), (TilePlace{0, 20}));
    EXPECT_EQ(library->undoStack().size(), 1);
    EXPECT_EQ(stage->board()->pages(), grid().pages);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(X11StageDrag, RestingAtTheTrailingEdgeTurnsThePageAfterItsWait)
{
    present();
    pickUp(id(40));
    moveTo([&] { return onBoard({stage->board()->bounds().width() - 10, 500}); });
    landsAt(Landing::slot(0, 35));
    script.then([&] {
        EXPECT_EQ(stage->drag()->timerKey, "turn-1");
        clock.advance(0.47);
        EXPECT_EQ(stage->board()->page(), 0);
        clock.advance(0.01);
        EXPECT_EQ(stage->board()->page(), 1);
    });
    const QRectF cell = cellOnStage(3);
    moveTo([&] { return cell.center() + QPointF(cell.width() * 0.45, 0); });
    landsAt(Landing::slot(1, 4));
    letGo();
    ASSERT_TRUE(script.run());
    EXPECT_EQ(grid().location(id(40)), (TilePlace{1, 4}));
    EXPECT_EQ(stage->board()->page(), 1);
}

TEST_F(X11StageDrag, AWheelNotchMidDragTurnsThePage)
{
    present();
    const QPointF point = cellOnStage(20).center() + QPointF(cellOnStage(20).width() * 0.45, 0);
    pickUp(id(40));
    moveTo([&] { return point; });
    landsAt(Landing::slot(0, 21));
    script.act({"click", "5"});
    script.waitFor("the turn", [&] { return stage->board()->page() == 1; });
    // One notch, one page.
    script.then([&] { EXPECT_EQ(stage->board()->page(), 1); });
    moveTo([&] { return point + QPointF(0, 4); });
    landsAt(Landing::slot(1, 21));
    letGo();
    ASSERT_TRUE(script.run());
    EXPECT_EQ(grid().location(id(40)), (TilePlace{1, 21}));
}

TEST_F(X11StageDrag, EscapeMidDragRestoresTheLayout)
{
    present();
    const Grid before = grid();
    const QRectF cell = cellOnStage(20);
    pickUp(id(40));
    moveTo([&] { return cell.center() + QPointF(cell.width() * 0.45, 0); });
    landsAt(Landing::slot(0, 21));
    script.act({"key", "Escape"});
    script.waitFor("the end of the drag", [&] { return stage->drag() == nullptr; });
    script.act({"mouseup", "1"});
    ASSERT_TRUE(script.run());
    EXPECT_EQ(grid(), before);
    EXPECT_EQ(library->undoStack().size(), 0);
    ASSERT_NE(stage->board()->view(id(40)), nullptr);
    EXPECT_EQ(stage->board()->view(id(40))->alpha(), 1);
    EXPECT_TRUE(host.calls.isEmpty()) << "Escape in the drag is no step back of the stage";
}

TEST_F(X11StageDrag, ADropOnAnotherProgramGetsTheFirstCopyAsACopy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString bundle = folder.path() + "/App 40.app";
    ASSERT_TRUE(QDir().mkpath(bundle + "/Contents"));
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/target"));
    catalog[id(40)].copies[0].url = QUrl::fromLocalFile(bundle);
    present();

    QProcess target;
    target.start(TESSERA_DROP_TARGET, {"1500", "200", "380", "600", folder.path() + "/target"});
    ASSERT_TRUE(target.waitForStarted());
    ASSERT_TRUE(test::waitUntil([&] { return target.canReadLine(); }, 10000));
    const QStringList ready = QString::fromUtf8(target.readLine()).trimmed().split(' ');
    ASSERT_EQ(ready.size(), 5);
    const QRect frame(ready[1].toInt(), ready[2].toInt(), ready[3].toInt(), ready[4].toInt());
    ASSERT_GE(frame.left(), 1440) << "beside the stage";

    const Grid before = grid();
    const QRectF cell = cellOnStage(20);
    pickUp(id(40));
    moveTo([&] { return cell.center() + QPointF(cell.width() * 0.45, 0); });
    landsAt(Landing::slot(0, 21));
    moveTo([&] { return QPointF(frame.center()); });
    script.waitFor("the drag leaving the stage", [&] { return !stage->drag()->landing; });
    letGo();
    ASSERT_TRUE(script.run());
    ASSERT_TRUE(test::waitUntil([&] { return target.canReadLine(); }, 5000));
    EXPECT_EQ(QString::fromUtf8(target.readLine()).trimmed(),
              "drop copy " + QString::fromUtf8(QUrl::fromLocalFile(bundle).toEncoded()));
    EXPECT_TRUE(QFileInfo(bundle).isDir()) << "the bundle stays in place";
    EXPECT_EQ(host.calls, QStringList{"dismiss"});
    EXPECT_EQ(grid(), before);
    target.closeWriteChannel();
    EXPECT_TRUE(target.waitForFinished(5000));
}

TEST_F(X11StageDrag, TheDragPictureShowsTheStageAroundTheRoundedIcon)
{
    present();
    const QRectF cell = cellOnStage(20);
    pickUp(id(40));
    moveTo([&] { return cell.center() + QPointF(cell.width() * 0.45, 0); });
    landsAt(Landing::slot(0, 21));
    script.waitFor("the drag's picture", [] { return dragPictureWindow() != nullptr; });
    QImage shot;
    QImage beneath;
    QRect picture;
    script.then([&] {
        // Time for the picture's window to paint, the drag's loop running meanwhile.
        test::spin(200);
        if (QWindow* window = dragPictureWindow())
            picture = window->geometry();
        shot = screen->grabWindow(0).toImage();
        // The stage alone, as it lies beneath the picture: it fills the screen from its corner.
        beneath = stage->grab().toImage();
    });
    letGo();
    ASSERT_TRUE(script.run());
    ASSERT_EQ(picture.size(), QSize(144, 144));
    const QString folder = test::outputFolder() + "/view";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/stage-x11-drag-picture@1x.png"));
    EXPECT_TRUE(shot.copy(picture.adjusted(-20, -20, 20, 20)).save(folder + "/stage-x11-drag-picture-close@1x.png"));
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // The icon itself shows over the stage.
    const QPoint inside = picture.center() + QPoint(-picture.width() / 4, 0);
    EXPECT_GT(distance(shot.pixelColor(inside), beneath.pixelColor(inside)), 60);
    // Without a compositing manager the window cannot be translucent: its corners, outside the rounded
    // icon, show the stage beneath, never the window's own white.
    const QList<QPoint> corners
        = {picture.topLeft() + QPoint(1, 1), picture.topRight() + QPoint(-1, 1), picture.bottomLeft() + QPoint(1, -1),
           picture.bottomRight() + QPoint(-1, -1)};
    for (const QPoint& corner : corners) {
        const QColor seen = shot.pixelColor(corner);
        const QColor stageColour = beneath.pixelColor(corner);
        EXPECT_NE(seen, QColor(Qt::white)) << corner.x() << "," << corner.y();
        EXPECT_LE(distance(seen, stageColour), 12)
            << corner.x() << "," << corner.y() << " shows " << seen.name().toStdString() << " over "
            << stageColour.name().toStdString();
    }
}

}
