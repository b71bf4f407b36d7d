/*
 * Checks how an app's icon is found in freedesktop icon themes and files and turned into a
 * picture. The fixture writes two themes, loose pictures and a KDE settings file, makes one
 * desktop entry per sample and scans them into `AppEntry` values. The first two tests pass such
 * entries to an `IconVault` and compare pixels of the images that its callbacks deliver; the last
 * one asks `DesktopIcon` directly. Samples, entries and images share one index, so their order has
 * to stay the same throughout.
 */
#include "DesktopFixtures.h"
#include "IconFixtures.h"

#include "library/AppCatalog.h"
#include "library/BundleIcon.h"
#include "library/DesktopIcon.h"
#include "library/IconVault.h"
#include "model/ArrangementState.h"
#include "platform/System.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tessera {
namespace {

using test::DesktopFixtures;
using test::writeFile;
using Place = DesktopFixtures::Place;

// A picture that shows what it is: a rounded tile of one colour with a letter on it.
QImage tile(int pixels, const QColor& colour, const QString& letter)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without this fill the corners outside the
    // rounded shape would be arbitrary.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // At 256 pixels the tile reaches from 15.36 to 240.64 and the letter's font is 128 pixels
    // high, so a probe at (128, 28) hits plain colour above the letter.
    shape.addRoundedRect(QRectF(pixels * 0.06, pixels * 0.06, pixels * 0.88, pixels * 0.88), pixels * 0.2, pixels * 0.2);
    painter.fillPath(shape, colour);
    QFont font;
    font.setPixelSize(pixels / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, pixels, pixels), Qt::AlignCenter, letter);
    // Finishes the painting before the image is returned; the painter's destructor would run only
    // afterwards.
    painter.end();
    return image;
}

// Encodes the picture in memory; the buffer writes straight into `bytes`, so that array has to
// outlive it.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A vector icon with a thin ring near its edge, which shows blur when it was scaled up.
const QByteArray kSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#4a90ff"/><stop offset="1" stop-color="#1d3f9a"/></linearGradient></defs>
<circle cx="8" cy="8" r="7.5" fill="url(#g)"/>
<circle cx="8" cy="8" r="6.4" fill="none" stroke="#ffffff" stroke-width="0.25"/>
<path d="M5 11 L8 4 L11 11 Z" fill="#ffffff"/>
</svg>
)svg";

// An 8 by 8 picture with one character per pixel, where a dot is the colour (240, 192, 32) that
// the XPM sample expects. Scaled to 256, each pixel covers 32, so the probe (128, 28) falls into
// row 0, column 4, which is a dot with dots beside and below it.
const QByteArray kXpm = R"(/* XPM */
static char *tool[] = {
"8 8 2 1",
"  c None",
". c #F0C020",
"  ....  ",
" ...... ",
"........",
"........",
"........",
"........",
" ...... ",
"  ....  "};
)";

// GoogleTest makes a new object for each test, so each one starts with newly written themes and
// empty temporary folders and may change them freely.
class DesktopIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The desktop's icon theme, as KDE's settings name it.
        m_globals = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/kdeglobals");
        // `AResetFollowsANewIconTheme` overwrites this same file to switch the theme.
        writeFile(m_globals, "[Icons]\nTheme=Fixture\n");
        const QString user = m_fixtures.data(Place::user) + QStringLiteral("/icons/Fixture");
        // The theme offers a small fixed size, a large fixed size and a scalable folder whose
        // range of 8 to 512 includes 256. Names it lacks are to be looked up in hicolor, which it
        // inherits.
        writeFile(user + "/index.theme",
                  "[Icon Theme]\nName=Fixture\nInherits=hicolor\nDirectories=48x48/apps,256x256/apps,scalable/apps\n\n"
                  "[48x48/apps]\nSize=48\nType=Fixed\n\n[256x256/apps]\nSize=256\nType=Fixed\n\n"
                  "[scalable/apps]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        writeFile(user + "/256x256/apps/tessera-png.png", png(tile(256, QColor(220, 60, 50), "P")));
        // The same name as the large icon but in black, so that choosing the wrong size shows as a
        // wrong colour.
        writeFile(user + "/48x48/apps/tessera-png.png", png(tile(48, Qt::black, "p")));
        writeFile(user + "/scalable/apps/tessera-svg.svg", kSvg);
        writeFile(user + "/48x48/apps/tessera-xpm.xpm", kXpm);
        // The inherited theme lies in the system place and not beside Fixture in the user's, so
        // finding its icon means searching both data folders.
        const QString system = m_fixtures.data(Place::system) + QStringLiteral("/icons/hicolor");
        writeFile(system + "/index.theme", "[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=64\nType=Threshold\n");
        // The only size of this icon is 64, so a 256 pixel result has to be scaled up from it.
        writeFile(system + "/64x64/apps/tessera-hicolor.png", png(tile(64, QColor(40, 160, 80), "H")));
        writeFile(m_files.filePath("logo.png"), png(tile(300, QColor(150, 70, 200), "A")));
        // Only the two gradient colours change. The white triangle in the middle stays, and that
        // is what the probe at (128, 128) sees in every vector sample.
        writeFile(m_files.filePath("logo.svg"), QByteArray(kSvg).replace("#4a90ff", "#ff9a3c").replace("#1d3f9a", "#b5461a"));
        ::mkfifo(QFile::encodeName(m_files.filePath("pipe.png")).constData(), 0600);
    }

    // Keeps the theme setting from reaching later tests that read the same configuration folder.
    void TearDown() override { QFile::remove(m_globals); }

    // One desktop entry to write and the pixel its icon has to show. The label serves both as the
    // entry's Name and as the text of a failed check.
    struct Sample {
        const char* label;
        QByteArray icon; // the Icon key's value; empty for none
        QColor colour;   // the colour at the probe; invalid for the generic icon
        QPoint probe = QPoint(128, 28); // above the letter of a tile, the centre of a vector
    };

    // Tests rely on the first sample being the themed PNG and the second the themed SVG, through
    // `icons[0]`, `icons[1]` and `entries().first()`, so add new samples further down. Opening a
    // pipe for reading normally waits for a writer, so a reader that treated the pipe sample like
    // an ordinary file could block.
    QList<Sample> samples() const
    {
        const QByteArray files = QFile::encodeName(m_files.path());
        return {
            {"PNG in the theme", "tessera-png", QColor(220, 60, 50)},
            {"SVG in the theme", "tessera-svg", QColor(255, 255, 255), QPoint(128, 128)},
            {"XPM in the theme", "tessera-xpm", QColor(0xF0, 0xC0, 0x20)},
            {"Inherited from hicolor", "tessera-hicolor", QColor(40, 160, 80)},
            {"Name written as a file", "tessera-png.png", QColor(220, 60, 50)},
            {"PNG by its path", files + "/logo.png", QColor(150, 70, 200)},
            {"SVG by its path", files + "/logo.svg", QColor(255, 255, 255), QPoint(128, 128)},
            {"Missing in the theme", "tessera-none", QColor()},
            {"No icon at all", "", QColor()},
            {"A pipe for a picture", files + "/pipe.png", QColor()},
            {"<b>Not bold</b> & plain", "tessera-svg", QColor(255, 255, 255), QPoint(128, 128)},
        };
    }

    // Writes one entry per sample and scans them, in the samples' order.
    QList<AppEntry> entries() const
    {
        const QList<Sample> all = samples();
        // Sample 3 becomes "sample03.desktop", the name it is looked up by after the scan. A
        // sample without an icon gets no Icon line at all, rather than an empty one.
        for (int i = 0; i < all.size(); ++i)
            m_fixtures.entry(Place::user, QStringLiteral("sample%1.desktop").arg(i, 2, 10, QLatin1Char('0')),
                             "Name=" + QByteArray(all[i].label) + "\n" + (all[i].icon.isEmpty() ? QByteArray() : "Icon=" + all[i].icon + "\n"));
        const AppCatalog::Places places = m_fixtures.places();
        const ScanResult result = AppCatalog::scan({}, {}, AppCatalog::Keychain::skip, Language::english, places);
        QList<AppEntry> list;
        // The scan's result is keyed by file name, so the list is rebuilt by index. An entry that
        // the scan did not return becomes a default one, which keeps the others in place and is
        // caught by the check for an empty id.
        for (int i = 0; i < all.size(); ++i)
            list.append(result.entries.value(QStringLiteral("sample%1.desktop").arg(i, 2, 10, QLatin1Char('0'))));
        return list;
    }

    DesktopFixtures m_fixtures;
    QTemporaryDir m_files;
    // A cache folder per test, so that no icon stored by another test can answer a request.
    QTemporaryDir m_cache;
    QString m_globals;
};

TEST_F(DesktopIconTest, ThemeNamesAndFilesRenderAndTheRestIsGeneric)
{
    const QList<Sample> all = samples();
    const QList<AppEntry> apps = entries();
    ASSERT_EQ(apps.size(), all.size());

    IconVault::Options options;
    options.cacheDirectory = m_cache.path();
    IconVault vault(std::move(options));
    QHash<int, QImage> icons;
    // The index is captured by value and used as the key, so the order in which the images arrive
    // does not matter.
    for (int i = 0; i < apps.size(); ++i) {
        ASSERT_FALSE(apps[i].id.isEmpty()) << all[i].label;
        vault.icon(apps[i], IconVault::Visibility::onScreen, [&icons, i](const QImage& image) { icons[i] = image; });
    }
    // Waiting this way runs the event loop, which lets queued callbacks through. The hash counts
    // distinct samples, so a repeated callback could not stand in for a missing one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return icons.size() == apps.size(); }, 20000));

    const QImage generic = BundleIcon::generic(IconVault::kPixels);
    for (int i = 0; i < all.size(); ++i) {
        // Comparing two QImages also compares their formats, so the image is first brought to a
        // known one.
        const QImage image = icons[i].convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image.size(), QSize(IconVault::kPixels, IconVault::kPixels)) << all[i].label;
        if (!all[i].colour.isValid()) {
            EXPECT_EQ(image, generic) << all[i].label;
            continue;
        }
        const QColor seen = image.pixelColor(all[i].probe);
        // The three channel differences are added up, which leaves room for scaling and smoothing:
        // (214, 66, 55) against (220, 60, 50) gives 6 + 6 + 5 = 17 and passes.
        EXPECT_LE(std::abs(seen.red() - all[i].colour.red()) + std::abs(seen.green() - all[i].colour.green())
                      + std::abs(seen.blue() - all[i].colour.blue()),
                  24)
            << all[i].label << ": " << seen.name().toStdString();
    }
    // The theme's PNG of the size asked for, not the small black one scaled up.
    EXPECT_EQ(icons[0].pixelColor(128, 20).rgb(), QColor(220, 60, 50).rgb());
    // The vector is drawn at the full size: its thin ring stays a sharp white line.
    const QImage svg = icons[1].convertToFormat(QImage::Format_ARGB32);
    int white = 0;
    // Walks down the middle column. At 256 pixels one unit of the drawing is 16, so the ring lies
    // at about y = 24 to 28, while the triangle starts at 64, beyond the range. A pixel counts by
    // its red value and only when its blue is above 200; the blue background has a red of about 74
    // there, so only nearly pure white reaches 230.
    for (int y = 0; y < 40; ++y)
        white = std::max(white, qRed(svg.pixel(128, y)) * (qBlue(svg.pixel(128, y)) > 200));
    EXPECT_GE(white, 230);

    // A page of them, drawn as the launcher would: icons at 2× with their names as plain text.
    constexpr int kColumns = 4;
    constexpr int kCellWidth = 180;
    constexpr int kCellHeight = 190;
    // Rounds up, so that a partly filled last row gets its space: 11 samples in 4 columns give (11
    // + 3) / 4 = 3 rows.
    const int rows = (int(all.size()) + kColumns - 1) / kColumns;
    QImage page(kColumns * kCellWidth * 2, rows * kCellHeight * 2, QImage::Format_ARGB32_Premultiplied);
    // From here on the painter works in logical units, two device pixels each. An icon drawn 128
    // wide therefore covers 256 device pixels.
    page.setDevicePixelRatio(2);
    QPainter painter(&page);
    QLinearGradient backdrop(0, 0, 0, rows * kCellHeight);
    backdrop.setColorAt(0, QColor(52, 70, 104));
    backdrop.setColorAt(1, QColor(92, 64, 98));
    painter.fillRect(QRectF(0, 0, kColumns * kCellWidth, rows * kCellHeight), backdrop);
    QFont font;
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (int i = 0; i < all.size(); ++i) {
        const QPointF origin((i % kColumns) * kCellWidth, (i / kColumns) * kCellHeight);
        painter.drawImage(QRectF(origin + QPointF((kCellWidth - 128) / 2.0, 16), QSizeF(128, 128)), icons[i]);
        // This overload draws the string literally, so the tags in the sample named "<b>Not
        // bold</b> & plain" appear as text.
        painter.drawText(QRectF(origin + QPointF(4, 150), QSizeF(kCellWidth - 8, 32)), Qt::AlignHCenter | Qt::TextWordWrap,
                         ArrangementState::label(apps[i], Language::english));
    }
    painter.end();
    const QString folder = test::outputFolder() + QStringLiteral("/library");
    QDir().mkpath(folder);
    EXPECT_TRUE(page.save(folder + QStringLiteral("/desktop-icons.png")));
}

TEST_F(DesktopIconTest, AResetFollowsANewIconTheme)
{
    // A second theme with the same icon name in another colour and no parent, so the colour alone
    // tells which theme answered.
    const QString other = m_fixtures.data(Place::user) + QStringLiteral("/icons/Other");
    writeFile(other + "/index.theme", "[Icon Theme]\nName=Other\nDirectories=256x256/apps\n\n[256x256/apps]\nSize=256\nType=Fixed\n");
    writeFile(other + "/256x256/apps/tessera-png.png", png(tile(256, QColor(20, 120, 220), "O")));
    const AppEntry app = entries().first();
    IconVault::Options options;
    options.cacheDirectory = m_cache.path();
    IconVault vault(std::move(options));
    // Requests the icon and waits for it. A default QColor is invalid, which marks that the
    // callback has not run yet. EXPECT is used because ASSERT returns without a value, which a
    // lambda that returns a colour cannot do.
    const auto colourNow = [&] {
        QColor colour;
        vault.icon(app, IconVault::Visibility::onScreen, [&](const QImage& image) { colour = image.pixelColor(128, 28); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return colour.isValid(); }, 20000));
        return colour.rgb();
    };
    EXPECT_EQ(colourNow(), QColor(220, 60, 50).rgb());
    writeFile(m_globals, "[Icons]\nTheme=Other\n");
    EXPECT_EQ(colourNow(), QColor(220, 60, 50).rgb()); // from memory until the desktop's appearance changes
    // The entry and the cache folder stay the same, so after the reset neither the image in memory
    // nor a file cached for the old theme may answer.
    vault.reset();
    EXPECT_EQ(colourNow(), QColor(20, 120, 220).rgb());
}

TEST_F(DesktopIconTest, TheDesktopNamesTheTheme)
{
    EXPECT_EQ(System::iconThemeName(), QStringLiteral("Fixture"));
    const DesktopIcon icons(System::iconThemeName());
    EXPECT_TRUE(icons.named(QStringLiteral("tessera-png"), 256));
    EXPECT_FALSE(icons.named(QStringLiteral("tessera-none"), 256));
    // Inheritance goes one way: Fixture falls back to hicolor, but hicolor does not look into
    // Fixture.
    EXPECT_FALSE(DesktopIcon(QStringLiteral("hicolor")).named(QStringLiteral("tessera-png"), 256));
    EXPECT_TRUE(DesktopIcon(QStringLiteral("hicolor")).named(QStringLiteral("tessera-hicolor"), 256));
    EXPECT_FALSE(DesktopIcon::decode("not a picture", u"x.png", 256));
    // The bytes are a valid vector here, so it is the size of zero that has to be refused.
    EXPECT_FALSE(DesktopIcon::decode(kSvg, u"x.svg", 0));
}

}
}
