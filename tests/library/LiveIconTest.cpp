/*
 * Draws calendar and clock icons into images in memory at a fixed moment, then checks the colours
 * at chosen points instead of comparing with stored pictures. A test builds a moment with at(),
 * passes it to render(), and reads the result through probe(), whose points lie on a 100-unit
 * square, so the checks do not depend on the pixel size. Clock checks get their points from
 * onFace(), calendar checks compare the area of the day with dayDiffers(). The system's preferred
 * languages are shared state, which a test overrides for the length of a scope. The last test
 * writes PNG sheets for viewing and checks only that they were saved.
 */
#include "library/LiveIcon.h"

#include "platform/System.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tessera;

namespace {

constexpr qreal kPoints = 128; // a tile's icon
constexpr qreal kMargin = 16;  // room for the shadow
constexpr qreal kScale = 2;

// The date and time are taken as local time. Because the moment is passed in, the pictures do not
// depend on when the tests run.
LiveIcon::Moment at(int year, int month, int day, int hour, int minute, int second, bool motion)
{
    return {QDateTime(QDate(year, month, day), QTime(hour, minute, second)), motion};
}

QImage render(LiveIcon icon, Language language, const LiveIcon::Moment& moment,
              LiveIcon::Opacity opacity = LiveIcon::Opacity::full)
{
    // (128 + 2 * 16) * 2 gives 320 pixels a side.
    const int pixels = static_cast<int>((kPoints + 2 * kMargin) * kScale);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that drawing is in points while the image holds two
    // pixels for each point.
    image.setDevicePixelRatio(kScale);
    // A new QImage has undefined contents, and the alpha checks need everything outside the icon
    // to start at zero.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.draw(painter, QRectF(kMargin, kMargin, kPoints, kPoints), language, opacity, moment);
    return image;
}

// The colour at a point of the icon's 100-unit square.
QColor probe(const QImage& image, QPointF units)
{
    // Units become points, then the margin is added, then points become pixels: unit 50 is (16 +
    // 64) * 2 = pixel 160. One unit covers 2.56 pixels, so neighbouring units never fall on the
    // same pixel.
    const QPoint pixel(static_cast<int>(std::lround((kMargin + units.x() * kPoints / 100) * kScale)),
                       static_cast<int>(std::lround((kMargin + units.y() * kPoints / 100) * kScale)));
    return image.pixelColor(pixel).toRgb();
}

// A point on the clock face, in units, at a fraction of a full turn clockwise from twelve. The
// cosine is subtracted because y grows downwards: 0.25 turns at radius 20 gives (70, 50), the side
// of three o'clock.
QPointF onFace(qreal turns, qreal radius)
{
    const qreal angle = turns * 2 * std::numbers::pi;
    return {50 + radius * std::sin(angle), 50 - radius * std::cos(angle)};
}

bool isDark(const QColor& colour)
{
    // Full alpha is required because a transparent pixel reads as black and would otherwise pass
    // as dark.
    return colour.alpha() == 255 && colour.lightness() < 60;
}

bool isOrange(const QColor& colour)
{
    // The lower bound on green keeps orange apart from the red of the calendar's header band,
    // which is tested for green below 110.
    return colour.red() > 230 && colour.green() > 110 && colour.green() < 190 && colour.blue() < 60;
}

bool isLight(const QColor& colour)
{
    return colour.lightness() > 200;
}

// The pixels of the calendar's day of the month differ between the two pictures.
bool dayDiffers(const QImage& a, const QImage& b)
{
    // The range starts at 35, below the point where the header band is probed, and stops short of
    // the card's edges. It samples one pixel per unit, and a single unequal colour is enough.
    for (int y = 35; y < 90; ++y)
        for (int x = 15; x < 85; ++x)
            if (probe(a, QPointF(x, y)) != probe(b, QPointF(x, y)))
                return true;
    return false;
}

// Overrides the system's preferred languages for a scope. The destructor clears the override
// instead of putting back an earlier list, so code after an inner guard must not count on an outer
// one.
class SystemLanguage {
public:
    explicit SystemLanguage(const QStringList& languages) { System::overridePreferredLanguages(languages); }
    ~SystemLanguage() { System::overridePreferredLanguages(std::nullopt); }
};

}

TEST(LiveIcon, OnlyTheExactIdsHaveALiveIcon)
{
    struct Case {
        const char* id;
        std::optional<LiveIcon::Case> expected;
    };
    // The near misses vary one thing each: letter case, a leading space, a suffix and an empty id.
    const Case cases[] = {
        {"com.apple.ical", LiveIcon::calendar}, {"com.apple.clock", LiveIcon::clock},
        {"com.apple.iCal", std::nullopt},       {"COM.APPLE.CLOCK", std::nullopt},
        {" com.apple.clock", std::nullopt},     {"com.apple.clock.helper", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto icon = LiveIcon::fromRawValue(QString(c.id));
        // Stops the test on a mismatch, so that both optionals hold a value when they are
        // dereferenced below.
        ASSERT_EQ(icon.has_value(), c.expected.has_value()) << c.id;
        if (icon) {
            EXPECT_EQ(LiveIcon::Case(*icon), *c.expected) << c.id;
            EXPECT_EQ(icon->rawValue(), QString(c.id));
        }
    }
}

TEST(LiveIcon, AtHalfPastNineTheHourHandPointsBetweenNineAndTenAndTheMinuteHandDown)
{
    const QImage image = render(LiveIcon::clock, Language::english, at(2026, 3, 18, 21, 30, 0, false));
    // Half past nine is 9.5 / 12 of a turn, or 285 degrees. The whole hours on either side are at
    // 270 and 300 degrees, so a hand that jumped from hour to hour would fail here.
    EXPECT_TRUE(isDark(probe(image, onFace(9.5 / 12, 16))));
    EXPECT_TRUE(isLight(probe(image, onFace(9.0 / 12, 16))));  // not the whole hour
    EXPECT_TRUE(isLight(probe(image, onFace(10.0 / 12, 16))));
    EXPECT_TRUE(isDark(probe(image, onFace(0.5, 28))));       // the minute hand, straight down
    // At zero seconds a second hand would point here as well, and its orange is too dark to count
    // as light.
    EXPECT_TRUE(isLight(probe(image, onFace(0, 28 + 4))));    // nothing points up
    EXPECT_TRUE(isLight(probe(image, onFace(0.25, 33))));     // no second hand
    EXPECT_TRUE(isDark(probe(image, QPointF(50, 50))));       // the centre dot is black
    EXPECT_TRUE(isDark(probe(image, onFace(0, 43))));         // a major tick at twelve
}

TEST(LiveIcon, TheSecondHandAndOrangeDotShowOnlyWithMotion)
{
    // Fifteen seconds puts the second hand at 0.25 turns, far from the minute hand near 0.5 and
    // the hour hand near 0.79.
    const auto moment = [](bool motion) { return at(2026, 3, 18, 9, 30, 15, motion); };
    const QImage moving = render(LiveIcon::clock, Language::english, moment(true));
    const QImage still = render(LiveIcon::clock, Language::english, moment(false));
    // The three radii show that the hand is unbroken from 20 to 38 units at these samples, not
    // just present at its tip.
    for (const qreal radius : {20.0, 32.0, 38.0})
        EXPECT_TRUE(isOrange(probe(moving, onFace(0.25, radius)))) << radius;
    EXPECT_TRUE(isOrange(probe(moving, onFace(0.75, 6)))); // the tail behind the centre
    EXPECT_TRUE(isOrange(probe(moving, QPointF(50, 50))));
    EXPECT_TRUE(isLight(probe(still, onFace(0.25, 32))));
    EXPECT_TRUE(isDark(probe(still, QPointF(50, 50))));
}

// The icon must be faded as a whole. If overlapping opaque shapes were each drawn at 0.75, their
// alpha would add up to about 0.94 and the lower shape would show through.
TEST(LiveIcon, ADimmedIconIsTheSamePictureAtThreeQuartersOpacity)
{
    for (const LiveIcon icon : {LiveIcon(LiveIcon::calendar), LiveIcon(LiveIcon::clock)}) {
        const auto moment = at(2026, 3, 18, 9, 30, 15, true);
        const QImage full = render(icon, Language::english, moment);
        const QImage dimmed = render(icon, Language::english, moment, LiveIcon::Opacity::dimmed);
        int worst = 0;
        for (int y = 0; y < full.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(full.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(dimmed.constScanLine(y));
            for (int x = 0; x < full.width(); ++x)
                for (const int shift : {0, 8, 16, 24}) {
                    // The stored values are premultiplied, so colour and alpha alike shrink by the
                    // same factor: 255 becomes 191. Reading the raw words avoids the rounding of a
                    // conversion back to plain colours.
                    const int expected = static_cast<int>(std::lround(((a[x] >> shift) & 0xff) * 0.75));
                    worst = std::max(worst, std::abs(static_cast<int>((b[x] >> shift) & 0xff) - expected));
                }
        }
        // Two steps out of 255 are allowed for rounding in the blending.
        EXPECT_LE(worst, 2) << icon.rawValue().toStdString();
        // Guards against an empty pass: two blank images would also meet the comparison above.
        EXPECT_EQ(probe(full, QPointF(50, 90)).alpha(), 255);
    }
}

TEST(LiveIcon, DigitsFollowTheInterfaceLanguageNotTheSystem)
{
    // With the system set to English, Arabic digits can come only from the language passed to
    // draw().
    const SystemLanguage english({"en-US"});
    const auto moment = at(2026, 3, 17, 10, 10, 0, false);
    const QImage arabic = render(LiveIcon::calendar, Language::arabic, moment);
    const QImage latin = render(LiveIcon::calendar, Language::english, moment);
    EXPECT_TRUE(dayDiffers(arabic, latin));
    // Hindi writes Latin digits by default: the same day as in English.
    EXPECT_FALSE(dayDiffers(render(LiveIcon::calendar, Language::hindi, moment), latin));
    {
        // Now the system is Arabic and the icon is told to follow it, so the whole picture must
        // equal the one drawn for Arabic explicitly.
        const SystemLanguage system({"ar"});
        EXPECT_EQ(render(LiveIcon::calendar, Language::system, moment), arabic);
        EXPECT_EQ(render(LiveIcon::clock, Language::system, moment), render(LiveIcon::clock, Language::arabic, moment));
    }
    EXPECT_NE(render(LiveIcon::clock, Language::arabic, moment), render(LiveIcon::clock, Language::english, moment));
}

TEST(LiveIcon, TheCalendarShowsTheHeaderBandAndTheDay)
{
    const QImage image = render(LiveIcon::calendar, Language::english, at(2026, 3, 18, 9, 0, 0, true));
    const QColor band = probe(image, QPointF(8, 20));
    EXPECT_GT(band.red(), 230);
    EXPECT_LT(band.green(), 110);
    EXPECT_TRUE(isLight(probe(image, QPointF(50, 95))));
    // The band keeps to the card's rounded corners.
    EXPECT_LT(probe(image, QPointF(1, 1)).alpha(), 60);
    EXPECT_LT(probe(image, QPointF(99, 1)).alpha(), 60);
    EXPECT_TRUE(dayDiffers(image, render(LiveIcon::calendar, Language::english, at(2026, 3, 19, 9, 0, 0, true))));
}

TEST(LiveIcon, LeavesThePainterAsItFoundItAndDrawsNothingWithoutOne)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The transform, opacity, pen, brush and font are moved away from their defaults, so a draw()
    // that reset them instead of restoring them would be caught.
    painter.translate(3, 4);
    painter.setOpacity(0.5);
    painter.setPen(QPen(Qt::green, 3));
    painter.setBrush(Qt::blue);
    painter.setFont(QFont("Serif", 7));
    LiveIcon(LiveIcon::clock).draw(painter, QRectF(10, 10, 100, 100), Language::german, LiveIcon::Opacity::dimmed,
                                   at(2026, 1, 1, 1, 2, 3, true));
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(3, 4));
    EXPECT_EQ(painter.opacity(), 0.5);
    EXPECT_EQ(painter.pen(), QPen(Qt::green, 3));
    EXPECT_EQ(painter.brush(), QBrush(Qt::blue));
    EXPECT_EQ(painter.font(), QFont("Serif", 7));
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
    painter.end();

    // This painter was never opened on a device. The call must return without opening it.
    QPainter inactive;
    LiveIcon(LiveIcon::calendar).draw(inactive, QRectF(0, 0, 100, 100), Language::english, LiveIcon::Opacity::full,
                                      at(2026, 1, 1, 1, 2, 3, true));
    EXPECT_FALSE(inactive.isActive());
}

// Sheets of live icons for a person to look at: one row per language, calendars of three
// weekdays, clocks at three times (the last without motion) and a dimmed calendar.
TEST(LiveIcon, PicturesOfEveryKind)
{
    const QList<Language> languages = {Language::english, Language::german, Language::turkish, Language::russian,
                                       Language::arabic,  Language::hebrew, Language::chinese, Language::japanese,
                                       Language::korean,  Language::hindi};
    struct Cell {
        LiveIcon icon;
        LiveIcon::Moment moment;
        LiveIcon::Opacity opacity = LiveIcon::Opacity::full;
    };
    const QList<Cell> cells = {
        {LiveIcon::calendar, at(2026, 2, 1, 8, 0, 0, true)},
        {LiveIcon::calendar, at(2026, 6, 17, 8, 0, 0, true)},
        {LiveIcon::calendar, at(2026, 12, 26, 8, 0, 0, true)},
        {LiveIcon::clock, at(2026, 3, 18, 9, 30, 15, true)},
        {LiveIcon::clock, at(2026, 3, 18, 15, 7, 45, true)},
        {LiveIcon::clock, at(2026, 3, 18, 0, 0, 0, false)},
        {LiveIcon::calendar, at(2026, 3, 18, 8, 0, 0, true), LiveIcon::Opacity::dimmed},
    };
    // The icon's 128 points plus 16 on each side, so neighbouring icons are 32 points apart.
    constexpr qreal kCell = 160;
    // Seven columns and ten rows give 2240 by 3200 pixels.
    QImage sheet(static_cast<int>(cells.size() * kCell * kScale), static_cast<int>(languages.size() * kCell * kScale),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(kScale);
    sheet.fill(QColor(92, 104, 128));
    QPainter painter(&sheet);
    for (int row = 0; row < languages.size(); ++row)
        for (int column = 0; column < cells.size(); ++column) {
            const Cell& cell = cells[column];
            cell.icon.draw(painter, QRectF(column * kCell + 16, row * kCell + 16, kPoints, kPoints), languages[row],
                           cell.opacity, cell.moment);
        }
    painter.end();
    const QString folder = tessera::test::outputFolder() + "/library";
    // Saving an image does not create folders, so the path has to exist first.
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet.save(folder + "/live-icons.png"));

    // Close-ups at a large size, where the fonts and shadows can be judged.
    for (const Language language : {Language::arabic, Language::chinese, Language::english}) {
        // No pixel ratio is set here, so one unit of the rectangles is one pixel. Two icons of 500
        // with 30 at the edges and 40 between them fill the width of 1100.
        QImage closeUp(1100, 560, QImage::Format_ARGB32_Premultiplied);
        closeUp.fill(QColor(92, 104, 128));
        QPainter close(&closeUp);
        LiveIcon(LiveIcon::calendar).draw(close, QRectF(30, 30, 500, 500), language, LiveIcon::Opacity::full,
                                          at(2026, 6, 17, 10, 8, 0, true));
        LiveIcon(LiveIcon::clock).draw(close, QRectF(570, 30, 500, 500), language, LiveIcon::Opacity::full,
                                       at(2026, 6, 17, 10, 8, 37, true));
        close.end();
        // The identifier in the name keeps one language's picture from overwriting another's.
        EXPECT_TRUE(closeUp.save(folder + "/live-icons-" + language.identifier() + ".png"));
    }
}
