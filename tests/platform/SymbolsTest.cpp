#include "platform/Symbols.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using tessera::Symbols;

namespace {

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
    for (const char* name : {"gearshape", "xmark.circle.fill", "magnifyingglass"}) {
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
