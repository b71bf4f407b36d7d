// The stage's input as a real window full screen under openbox on a private X server, driven by
// xdotool through the X server's test extension: wheel notches (buttons 4 to 7), the back and
// forward buttons (8 and 9), a pointer drag on empty space, Alt alone, and a letter typed into
// an open folder.
#include "StageTesting.h"

#include "shell/EventLoop.h"
#include "view/Board.h"
#include "view/QueryBar.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace tessera;

namespace {

class X11StageInput : public test::LayoutStageTest {
protected:
    void SetUp() override
    {
        test::LayoutStageTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_EQ(screen->geometry(), QRect(0, 0, 1920, 1080));
        const QList<Tile> apps = addApps(90);
        QList<QList<Tile>> grid{{tools({apps[0].id, apps[1].id, apps[2].id})}, apps.mid(37, 35), apps.mid(72)};
        grid[0] += apps.mid(3, 34);
        start(fileWith(grid));
        createStage();
        stage->setWindowFlags(Qt::FramelessWindowHint);
        stage->setGeometry(screen->geometry());
        stage->showFullScreen();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
        stage->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
        stage->show(screen);
        ASSERT_TRUE(test::waitUntil([&] { return stage->geometry() == screen->geometry(); }));
        // Every move starts from a pointer at rest on empty space.
        test::xdotool({"mousemove", "5", "500"});
        test::spin(50);
    }
    void TearDown() override
    {
        if (stage)
            stage->disappear();
        test::LayoutStageTest::TearDown();
    }

    bool pageBecomes(int page) { return test::waitUntil([&] { return stage->board()->page() == page; }); }
    // The wheel waits 0.29 s after a turn; the stage's clock is the test's.
    void coolDown() { clock.advance(0.3); }
};

TEST_F(X11StageInput, WheelNotchesTurnPages)
{
    const struct Step {
        const char* button;
        int page;
    } steps[] = {{"5", 1}, {"5", 2}, {"4", 1}, {"7", 2}, {"6", 1}, {"6", 0}, {"4", 0}};
    for (const Step& step : steps) {
        test::xdotool({"click", step.button});
        EXPECT_TRUE(pageBecomes(step.page)) << "button " << step.button;
        test::spin(30);
        EXPECT_EQ(stage->board()->page(), step.page) << "one notch, one page";
        coolDown();
    }
}

TEST_F(X11StageInput, TheBackAndForwardButtonsTurnPages)
{
    test::xdotool({"click", "9"});
    EXPECT_TRUE(pageBecomes(1));
    test::xdotool({"click", "9"});
    EXPECT_TRUE(pageBecomes(2));
    test::xdotool({"click", "8"});
    EXPECT_TRUE(pageBecomes(1));
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(X11StageInput, APointerDragOnEmptySpaceTurnsAPage)
{
    test::xdotool({"mousemove", "1915", "500", "mousedown", "1"});
    ASSERT_TRUE(test::waitUntil([&] { return stage->press() != nullptr; }));
    for (const char* x : {"1800", "1600", "1400", "1200"}) {
        clock.advance(0.01);
        test::xdotool({"mousemove", x, "500"});
        test::spin(20);
    }
    ASSERT_TRUE(test::waitUntil([&] { return stage->touch().amount < -600; }));
    EXPECT_LT(stage->board()->strip().frame().x(), -600) << "the pages follow the pointer";
    test::xdotool({"mouseup", "1"});
    EXPECT_TRUE(pageBecomes(1));
    EXPECT_TRUE(host.calls.isEmpty()) << "a drag is no click on empty space";
}

TEST_F(X11StageInput, AltAloneEntersAndLeavesEditingMode)
{
    test::xdotool({"keydown", "alt"});
    EXPECT_TRUE(test::waitUntil([&] { return stage->editing(); }));
    EXPECT_TRUE(stage->optionHeld());
    test::xdotool({"keyup", "alt"});
    EXPECT_TRUE(test::waitUntil([&] { return !stage->editing(); }));
    // With Shift it is no Option alone.
    test::xdotool({"keydown", "shift", "keydown", "alt"});
    test::spin(100);
    EXPECT_FALSE(stage->editing());
    test::xdotool({"keyup", "alt", "keyup", "shift"});
}

TEST_F(X11StageInput, ALetterTypedInAnOpenFolderLandsInTheSearch)
{
    const QPoint folder = tilePoint("group:tools").toPoint();
    test::xdotool({"mousemove", QString::number(folder.x()), QString::number(folder.y()), "click", "1"});
    ASSERT_TRUE(test::waitUntil([&] { return stage->folderID().has_value(); }));
    EXPECT_FALSE(stage->search()->hasFieldEditor());
    test::xdotool({"type", "--delay", "20", "ap"});
    EXPECT_TRUE(test::waitUntil([&] { return stage->search()->text() == "ap"; }));
    EXPECT_FALSE(stage->folderID());
    EXPECT_TRUE(stage->isSearching());
    EXPECT_FALSE(stage->board()->current().isEmpty());
    // Escape meets the stage first: one step back each.
    test::xdotool({"key", "Escape"});
    EXPECT_TRUE(test::waitUntil([&] { return stage->search()->text().isEmpty(); }));
    test::spin(50);
    EXPECT_TRUE(host.calls.isEmpty());
    test::xdotool({"key", "Escape"});
    EXPECT_TRUE(test::waitUntil([&] { return host.calls == QStringList{"dismiss"}; }));
}

}
