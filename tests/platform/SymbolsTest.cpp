/*
 * Checks that named symbols are drawn as masks, that a caller can tint them, and that an icon of
 * the desktop theme is preferred to the built-in glyph. The tests judge pictures by their pixels,
 * chiefly by alpha, and against the size that side() gives. The list of names feeds both the check
 * of single glyphs and the contact sheet. The theme test draws its reference glyph before it sets
 * up a fixture theme, because image() answers differently afterwards.
 */
#include "platform/Symbols.h"
#include "support/FixtureTheme.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using tessera::Symbols::contains;
using tessera::Symbols::image;
using tessera::Symbols::side;
using tessera::Symbols::themeName;
using tessera::Symbols::tinted;

namespace {

// A name added here is covered by the glyph check and gets its own column on the contact sheet,
// whose width follows the length of this list: 38 names make 3040 points.
const char* const kNames[] = {
    "arrow.clockwise", "arrow.triangle.2.circlepath", "arrow.up.arrow.down", "arrow.up.forward.app", "arrow.up.right",
    "arrow.up.right.square", "arrow.uturn.backward", "arrow.uturn.forward", "checkmark", "chevron.down", "chevron.up",
    "circle.lefthalf.filled", "clock", "doc.on.doc", "dock.rectangle", "exclamationmark.triangle", "eye", "eye.slash",
    "folder", "gearshape", "globe", "hand.draw", "info.circle", "magnifyingglass", "minus.circle", "pencil", "plus",
    "power", "questionmark.circle", "rectangle.3.group", "rectangle.on.rectangle", "rectangle.split.2x2", "scope",
    "square.grid.2x2", "square.grid.3x3", "square.on.square", "trash", "xmark.circle.fill",
};

// Sums the alpha of the pixels, so wider and denser coverage both raise the result, while colour
// plays no part. A null image has no rows and gives 0. The int has room for about eight million
// opaque pixels at 255 each.
int ink(const QImage& image)
{
    int total = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            total += qAlpha(image.pixel(x, y));
    return total;
}


TEST(Symbols, EveryNameHasAGlyphAtEveryPixelRatio)
{
    for (const char* name : kNames) {
        for (const double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << name << " at " << ratio);
            const QImage picture = image(QString::fromLatin1(name), 16, QFont::Medium, ratio);
            // Leaves the test on a null picture, since the pixel read at (0, 0) below needs at
            // least one pixel.
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(picture.devicePixelRatio(), ratio);
            // The width in pixels is rounded up and the size in points must not change with the
            // ratio: if side(16) were 20, the picture would be 20 and then 40 pixels wide, and 20
            // points both times.
            EXPECT_EQ(picture.width(), int(std::ceil(side(16) * ratio)));
            EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(side(16), side(16)));
            EXPECT_GT(ink(picture), 0);
            EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "the corners stay clear";
            EXPECT_TRUE(contains(QString::fromLatin1(name)));
            EXPECT_TRUE(themeName(QString::fromLatin1(name)).endsWith(QStringLiteral("-symbolic")));
        }
    }
}

TEST(Symbols, HeavierWeightsDrawMoreInk)
{
    // Name, size and ratio are the same in both calls, so only the weight can explain a difference
    // in ink.
    const QImage regular = image(u"magnifyingglass", 13, QFont::Normal, 2);
    const QImage semibold = image(u"magnifyingglass", 13, QFont::DemiBold, 2);
    EXPECT_GT(ink(semibold), ink(regular));
}

TEST(Symbols, UnknownNamesAndEmptySizesGiveNoPicture)
{
    EXPECT_TRUE(image(u"no.such.symbol", 16, QFont::Medium, 1).isNull());
    // The name is a known one, so the null picture comes from the size of 0 alone.
    EXPECT_TRUE(image(u"gearshape", 0, QFont::Medium, 1).isNull());
    EXPECT_TRUE(tinted(u"no.such.symbol", 16, QFont::Medium, 1, Qt::red).isNull());
    EXPECT_FALSE(contains(u"no.such.symbol"));
    EXPECT_TRUE(themeName(u"no.such.symbol").isEmpty());
}

TEST(Symbols, TheCallerTintsThePicture)
{
    const QImage white = image(u"folder", 15, QFont::Medium, 2);
    const QImage red = tinted(u"folder", 15, QFont::Medium, 2, QColor(255, 0, 0, 128));
    ASSERT_EQ(red.size(), white.size());
    bool anyInk = false;
    for (int y = 0; y < red.height(); ++y) {
        for (int x = 0; x < red.width(); ++x) {
            const QColor pixel = red.pixelColor(x, y);
            const int alpha = qAlpha(white.pixel(x, y));
            // The tint's alpha of 128 about halves the mask: full coverage of 255 becomes 128,
            // while 255 / 2 gives 127, hence the tolerance of 1.
            EXPECT_NEAR(pixel.alpha(), alpha / 2, 1);
            // Colour is compared only under full coverage, because rounding in a premultiplied
            // format can shift the colour of faint pixels.
            if (alpha == 255) {
                anyInk = true;
                EXPECT_EQ(pixel.red(), 255);
                EXPECT_EQ(pixel.green(), 0);
            }
        }
    }
    // Without one fully covered pixel the colour checks above would not have run at all, and the
    // test would pass without having seen the tint.
    EXPECT_TRUE(anyInk);
}

TEST(Symbols, TheDesktopThemeComesFirstByItsExactName)
{
    const QImage glyph = image(u"folder", 16, QFont::Medium, 1);
    const QImage otherGlyph = image(u"folder", 16, QFont::Medium, 1);
    // Two draws without the theme agree, so the difference found below comes from the theme and
    // not from drawing that varies.
    ASSERT_EQ(glyph, otherGlyph);
    const tessera::test::FixtureTheme theme(QStringLiteral("Fixture"), QStringLiteral("16x16/places"), {QStringLiteral("folder-symbolic")});
    const QImage themed = image(u"folder", 16, QFont::Medium, 1);
    ASSERT_FALSE(themed.isNull());
    EXPECT_NE(themed, glyph);
    // The theme's dark square, as a white mask of its coverage.
    const int offset = int((side(16) - 16) / 2);
    // The icon of 16 pixels sits in the middle of the box: with a side of 20 the offset would be
    // 2, so (10, 10) is the icon's centre and (2, 2) its corner.
    EXPECT_EQ(themed.pixelColor(offset + 8, offset + 8), QColor(255, 255, 255, 255));
    EXPECT_EQ(qAlpha(themed.pixel(offset, offset)), 0);
    // "folder-symbolic" does not stand for "eye.slash" just because its name is shorter: the
    // theme has no "view-conceal-symbolic", so our glyph draws.
    EXPECT_EQ(image(u"eye.slash", 16, QFont::Medium, 1).isNull(), false);
    EXPECT_FALSE(QIcon::hasThemeIcon(themeName(u"eye.slash")));
}

// A sheet of every glyph for a person to look at: test-output/platform/symbols@<ratio>x.png.
TEST(Symbols, ContactSheet)
{
    const QString folder = tessera::test::outputFolder() + QStringLiteral("/platform");
    QDir().mkpath(folder);
    for (const int ratio : {1, 2}) {
        const qreal sizes[] = {15, 20, 60};
        QImage sheet(QSize(int(std::size(kNames)) * 80, 160) * ratio, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter starts, so that it works in points and the positions below hold
        // at both ratios.
        sheet.setDevicePixelRatio(ratio);
        sheet.fill(QColor(245, 245, 247));
        QPainter painter(&sheet);
        for (qsizetype i = 0; i < qsizetype(std::size(kNames)); ++i) {
            qreal y = 6;
            for (const qreal size : sizes) {
                const QImage picture = tinted(QString::fromLatin1(kNames[i]), size, QFont::Medium, ratio, QColor(30, 30, 30));
                painter.drawImage(QPointF(i * 80 + (80 - side(size)) / 2, y), picture);
                y += side(size) + 8;
            }
        }
        painter.end();
        EXPECT_TRUE(sheet.save(folder + QStringLiteral("/symbols@%1x.png").arg(ratio)));
    }
}

}
