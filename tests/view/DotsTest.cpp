/*
 * Checks an indicator's geometry, its buttons and its answers to clicks by way of a graphics
 * scene. Tests build the item with make, which lays it out at once and has chosen pages gathered
 * in choices. Expected positions are plain numbers worked out from the frame's width and the slot.
 */
#include "ViewTesting.h"

#include "model/Language.h"
#include "view/Dots.h"

#include <QGraphicsSceneMouseEvent>

using namespace tessera;

namespace {

class DotsTest : public test::AnimatedTest {
protected:
    // The scene owns the item once added. The callback is set last, so only choices made after the
    // set-up are recorded.
    Dots* make(int count, int page, Language language, QSizeF size)
    {
        auto* dots = new Dots(animator);
        scene.addItem(dots);
        dots->setFrame(QRectF(QPointF(), size));
        dots->update(count, page, language);
        dots->layoutNow();
        dots->choose = [this](int chosen) { choices.push_back(chosen); };
        return dots;
    }

    // Goes straight to the scene without a view, so x is a scene coordinate; 16 is half the
    // frames' height of 32.
    void click(double x, double y = 16)
    {
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::LeftButton);
        press.setButtons(Qt::LeftButton);
        press.setScenePos({x, y});
        QCoreApplication::sendEvent(&scene, &press);
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setButton(Qt::LeftButton);
        release.setScenePos({x, y});
        QCoreApplication::sendEvent(&scene, &release);
    }

    QGraphicsScene scene;
    std::vector<int> choices;
};

TEST_F(DotsTest, ThreePagesInBothDirections)
{
    for (const Language language : {Language(Language::english), Language(Language::arabic)}) {
        const bool rtl = language.isRTL();
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        Dots* dots = make(3, 0, language, {80, 32});
        EXPECT_FALSE(dots->isHidden());
        EXPECT_EQ(dots->slot(), 19);
        // Three slots of 19 take 57 of the 80, leaving 11.5 on either side: the first slot runs
        // from 11.5 to 30.5 around 21. Right to left, page 0 takes 59.
        const double centres[] = {21, 40, 59};
        for (int page = 0; page < 3; ++page) {
            const Dots::Dot dot = dots->dot(page);
            EXPECT_EQ(dot.centre, QPointF(centres[rtl ? 2 - page : page], 16));
            EXPECT_EQ(dot.diameter, page == 0 ? 8 : 7);
            EXPECT_EQ(dot.current, page == 0);
        }
        ASSERT_EQ(dots->buttons().size(), 3);
        const double buttonX[] = {11.5, 30.5, 49.5};
        for (int page = 0; page < 3; ++page) {
            const Dots::Button& button = dots->buttons()[page];
            EXPECT_EQ(button.tag, page);
            EXPECT_EQ(button.frame, QRectF(buttonX[rtl ? 2 - page : page], 0, 19, 32));
            EXPECT_EQ(button.label, language(Message::page, page + 1));
        }
        choices.clear();
        // 35 lies in the middle slot, page 1 both ways; 55 lies in the last, which is page 0 right
        // to left.
        click(35);
        click(5);
        click(55);
        click(75);
        EXPECT_EQ(choices, (std::vector<int>{1, rtl ? 0 : 2})) << "x 5 and x 75 lie beyond the slots";
        dots->selectPage(2);
        EXPECT_EQ(choices.back(), 2);
        // This also takes the item out of the scene, so the second pass clicks on its own
        // indicator alone.
        delete dots;
    }
}

TEST_F(DotsTest, AHundredPagesShrinkTheDotsAndHaveNoButtons)
{
    Dots* dots = make(100, 37, Language::english, {1000, 32});
    EXPECT_EQ(dots->slot(), 10);
    for (const int page : {0, 37, 99})
        EXPECT_NEAR(dots->dot(page).diameter, 6.2, 1e-12) << page;
    EXPECT_TRUE(dots->buttons().isEmpty());
    // Slots are 10 wide, so 4 off a centre is still within the 5 that belong to that page.
    click(dots->dot(99).centre.x() + 4);
    click(dots->dot(0).centre.x() - 4);
    EXPECT_EQ(choices, (std::vector<int>{99, 0}));
}

TEST_F(DotsTest, ButtonsAreRebuiltOnlyWhenTheCountChanges)
{
    Dots* dots = make(5, 0, Language::english, {200, 32});
    const QList<Dots::Button> five = dots->buttons();
    dots->update(5, 3, Language::english);
    dots->layoutNow();
    EXPECT_EQ(dots->buttons(), five);
    EXPECT_EQ(dots->page(), 3);
    dots->update(6, 3, Language::english);
    dots->layoutNow();
    ASSERT_EQ(dots->buttons().size(), 6);
    for (int page = 0; page < 6; ++page) {
        EXPECT_EQ(dots->buttons()[page].tag, page);
        // Six slots of 19 make 114, centred on 100: page 0 starts at 100 - 57 = 43.
        EXPECT_EQ(dots->buttons()[page].frame.x(), 100 + (page - 3) * 19);
    }
    // Sixty pages still get buttons, 61 do not; the list follows update without a layoutNow.
    dots->update(61, 0, Language::english);
    EXPECT_TRUE(dots->buttons().isEmpty());
    dots->update(60, 0, Language::english);
    EXPECT_EQ(dots->buttons().size(), 60);
}

TEST_F(DotsTest, OnePageHidesTheIndicator)
{
    Dots* dots = make(1, 0, Language::english, {80, 32});
    EXPECT_TRUE(dots->isHidden());
    dots->update(2, 1, Language::english);
    EXPECT_FALSE(dots->isHidden());
}

TEST_F(DotsTest, AViewWithoutWidthIgnoresClicks)
{
    Dots* dots = make(3, 0, Language::english, {0, 32});
    EXPECT_EQ(dots->slot(), 0);
    for (const double x : {0.0, -1.0, 1.0})
        EXPECT_EQ(dots->pageAt(x), -1) << x;
    Dots empty(animator);
    EXPECT_EQ(empty.pageAt(0), -1);
}

}
