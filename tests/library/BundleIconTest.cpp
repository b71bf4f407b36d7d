/*
 * Checks how icon bytes, bundle folders and built-in pictures become square images of a requested
 * size. The fixtures give each source its own colour, so the colour at the centre of a result
 * tells which source was taken. The decoding tests pass bytes straight in, while the reading tests
 * build bundles in a temporary folder and go through their information keys; both report failure
 * as an empty optional. The last two tests cover the generic icon and the application's own, which
 * come back as plain images.
 */
#include "library/BundleIcon.h"

#include "IconFixtures.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessera;
using namespace tessera::test;

namespace {

// The side asked for wherever size is not the point of the test; the ic08 fixtures are made at
// this same size.
constexpr int kPixels = 256;

// Each element in its own colour, so that the picture tells which one was taken.
QByteArray threeSizes()
{
    // The sizes leave a gap at 256, so a request for 256 finds no exact match and has to choose
    // between 128 and 512.
    return icnsBytes({{"ic07", pngBytes(128, Qt::red)}, {"ic09", pngBytes(512, Qt::green)}, {"ic10", pngBytes(1024, Qt::blue)}});
}

}

TEST(BundleIcon, TheImagePluginForIcnsLoads)
{
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("icns"));
    // Old icons (run-length coded channels with a mask) go through the plugin.
    const auto image = BundleIcon::decode(legacyIcnsBytes(QColor(10, 120, 200)), kPixels);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(kPixels, kPixels));
    // The three channels differ, so a decoder that swapped two of them would fail here; a grey
    // would hide it.
    EXPECT_EQ(centreColour(*image), QColor(10, 120, 200));
}

TEST(BundleIcon, TakesTheSmallestImageLargeEnoughElseTheLargest)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int pixels;
        QColor expected;
    };
    // With elements of 128, 512 and 1024, a request for 256 passes over 128 and takes 512 (green),
    // while 2048 is above them all and gets 1024 (blue). The shuffled file lists 1024 first, so
    // taking the first element that is large enough would give blue instead of yellow.
    const Case cases[] = {
        {"larger taken over smaller", threeSizes(), 256, Qt::green},
        {"exact size", threeSizes(), 128, Qt::red},
        {"above every element", threeSizes(), 2048, Qt::blue},
        {"order of elements does not matter",
         icnsBytes({{"ic10", pngBytes(1024, Qt::blue)}, {"ic08", pngBytes(256, Qt::yellow)}, {"ic07", pngBytes(128, Qt::red)}}), 256,
         Qt::yellow},
        {"plain PNG", pngBytes(64, Qt::magenta), 256, Qt::magenta},
    };
    for (const Case& c : cases) {
        const auto image = BundleIcon::decode(c.bytes, c.pixels);
        ASSERT_TRUE(image) << c.name;
        // The result has the requested side even when the source is smaller: the 64-pixel PNG
        // comes back at 256.
        EXPECT_EQ(image->size(), QSize(c.pixels, c.pixels)) << c.name;
        EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied) << c.name;
        EXPECT_EQ(centreColour(*image), c.expected) << c.name;
    }
}

TEST(BundleIcon, RefusesWhatIsNotAnIcon)
{
    QByteArray truncated = threeSizes();
    // Forty bytes hold the file header (8), the first element's header (8) and only 24 bytes of
    // its PNG.
    truncated.truncate(40);
    QByteArray lying = icnsBytes({{"ic08", pngBytes(256, Qt::red)}});
    // Offset 12 is the high byte of the big-endian element length, after the 8-byte file header
    // and the 4-byte type. With 0x7f there, the length is about 2 GB and still positive as a
    // signed 32-bit number.
    lying[12] = '\x7f'; // the element claims more bytes than the file holds
    const QByteArray cases[] = {
        QByteArray(), "icns", truncated, lying, "GIF89a not an icon", QByteArray("\x89PNG\r\n\x1a\n", 8) + "cut",
        icnsBytes({{"ic08", "not a PNG stream"}}),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(BundleIcon::decode(bytes, kPixels)) << bytes.left(16).toHex().constData();
}

TEST(BundleIcon, FindsTheFileTheInformationKeysName)
{
    QTemporaryDir folder;
    const QByteArray icns = icnsBytes({{"ic08", pngBytes(256, Qt::green)}});
    struct Case {
        const char* name;
        QMap<QString, QString> info;
        QMap<QString, QByteArray> resources;
        std::optional<QColor> expected;
    };
    const Case cases[] = {
        {"file without extension", {{"CFBundleIconFile", "AppIcon"}}, {{"AppIcon.icns", icns}}, QColor(Qt::green)},
        {"file with extension", {{"CFBundleIconFile", "AppIcon.icns"}}, {{"AppIcon.icns", icns}}, QColor(Qt::green)},
        {"PNG file", {{"CFBundleIconFile", "icon.png"}}, {{"icon.png", pngBytes(512, Qt::red)}}, QColor(Qt::red)},
        {"icon name", {{"CFBundleIconName", "AppIcon"}}, {{"AppIcon.png", pngBytes(256, Qt::blue)}}, QColor(Qt::blue)},
        {"missing file falls back to the icon name", {{"CFBundleIconFile", "Gone"}, {"CFBundleIconName", "Here"}},
         {{"Here.icns", icns}}, QColor(Qt::green)},
        {"no key", {{"CFBundleIdentifier", "org.example.plain"}}, {{"AppIcon.icns", icns}}, std::nullopt},
        {"name leaving the folder", {{"CFBundleIconFile", "../Info.plist"}}, {}, std::nullopt},
        {"absolute name", {{"CFBundleIconFile", "/etc/passwd"}}, {}, std::nullopt},
        {"unreadable icon", {{"CFBundleIconFile", "Broken.icns"}}, {{"Broken.icns", "icns\0\0\0\x08"}}, std::nullopt},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A new number for each case gives it a bundle of its own, so no case finds the resources
        // of an earlier one.
        const QString bundle = makeBundle(folder.path(), QString("App%1").arg(index++), c.info, c.resources);
        const auto image = BundleIcon::read(bundle, kPixels);
        // Stops the test on a mismatch, because the colour check below dereferences both
        // optionals.
        ASSERT_EQ(image.has_value(), c.expected.has_value()) << c.name;
        if (image) {
            EXPECT_EQ(centreColour(*image), *c.expected) << c.name;
        }
    }
    EXPECT_FALSE(BundleIcon::read(folder.path() + "/Missing.app", kPixels));
}

TEST(BundleIcon, FollowsIconLinksOnlyInsideTheBundle)
{
    QTemporaryDir folder;
    const QString outside = folder.path() + "/outside.icns";
    writeFile(outside, icnsBytes({{"ic08", pngBytes(256, Qt::green)}}));
    const QString bundle = makeBundle(folder.path(), "Linked", {{"CFBundleIconFile", "AppIcon"}});
    // The link leads to a perfectly valid icon, so only the place of its target can be the reason
    // for the refusal.
    ASSERT_TRUE(QFile::link(outside, bundle + "/Contents/Resources/AppIcon.icns"));
    EXPECT_FALSE(BundleIcon::read(bundle, kPixels));

    const QString inside = makeBundle(folder.path(), "Inside", {{"CFBundleIconFile", "AppIcon"}}, {{"Shared/AppIcon.icns", icnsBytes({{"ic08", pngBytes(256, Qt::green)}})}});
    ASSERT_TRUE(QFile::link("Shared/AppIcon.icns", inside + "/Contents/Resources/AppIcon.icns"));
    const auto image = BundleIcon::read(inside, kPixels);
    ASSERT_TRUE(image);
    EXPECT_EQ(centreColour(*image), QColor(Qt::green));
    // From Contents/Resources, three steps up leave the bundle and reach the valid icon beside it.
    // /dev/zero has no end, so a reader that followed it would not finish.
    for (const char* target : {"../../../outside.icns", "/dev/zero"}) {
        // QFile::link does not replace an existing file, so the previous link has to go first.
        QFile::remove(inside + "/Contents/Resources/AppIcon.icns");
        ASSERT_TRUE(QFile::link(target, inside + "/Contents/Resources/AppIcon.icns"));
        EXPECT_FALSE(BundleIcon::read(inside, kPixels)) << target;
    }
}

TEST(BundleIcon, GenericIconFillsTheSquare)
{
    const QImage image = BundleIcon::generic(kPixels);
    EXPECT_EQ(image.size(), QSize(kPixels, kPixels));
    EXPECT_EQ(centreColour(image).alpha(), 255);
    // A transparent corner beside an opaque centre shows that the picture has a shape and is not a
    // solid block.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST(BundleIcon, TheApplicationsIconIsTheProductIconItsBundleShips)
{
    const QImage image = BundleIcon::application(kPixels);
    EXPECT_EQ(image.size(), QSize(kPixels, kPixels));
    const auto shipped = BundleIcon::read(tessera::test::bundleFolder(), kPixels);
    ASSERT_TRUE(shipped.has_value()) << "Resources/Tessera.png, named by CFBundleIconFile";
    EXPECT_EQ(image, *shipped);
    // Equality with the shipped icon would also hold if that were the generic picture, so this is
    // ruled out separately.
    EXPECT_NE(image, BundleIcon::generic(kPixels));
}
