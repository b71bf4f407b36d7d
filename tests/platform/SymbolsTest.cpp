#include "platform/Symbols.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

using tessera::Symbols;

namespace {

constexpr const char* kNames[] = {
    "gearshape",  "xmark.circle.fill", "magnifyingglass", "arrow.up.right", "arrow.up.right.square",
    "checkmark",  "doc.on.doc",        "globe",           "chevron.up",     "chevron.down",
};

int ink(const QImage& image)
{
    int total = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            total += qAlpha(image.pixel(x, y));
    return total;
}

TEST(Symbols, KnownNamesDrawAtEveryPixelRatio)
{
    for (const char* name : kNames) {
        for (const double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << name << " at " << ratio);
            const QImage image = Symbols::image(QString::fromLatin1(name), 16, QFont::Medium, ratio);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.devicePixelRatio(), ratio);
            EXPECT_EQ(image.width(), int(std::ceil(Symbols::side(16) * ratio)));
            EXPECT_EQ(image.deviceIndependentSize(), QSizeF(Symbols::side(16), Symbols::side(16)));
            EXPECT_GT(ink(image), 0);
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corners stay clear";
            EXPECT_TRUE(Symbols::contains(QString::fromLatin1(name)));
        }
    }
}

// Every symbol on a dark strip, for a person to look at.
TEST(Symbols, SheetOfEverySymbol)
{
    constexpr int kCell = 48;
    QImage sheet(kCell * int(std::size(kNames)), kCell, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(40, 40, 48));
    QPainter painter(&sheet);
    for (size_t i = 0; i < std::size(kNames); ++i) {
        const QImage image = Symbols::image(QString::fromLatin1(kNames[i]), 28, QFont::Normal, 1);
        painter.drawImage(QPointF(int(i) * kCell + (kCell - image.width()) / 2.0, (kCell - image.height()) / 2.0), image);
    }
    painter.end();
    const QString folder = tessera::test::outputFolder() + "/platform";
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet.save(folder + "/symbols.png"));
}

TEST(Symbols, HeavierWeightsDrawMoreInk)
{
    const QImage regular = Symbols::image(u"magnifyingglass", 13, QFont::Normal, 2);
    const QImage semibold = Symbols::image(u"magnifyingglass", 13, QFont::DemiBold, 2);
    EXPECT_GT(ink(semibold), ink(regular));
}

TEST(Symbols, UnknownNamesAndEmptySizesGiveNoImage)
{
    EXPECT_TRUE(Symbols::image(u"no.such.symbol", 16, QFont::Medium, 1).isNull());
    EXPECT_TRUE(Symbols::image(u"gearshape", 0, QFont::Medium, 1).isNull());
    EXPECT_FALSE(Symbols::contains(u"no.such.symbol"));
}

}
