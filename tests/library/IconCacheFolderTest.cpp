/*
 * Tests the folder that keeps finished icons as PNG files: preparing it, trimming it, and writing
 * and reading single icons. Trimming depends on file names and modification dates, so the helpers
 * make valid names and set the dates by hand. The reading tests store a file, sometimes damage it,
 * and expect either the same picture or nothing.
 */
#include "library/IconCacheFolder.h"

#include "IconFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tessera;
using namespace tessera::test;

namespace {

namespace fs = std::filesystem;

// The name of the n-th icon file: 64 hexadecimal digits and ".png".
QString iconName(int n)
{
    // Pads with zeros on the left, so `iconName(80)` is 62 zeros followed by "50.png".
    return QString("%1.png").arg(n, 64, 16, QChar('0'));
}

// Writes the file and dates it n minutes after a fixed moment, so that larger n is newer.
void writeDated(const QString& path, int minutes)
{
    writeFile(path, "x");
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    // The date is set after the write, because writing sets the modification time itself. The base
    // is 30 days back and is computed anew for each file, but the time between two calls is tiny
    // next to the step of a minute, so the order holds.
    fs::last_write_time(fs::path(path.toStdString()), base + std::chrono::minutes(minutes));
}

// Hidden files and, through the System flag, links to nowhere are listed too; without these flags
// the tests would miss some of the files they made.
QSet<QString> entries(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return {names.begin(), names.end()};
}

}

TEST(IconCacheFolder, CreatesTheFolderPrivately)
{
    QTemporaryDir temporary;
    const QString folder = temporary.path() + "/Caches/com.brenvale.tessera/Icons";
    IconCacheFolder::prepare(folder);
    ASSERT_TRUE(QFileInfo(folder).isDir());
    // The masked bits all have to be clear: the group and others may not read the folder, and
    // others may not write to it.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    IconCacheFolder::prepare(folder); // an existing folder is fine
    EXPECT_TRUE(entries(folder).isEmpty());
}

TEST(IconCacheFolder, CutsTheIconFilesToTheNewestOncePast400Entries)
{
    struct Case {
        const char* name;
        int icons;
        int foreign; // hidden, short and other-extension names
        int expectedIcons;
    };
    // Trimming starts when all entries together exceed 400, but only icons are deleted, down to
    // 320. With 390 icons and 11 foreign files the total is 401, so 70 icons go. With 300 and 101
    // the total is also 401, but 300 icons are already below 320 and all of them stay.
    const Case cases[] = {
        {"400 icons are left alone", 400, 0, 400},
        {"401 icons are cut to 320", 401, 0, 320},
        {"foreign files count towards the 400", 390, 11, 320},
        {"foreign files alone do not count icons away", 300, 101, 300},
        {"400 entries with foreign files are left alone", 395, 5, 395},
    };
    for (const Case& c : cases) {
        QTemporaryDir temporary;
        const QString folder = temporary.path();
        for (int i = 0; i < c.icons; ++i)
            writeDated(folder + "/" + iconName(i), i);
        QStringList foreign;
        for (int i = 0; i < c.foreign; ++i) {
            // Each kind of name breaks one rule: a leading dot and words, an upper-case extension
            // after 64 digits, or too few digits. As the oldest files here, they would be the
            // first to go if they were mistaken for icons.
            const QString name = i % 3 == 0 ? QString(".hidden-%1.png").arg(i)
                : i % 3 == 1                ? QString("%1.PNG").arg(i, 64, 10, QChar('0'))
                                            : QString("short-%1.png").arg(i);
            foreign.append(name);
            writeDated(folder + "/" + name, -1000 - i); // older than every icon
        }
        IconCacheFolder::prepare(folder);
        const QSet<QString> left = entries(folder);
        for (const QString& name : foreign)
            EXPECT_TRUE(left.contains(name)) << c.name << " " << name.toStdString();
        int icons = 0;
        for (int i = 0; i < c.icons; ++i) {
            const bool kept = left.contains(iconName(i));
            icons += kept;
            // The newest survive.
            if (i >= c.icons - c.expectedIcons) {
                // Index order is date order, so with 401 icons and 320 expected, every index from
                // 81 up has to be there. The total below then proves that the older ones are gone.
                EXPECT_TRUE(kept) << c.name << " " << i;
            }
        }
        EXPECT_EQ(icons, c.expectedIcons) << c.name;
    }
}

TEST(IconCacheFolder, AnIconWithoutReadableDateIsAmongTheFirstDeleted)
{
    QTemporaryDir temporary;
    const QString folder = temporary.path();
    for (int i = 0; i < 400; ++i)
        writeDated(folder + "/" + iconName(i), i);
    // A link to nowhere has no modification date to read; it counts as the distant past.
    const QString dangling = QString("%1.png").arg(QString(64, QChar('f')));
    // The 401st entry, which takes the folder over the limit.
    ASSERT_TRUE(QFile::link(folder + "/gone", folder + "/" + dangling));
    // Equal dates keep the listing order; an unreadable date sorts behind the oldest real one.
    IconCacheFolder::prepare(folder);
    const QSet<QString> left = entries(folder);
    EXPECT_FALSE(left.contains(dangling));
    // Of 401 entries 81 are deleted: the link and the 80 oldest icons, 0 to 79. That makes icon 80
    // the oldest one left.
    EXPECT_EQ(left.size(), 320);
    EXPECT_TRUE(left.contains(iconName(399)));
    EXPECT_TRUE(left.contains(iconName(80)));
    EXPECT_FALSE(left.contains(iconName(79)));
}

TEST(IconCacheFolder, ReadsOnlyCompletePngFilesOfTheRightSize)
{
    QTemporaryDir temporary;
    const QString file = temporary.path() + "/" + iconName(1);
    // A file that does not exist gives no image rather than an error.
    EXPECT_FALSE(IconCacheFolder::read(file, 256));
    writeFile(file, pngBytes(256, Qt::red));
    const auto image = IconCacheFolder::read(file, 256);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(centreColour(*image), QColor(Qt::red));
    // The same intact file is refused when another size is asked for, so a stored icon is not
    // scaled to fit.
    EXPECT_FALSE(IconCacheFolder::read(file, 128));
}

TEST(IconCacheFolder, WritesInOneStepAndReplacesALinkInsteadOfFollowingIt)
{
    QTemporaryDir temporary;
    const QString target = temporary.path() + "/target.png";
    writeFile(target, "keep me");
    const QString file = temporary.path() + "/" + iconName(2);
    // The icon's name is already taken by a link. Writing through it would overwrite the target,
    // whose content is checked further down.
    ASSERT_TRUE(QFile::link(target, file));
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    ASSERT_TRUE(IconCacheFolder::write(file, image));
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(centreColour(*IconCacheFolder::read(file, 256)), QColor(Qt::blue));
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    // No temporary file is left behind.
    EXPECT_EQ(entries(temporary.path()), QSet<QString>({"target.png", iconName(2)}));
    // Writing does not create a missing folder; it reports failure, so `prepare` has to come
    // first.
    EXPECT_FALSE(IconCacheFolder::write(temporary.path() + "/missing/" + iconName(3), image));
}

TEST(IconCacheFolder, WrittenFilesAreStandardPngThatReadBackAsTheImage)
{
    QTemporaryDir temporary;
    const QString file = temporary.path() + "/" + iconName(4);
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    // Every pixel differs from its neighbours, and the alpha runs from 0 in one corner to 255 in
    // the opposite one, so transparent, partly transparent and opaque pixels are all covered.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixelColor(x, y, QColor(x, y, (x * y) % 256, (x + y) / 2));
    ASSERT_TRUE(IconCacheFolder::write(file, image));
    // Any PNG reader takes it: here Qt's own, through libpng, which checks every checksum.
    const QImage plain(file, "PNG");
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(plain.size(), image.size());
    EXPECT_TRUE(plain.hasAlphaChannel());
    const auto read = IconCacheFolder::read(file, 256);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->format(), QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = read->pixel(x, y);
            // Takes the four 8-bit channels apart and keeps the largest difference found anywhere,
            // so a single bad pixel is enough to fail.
            for (const int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
        }
    EXPECT_LE(worst, 1); // premultiplied values may move by one through the plain form

    // Damage anywhere in the rows is noticed, and so is a file cut short.
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray bytes = stored.readAll();
    stored.close();
    // Flips one bit near the start, in the middle and near the end. Each copy starts from the
    // intact bytes, so every round tests one damaged place only.
    for (const qsizetype at : {qsizetype(60), bytes.size() / 2, bytes.size() - 30}) {
        QByteArray damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        writeFile(file, damaged);
        EXPECT_FALSE(IconCacheFolder::read(file, 256)) << at;
    }
    // Keeps the first half and the last 12 bytes, which are the end chunk of a PNG. The file still
    // begins and ends like a whole one, so checking only its two ends would not notice the gap.
    writeFile(file, bytes.left(bytes.size() / 2) + bytes.right(12));
    EXPECT_FALSE(IconCacheFolder::read(file, 256));
}

TEST(IconCacheFolder, IconFileNames)
{
    EXPECT_TRUE(IconCacheFolder::isIconFileName(iconName(0)));
    // The whole name has to match: text after the extension, another letter case or too few digits
    // each rule it out.
    EXPECT_FALSE(IconCacheFolder::isIconFileName(iconName(0) + "x"));
    EXPECT_FALSE(IconCacheFolder::isIconFileName(iconName(0).replace(".png", ".PNG")));
    EXPECT_FALSE(IconCacheFolder::isIconFileName("short.png"));
}
