/*
 * Covers the search bar at two levels. The frame tests call the static arrange() with plain sizes,
 * so they need no scene. The others put a bar into an active scene, send keys, input method events
 * and clicks to it, and read back its text, focus, caret and the calls to changed and submit.
 * Typing marks the bar for layout without moving its parts, so these tests call layoutNow() before
 * they look at frames or hidden parts.
 */
#include "ViewTesting.h"

#include "model/Language.h"
#include "view/GlyphButton.h"
#include "view/PassiveLabel.h"
#include "view/QueryBar.h"
#include "view/SymbolView.h"
#include "view/SystemFont.h"

#include <QGraphicsProxyWidget>
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

using namespace tessera;

namespace {

TEST(QueryBarFrames, FollowTextAndDirection)
{
    struct Case {
        const char* name;
        bool hasText;
        bool rightToLeft;
        QRectF lens;
        double promptX;
        bool promptHidden;
        QRectF clear;
        bool clearHidden;
    };
    // While empty, the lens, a gap of 4 and the prompt are centred as one group: (228 − 16 − 4 −
    // 48) / 2 = 80, with the prompt at 100. Right to left mirrors the lens: 228 − 80 − 16 = 132.
    // The field leaves 31 on both sides, so mirroring does not move it.
    const Case cases[] = {
        {"empty", false, false, {80, 10, 16, 16}, 100, false, {198, 0, 26, 36}, true},
        {"with text", true, false, {11, 10, 16, 16}, 31, true, {198, 0, 26, 36}, false},
        {"right to left, empty", false, true, {132, 10, 16, 16}, 80, false, {4, 0, 26, 36}, true},
        {"right to left, with text", true, true, {201, 10, 16, 16}, 11, true, {4, 0, 26, 36}, false},
    };
    const QSizeF prompt(48, 17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QueryBar::Frames frames = QueryBar::arrange({228, 36}, prompt, c.hasText, c.rightToLeft);
        EXPECT_EQ(frames.glass, QRectF(0, 0, 228, 36));
        EXPECT_EQ(frames.field, QRectF(31, 8, 166, 20)) << "whatever the text and direction";
        EXPECT_EQ(frames.lens, c.lens);
        EXPECT_EQ(frames.prompt, QRectF(QPointF(c.promptX, 10), prompt)) << "round(9.5) is 10";
        EXPECT_EQ(frames.promptHidden, c.promptHidden);
        EXPECT_EQ(frames.clear, c.clear);
        EXPECT_EQ(frames.clearHidden, c.clearHidden);
    }
}

TEST(QueryBarFrames, RoundHalvesAwayFromZero)
{
    // (229 - 48 - 21) / 2 = 80 exactly; (228 - 47 - 21) / 2 = 80; (228 - 48 - 20) / 2 = 80; 79.5 rounds up.
    EXPECT_EQ(QueryBar::arrange({228, 36}, {48, 17}, false, false).lens.x(), 80);
    EXPECT_EQ(QueryBar::arrange({228, 35}, {48, 17}, false, false).lens.y(), 10) << "round(9.5)";
    EXPECT_EQ(QueryBar::arrange({228, 35}, {48, 17}, false, false).field.y(), 8) << "round(7.5)";
}

class QueryBarTest : public test::AnimatedTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The callbacks are connected last, so that configure()
        // and the first layout cannot add to reports or submits.
        test::AnimatedTest::SetUp();
        bar = new QueryBar(animator);
        // The scene takes ownership of the bar and deletes it.
        scene.addItem(bar);
        test::activate(scene);
        bar->configure(Language::english);
        bar->setFrame({0, 0, 228, 36});
        bar->layoutNow();
        bar->changed = [this](const QString& text) { reports << text; };
        bar->submit = [this] { ++submits; };
    }

    // The field's caret width as its style gives it now, asked the way the line edit asks.
    int caretWidth() const
    {
        QStyleOptionFrame option;
        option.initFrom(bar->editor());
        return bar->editor()->style()->pixelMetric(QStyle::PM_TextCursorWidth, &option);
    }

    QGraphicsScene scene;
    QueryBar* bar = nullptr;
    QStringList reports;
    int submits = 0;
};

TEST_F(QueryBarTest, ChangedReportsTheUsersEditsOnly)
{
    QTest::keyClicks(bar->editor(), "mail");
    EXPECT_EQ(reports, (QStringList{"m", "ma", "mai", "mail"}));
    bar->reset(true);
    EXPECT_EQ(bar->text(), "");
    EXPECT_EQ(reports.size(), 4) << "a silent reset reports nothing";
    // QLineEdit::setText() emits textChanged but not textEdited; the bar's reports must keep to
    // the same distinction.
    bar->editor()->setText("set in code");
    EXPECT_EQ(reports.size(), 4);
}

TEST_F(QueryBarTest, TheClearButtonEmptiesFocusesAndReportsOnce)
{
    QTest::keyClicks(bar->editor(), "ab");
    bar->layoutNow();
    EXPECT_FALSE(bar->clear()->isHidden());
    // Takes the focus away, so that the check after the action proves that the button gives it
    // back.
    scene.setFocusItem(nullptr);
    EXPECT_FALSE(bar->hasFieldEditor());
    reports.clear();
    bar->clear()->invokeAction();
    EXPECT_EQ(reports, QStringList{QString()});
    EXPECT_EQ(bar->text(), "");
    EXPECT_TRUE(bar->hasFieldEditor());
    bar->layoutNow();
    EXPECT_TRUE(bar->clear()->isHidden());
    EXPECT_FALSE(bar->prompt()->isHidden());
}

TEST_F(QueryBarTest, ReturnAndEnterSubmitWithOrWithoutText)
{
    QTest::keyClick(bar->editor(), Qt::Key_Return);
    // The keypad's Enter has a key code of its own, so it needs a check beside Return.
    QTest::keyClick(bar->editor(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClicks(bar->editor(), "x");
    QTest::keyClick(bar->editor(), Qt::Key_Return);
    EXPECT_EQ(submits, 3);
}

TEST_F(QueryBarTest, TheBarLaysOutItsPartsFromTheText)
{
    // A fixed prompt size makes the frames independent of how the font measures, so they match the
    // numbers in QueryBarFrames.
    bar->prompt()->setFrameSize({48, 17});
    bar->layoutNow();
    EXPECT_EQ(bar->lens()->frame(), QRectF(80, 10, 16, 16));
    EXPECT_TRUE(bar->clear()->isHidden());
    EXPECT_EQ(bar->field()->geometry(), QRectF(31, 8, 166, 20));
    QTest::keyClicks(bar->editor(), "  ");
    EXPECT_TRUE(bar->needsLayout()) << "typing marks the bar";
    bar->layoutNow();
    EXPECT_EQ(bar->lens()->frame(), QRectF(11, 10, 16, 16)) << "spaces count as text here";
    EXPECT_TRUE(bar->prompt()->isHidden());
    EXPECT_EQ(bar->clear()->frame(), QRectF(198, 0, 26, 36));
}

TEST_F(QueryBarTest, NoCaretInAnEmptyFieldButAlwaysWhileComposing)
{
    bar->focusField();
    ASSERT_TRUE(bar->hasFieldEditor());
    bar->updateCaret();
    EXPECT_EQ(caretWidth(), 0);
    QTest::keyClicks(bar->editor(), "a");
    EXPECT_GT(caretWidth(), 0) << "a white caret with text";
    QTest::keyClick(bar->editor(), Qt::Key_Backspace);
    EXPECT_EQ(caretWidth(), 0);

    EXPECT_EQ(reports, (QStringList{"a", ""}));
    reports.clear();

    // Preedit text is not part of text(), so the caret cannot depend on text() alone: it must show
    // while a composition is under way.
    QInputMethodEvent composing("ni", {});
    QCoreApplication::sendEvent(bar->editor(), &composing);
    EXPECT_EQ(bar->text(), "");
    EXPECT_GT(caretWidth(), 0);
    QImage shown(200, 20, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    // Draws the editor without its window background onto a transparent image, so a pixel more
    // than half opaque comes from what the editor itself paints.
    bar->editor()->render(&shown, {}, {}, QWidget::DrawChildren);
    bool inked = false;
    for (int y = 0; y < shown.height() && !inked; ++y)
        for (int x = 0; x < shown.width() && !inked; ++x)
            inked = qAlpha(shown.pixel(x, y)) > 128;
    EXPECT_TRUE(inked) << "the composed text shows in an empty field";

    bar->reset(true);
    EXPECT_TRUE(reports.isEmpty()) << "composition is not an edit, nor is a silent reset";
}

TEST_F(QueryBarTest, AClickOnTheBarFocusesTheField)
{
    scene.setFocusItem(nullptr);
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    // (5, 5) lies left of and above the field, which starts at (31, 8), so the press tests the
    // bar's own surface and not the editor.
    press.setScenePos({5, 5});
    press.setPos({5, 5});
    QCoreApplication::sendEvent(&scene, &press);
    EXPECT_TRUE(bar->hasFieldEditor());
}

TEST_F(QueryBarTest, ConfigureSetsDirectionAndTexts)
{
    bar->configure(Language::hebrew);
    EXPECT_TRUE(bar->rightToLeft());
    // The mask drops the vertical flags, which may be set as well and do not matter here.
    EXPECT_EQ(bar->editor()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(bar->editor()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(bar->prompt()->text(), Language(Language::hebrew)(Message::search));
    // The frame has to follow the new text, because arrange() centres the empty bar's group by the
    // prompt's size.
    EXPECT_EQ(bar->prompt()->frame().size(), bar->prompt()->fittingSize());
    EXPECT_EQ(bar->editor()->accessibleName(), Language(Language::hebrew)(Message::searchApps));
    EXPECT_EQ(bar->clear()->accessibilityLabel, Language(Language::hebrew)(Message::clearSearch));
    EXPECT_TRUE(bar->needsLayout());
    bar->configure(Language::english);
    EXPECT_EQ(bar->editor()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST_F(QueryBarTest, TheFieldIsEmbeddedInTheLaunchersFontWhateverTheApplicationsIs)
{
    QLineEdit* field = bar->editor();
    EXPECT_TRUE(field->isWindow()) << "only a window can be embedded";
    ASSERT_NE(field->graphicsProxyWidget(), nullptr);
    EXPECT_EQ(field->graphicsProxyWidget()->scene(), &scene);
    EXPECT_EQ(field->font(), systemFont(14));
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::white));

    const QFont before = QApplication::font();
    QFont other = before;
    other.setPixelSize(31);
    QApplication::setFont(other);
    EXPECT_EQ(field->font(), systemFont(14));
    // The application font is shared by the whole test program, so it is put back. EXPECT_EQ lets
    // the test reach this line even after a mismatch.
    QApplication::setFont(before);
}

}
