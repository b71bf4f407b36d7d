// Pictures of the surfaces for a person to look at, in the test output folder ("view/"), at
// pixel ratios 1 and 2, with the pinned font, on the offscreen platform.
#include "ViewTesting.h"

#include "support/TestEnvironment.h"
#include "model/Language.h"
#include "view/Dots.h"
#include "view/Glass.h"
#include "view/GlassContent.h"
#include "view/GlyphButton.h"
#include "view/QueryBar.h"
#include "view/SystemFont.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPainter>
#include <QRadialGradient>
#include <QTest>

#include <cmath>

using namespace tessera;

namespace {

// A colourful stand-in for a wallpaper, drawn as vectors so it is sharp at every ratio.
class Picture : public Flipped {
public:
    using Flipped::Flipped;
    // Darkens the picture as the launcher's shade does.
    double dim = 0;

    // The order of drawing matters: the gradient covers the whole box, the spots and slanted lines
    // go over it, and the shade comes last so that it darkens them all alike.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF box = bounds();
        QLinearGradient sky(box.topLeft(), box.bottomRight());
        sky.setColorAt(0, QColor(24, 62, 140));
        sky.setColorAt(0.55, QColor(120, 70, 150));
        sky.setColorAt(1, QColor(236, 132, 64));
        painter->fillRect(box, sky);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        const QColor spots[] = {QColor(255, 214, 90, 200), QColor(80, 200, 180, 180), QColor(255, 255, 255, 120)};
        for (int i = 0; i < 9; ++i) {
            // The nine centres run from 0.08 to 0.96 of the width, with odd ones high and even
            // ones low. Colour and radius both follow the index modulo 3, so the radii repeat as
            // 26, 32 and 38.
            const QPointF centre(box.width() * (0.08 + 0.11 * i), box.height() * (i % 2 ? 0.3 : 0.72));
            painter->setBrush(spots[i % 3]);
            painter->drawEllipse(centre, 26 + 6 * (i % 3), 26 + 6 * (i % 3));
        }
        painter->setPen(QPen(QColor(255, 255, 255, 160), 2));
        for (double x = 0; x < box.width(); x += 24)
            painter->drawLine(QPointF(x, 0), QPointF(x + 40, box.height()));
        if (dim > 0)
            painter->fillRect(box, QColor::fromRgbF(0, 0, 0, float(dim)));
    }
};

class Screenshots : public test::AnimatedTest {
protected:
    void SetUp() override
    {
        test::AnimatedTest::SetUp();
        folder = test::outputFolder() + "/view";
        // Creates missing parent folders too, and succeeds when the folder is already there, so
        // repeated runs write over the same pictures.
        QDir().mkpath(folder);
    }

    // Renders the scene's rectangle at each ratio and saves it as "<name>@<ratio>x.png".
    std::vector<QImage> save(QGraphicsScene& scene, const QString& name)
    {
        // Runs once before the loop, so both ratios draw the same layout.
        animator.layoutMarked();
        std::vector<QImage> images;
        for (const int ratio : {1, 2}) {
            const QSizeF size = scene.sceneRect().size();
            // The image is sized in pixels, but the ratio set on it lets the painter work in
            // points: a scene of 680 by 260 gives 1360 by 520 pixels at ratio 2, with the same
            // drawing coordinates.
            QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            // A new QImage holds undefined pixels, so it is filled before anything is painted.
            image.fill(Qt::black);
            {
                // The inner block ends the painter before the image is saved and copied into the
                // result.
                QPainter painter(&image);
                scene.render(&painter, QRectF(QPointF(), size), scene.sceneRect());
            }
            const QString path = QString("%1/%2@%3x.png").arg(folder, name).arg(ratio);
            // A failed save marks the test as failed but does not stop it, so the caller still
            // gets one image for each ratio.
            EXPECT_TRUE(image.save(path)) << path.toStdString();
            images.push_back(image);
        }
        return images;
    }

    // Sets the scene's rectangle and fills it with a picture at the origin, so views placed inside
    // the picture can use scene coordinates for their frames. The scene owns the item; the
    // returned pointer is valid while the scene lives.
    Picture* picture(QGraphicsScene& scene, QSizeF size)
    {
        scene.setSceneRect(QRectF(QPointF(), size));
        auto* item = new Picture(animator);
        item->setFrame(scene.sceneRect());
        scene.addItem(item);
        return item;
    }

    QString folder;
};

// Carets stop blinking while alive, so that a picture shows them whenever it is taken.
class SteadyCaret {
public:
    // The flash time belongs to the whole application, so the old value is kept and put back at
    // the end of the scope. Tests declare this object before the scene and the window, so it is
    // restored after both are gone.
    SteadyCaret() : m_flashTime(QApplication::cursorFlashTime()) { QApplication::setCursorFlashTime(0); }
    ~SteadyCaret() { QApplication::setCursorFlashTime(m_flashTime); }

private:
    int m_flashTime;
};

// Adds the red, green and blue parts, so black gives 0 and white 3. The point is in logical
// points: (50, 10.6) reads pixel (50, 10) at ratio 1 and (100, 21) at ratio 2.
double brightness(const QImage& image, QPointF point)
{
    // The pixel that holds the point.
    const QPointF pixel = point * image.devicePixelRatio();
    const QColor colour = image.pixelColor(int(std::floor(pixel.x())), int(std::floor(pixel.y())));
    return colour.redF() + colour.greenF() + colour.blueF();
}

TEST(SystemFont, IsInterAtWholePixelSizes)
{
    const QFont font = systemFont(14, QFont::Medium);
    // QFontInfo reports the family that was matched, not the one that was asked for, so a silent
    // fallback to another font fails here.
    EXPECT_EQ(QFontInfo(font).family(), "Inter");
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(font.weight(), QFont::Medium);
    EXPECT_EQ(systemFont(12.5).pixelSize(), 13) << "halves round away from zero";
}

TEST_F(Screenshots, GlassStylesAtBothRadii)
{
    QGraphicsScene scene;
    Picture* backdrop = picture(scene, {680, 260});
    struct Panel {
        Glass::Style style;
        double radius;
    };
    const Panel panels[] = {{Glass::Style::regular, 18}, {Glass::Style::clear, 18}, {Glass::Style::regular, 38}, {Glass::Style::clear, 38}};
    std::vector<Glass*> glasses;
    for (int i = 0; i < 4; ++i) {
        auto* glass = new Glass(panels[i].style, panels[i].radius, backdrop);
        // The panels start at 20, 185, 350 and 515; the last ends at 660, which leaves the same
        // margin of 20 on both sides of the 680-point scene.
        glass->setFrame({20 + i * 165.0, 30, 145, 200});
        glasses.push_back(glass);
    }
    save(scene, "glass");
}

TEST_F(Screenshots, TheTintDarkensAndTheRimBrightensTheEdge)
{
    for (const Glass::Style style : {Glass::Style::regular, Glass::Style::clear}) {
        QGraphicsScene scene;
        scene.setSceneRect(0, 0, 100, 100);
        scene.setBackgroundBrush(QColor(128, 128, 128));
        auto* glass = new Glass(style, 18, animator);
        glass->setFrame({10, 10, 80, 80});
        scene.addItem(glass);
        // This test renders by itself instead of going through save(), so it has to run the
        // pending layout too.
        animator.layoutMarked();
        for (const int ratio : {1, 2}) {
            QImage image(QSize(100, 100) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            QPainter painter(&image);
            scene.render(&painter, QRectF(0, 0, 100, 100), scene.sceneRect());
            painter.end();
            const double grey = brightness(image, {2, 50});
            // The rim's 0.94-point line is centred 0.6 inside the top edge, brightest near its start.
            const double rim = brightness(image, {50, 10.6});
            const double inside = brightness(image, {50, 16});
            EXPECT_LT(inside, grey);
            EXPECT_GT(rim, inside + 0.3);
        }
    }
}

TEST_F(Screenshots, SearchBarEmptyWithTextAndRightToLeft)
{
    const SteadyCaret steady;
    QGraphicsScene scene;
    Picture* backdrop = picture(scene, {300, 200});
    QGraphicsView window(&scene);
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window; without it the focus check and the typed text below
    // would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The language is set before the text and the frame, and the layout is run at once so that the
    // caller can read the frames of the bar's parts straight away.
    const auto make = [&](double y, Language language, const char* text) {
        auto* bar = new QueryBar(backdrop);
        bar->configure(language);
        bar->setFrame({36, y, 228, 36});
        bar->editor()->setText(QString::fromUtf8(text));
        bar->layoutNow();
        return bar;
    };
    QueryBar* empty = make(24, Language::english, "");
    QueryBar* typed = make(82, Language::english, "");
    QueryBar* rtl = make(140, Language::hebrew, "לוח שנה");
    typed->focusField();
    // Typed as key events into the focused editor, unlike the other two bars, whose text is set
    // directly.
    QTest::keyClicks(typed->editor(), "Calen");
    typed->layoutNow();
    EXPECT_TRUE(typed->editor()->hasFocus());
    EXPECT_TRUE(empty->clear()->isHidden());
    EXPECT_FALSE(typed->clear()->isHidden());
    // Four points from the left edge: in a right-to-left language the clear button sits at the
    // left end.
    EXPECT_EQ(rtl->clear()->frame().x(), 4);
    const std::vector<QImage> images = save(scene, "querybar");
    ASSERT_EQ(images.size(), 2u);

}

TEST_F(Screenshots, TheCaretShowsOnlyWithText)
{
    const SteadyCaret steady;
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, 260, 60);
    scene.setBackgroundBrush(Qt::black);
    QGraphicsView window(&scene);
    window.resize(260, 60);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* bar = new QueryBar(animator);
    scene.addItem(bar);
    bar->configure(Language::english);
    bar->setFrame({16, 12, 228, 36});
    bar->layoutNow();
    bar->focusField();
    bar->updateCaret();
    // Checked first, because a field that was not being edited would also look dark and the first
    // reading below would pass for the wrong reason.
    ASSERT_TRUE(bar->hasFieldEditor());

    // The brightest the leading end of the field gets over a few frames; a space draws no
    // ink, so only the caret can light it.
    const auto brightest = [&] {
        animator.layoutMarked();
        int most = 0;
        for (int frame = 0; frame < 5; ++frame) {
            QImage lead(QSize(12, 20), QImage::Format_ARGB32_Premultiplied);
            lead.fill(Qt::black);
            QPainter painter(&lead);
            // The sampled strip starts at (31, 8) inside the bar, whose frame starts at (16, 12).
            // It is drawn one to one into 12 by 20 pixels, so the caret must still lie within 12
            // points after one space.
            scene.render(&painter, QRectF(0, 0, 12, 20), QRectF(16 + 31, 12 + 8, 12, 20));
            painter.end();
            for (int y = 0; y < lead.height(); ++y)
                for (int x = 0; x < lead.width(); ++x)
                    most = std::max(most, qGray(lead.pixel(x, y)));
            // Lets the event loop run between frames, so a caret that appears a little late is
            // still caught by one of the five.
            QTest::qWait(20);
        }
        return most;
    };
    EXPECT_LT(brightest(), 40) << "no caret in an empty field";
    QTest::keyClicks(bar->editor(), " ");
    EXPECT_GT(brightest(), 100) << "a white caret once there is text";
    QTest::keyClick(bar->editor(), Qt::Key_Backspace);
    EXPECT_LT(brightest(), 40);
}

TEST_F(Screenshots, TheGearOnItsGlass)
{
    QGraphicsScene scene;
    Picture* backdrop = picture(scene, {76, 56});
    auto* disc = new Glass(Glass::Style::clear, 18, backdrop);
    disc->setFrame({20, 10, 36, 36});
    // The button goes into the glass's content and takes that content's bounds, so its frame is in
    // the content's own coordinates and not the scene's.
    auto* gear = new GlyphButton("gearshape", 16, disc->content());
    gear->setFrame(disc->content()->bounds());
    const std::vector<QImage> images = save(scene, "gear");
    for (const QImage& image : images)
        EXPECT_FALSE(image.isNull());
}

TEST_F(Screenshots, DotsForThreeAndAHundredPages)
{
    struct Case {
        const char* name;
        int count;
        int page;
        double width;
    };
    for (const Case& c : {Case{"dots-3", 3, 0, 80}, Case{"dots-100", 100, 41, 1000}}) {
        QGraphicsScene scene;
        Picture* backdrop = picture(scene, {c.width + 40, 52});
        // Black at half strength halves the backdrop, so its brightness cannot pass 1.5 of 3 and
        // the 2.9 expected below has to come from the dot.
        backdrop->dim = 0.5;
        auto* dots = new Dots(backdrop);
        dots->setFrame({20, 10, c.width, 32});
        dots->update(c.count, c.page, Language::english);
        const std::vector<QImage> images = save(scene, c.name);
        // The current dot is opaque white at its centre.
        const QPointF centre = dots->dot(c.page).centre + QPointF(20, 10);
        for (const QImage& image : images)
            EXPECT_GT(brightness(image, centre), 2.9) << c.name;
    }
}

}
