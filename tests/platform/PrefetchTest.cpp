#include "platform/Prefetch.h"

#include <QBuffer>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <thread>

using namespace tessera;

// Work done ahead on workers leaves Qt's own loading of plugins and fonts working as before.
TEST(Prefetch, QtStillReadsEveryImageKindAndFindsTheFontsAfterTheWorkDoneAhead)
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(17);
    std::thread ahead([font] {
        Prefetch::fontConfiguration();
        Prefetch::fontDatabase(font);
    });
    // The main thread asks at the same time, as the start does.
    const QString family = QFontInfo(font).family();
    ahead.join();
    EXPECT_FALSE(family.isEmpty());
    EXPECT_EQ(QFontInfo(font).family(), family);

    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const char* format : {"png", "jpeg", "svg", "webp", "tiff", "icns"})
        EXPECT_TRUE(formats.contains(format)) << format;
    // A picture whose kind is guessed from its content, as Qt guesses for the style's icons.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&out, "JPEG"));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.read().size(), QSize(8, 8));
}
