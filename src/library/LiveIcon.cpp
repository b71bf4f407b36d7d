#include "library/LiveIcon.h"

#include "model/TextFormat.h"
#include "platform/GaussianBlur.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tessera {
namespace {

// The icon is drawn in a square of 100 × 100 units laid over the target rectangle.
constexpr qreal kUnits = 100;
constexpr qreal kCornerRadius = 23;
// The card's shadow is measured in the caller's units, whatever the icon's size.
constexpr qreal kShadowBlur = 3.2;
constexpr qreal kShadowDrop = 2;
constexpr qreal kShadowAlpha = 0.21;
constexpr qreal kDimmedOpacity = 0.75;

const QColor kOrange = QColor::fromRgbF(1.0f, 0.584f, 0.0f);

QColor grey(float white)
{
    return QColor::fromRgbF(white, white, white);
}

QPainterPath cardPath()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, kUnits, kUnits), kCornerRadius, kCornerRadius);
    return path;
}

// A point at an angle in full turns, clockwise from twelve o'clock, and a distance from the centre.
QPointF onFace(qreal turns, qreal radius)
{
    const qreal angle = turns * 2 * std::numbers::pi;
    return {50 + radius * std::sin(angle), 50 - radius * std::cos(angle)};
}

// The platform's interface font; Inter stands in for the system font. The families after it
// cover the scripts Inter lacks, the CJK ones with the language's own glyph forms where the
// scripts share characters.
QFont systemFont(Language language, int pixelSize, QFont::Weight weight)
{
    QStringList families{QStringLiteral("Inter")};
    switch (language.resolved()) {
    case Language::hindi: families.append(QStringLiteral("Noto Sans Devanagari")); break;
    case Language::chinese: families.append(QStringLiteral("Noto Sans CJK SC")); break;
    case Language::japanese: families.append(QStringLiteral("Noto Sans CJK JP")); break;
    case Language::korean: families.append(QStringLiteral("Noto Sans CJK KR")); break;
    default: break;
    }
    families.append(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    // Hinting would snap the glyphs to the 100-unit grid instead of the real pixels.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Draws the text with its measured size centred on the point.
void drawCentred(QPainter& painter, const QString& text, const QFont& font, const QColor& colour, QPointF centre)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(centre.x() - width / 2, centre.y() - metrics.height() / 2 + metrics.ascent()), text);
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The short stand-alone name of the date's weekday in the Gregorian calendar of the locale,
// upper-cased by the locale's rules.
QString weekdayName(const QDate& date, const QString& identifier)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag((identifier + QStringLiteral("-u-ca-gregory")).toStdString(), status);
    if (U_FAILURE(status))
        return {};
    const icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status))
        return {};
    int32_t count = 0;
    const icu::UnicodeString* names
        = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::ABBREVIATED);
    const int weekday = date.dayOfWeek() % 7 + 1; // 1 for Sunday, as ICU counts
    if (!names || weekday >= count)
        return {};
    icu::UnicodeString name = names[weekday];
    name.toUpper(locale);
    return fromIcu(name);
}

void drawClock(QPainter& painter, Language language, const LiveIcon::Moment& moment)
{
    for (int i = 0; i < 60; ++i) {
        const bool major = i % 5 == 0;
        painter.setPen(QPen(grey(major ? 0.1f : 0.51f), major ? 1.8 : 0.65, Qt::SolidLine, Qt::RoundCap));
        const qreal turns = i / 60.0;
        painter.drawLine(onFace(turns, major ? 36 : 40), onFace(turns, 45));
    }

    const QString identifier = language.identifier();
    const QFont numeralFont = systemFont(language, 11, QFont::DemiBold);
    for (const int hour : {3, 6, 9, 12})
        drawCentred(painter, TextFormat::wholeNumber(hour, identifier), numeralFont, Qt::black, onFace(hour / 12.0, 28));

    const QTime time = moment.time.time();
    const qreal hour = time.hour();
    const qreal minute = time.minute();
    const auto hand = [&painter](qreal turns, qreal from, qreal to, qreal width, const QColor& colour) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(onFace(turns, from), onFace(turns, to));
    };
    hand((hour + minute / 60) / 12, 0, 22, 4.6, Qt::black);
    hand(minute / 60, 0, 34, 3.4, Qt::black);
    if (moment.motion)
        hand(time.second() / 60.0, -8, 39, 1.3, kOrange);

    painter.setPen(Qt::NoPen);
    painter.setBrush(moment.motion ? kOrange : QColor(Qt::black));
    painter.drawEllipse(QRectF(47, 47, 6, 6));
}

void drawCalendar(QPainter& painter, Language language, const LiveIcon::Moment& moment)
{
    QLinearGradient band(QPointF(0, 0), QPointF(0, 27));
    band.setColorAt(0, QColor::fromRgbF(1.0f, 0.36f, 0.28f));
    band.setColorAt(1, QColor::fromRgbF(0.97f, 0.1f, 0.15f));
    painter.fillRect(QRectF(0, 0, kUnits, 27), band);

    const QDate date = moment.time.date();
    const QString identifier = language.identifier();
    drawCentred(painter, weekdayName(date, identifier),
                systemFont(language, language.isChinese() ? 17 : 18, QFont::Bold), Qt::white, QPointF(50, 14));
    drawCentred(painter, TextFormat::wholeNumber(date.day(), identifier), systemFont(language, 64, QFont::Light),
                Qt::black, QPointF(50, 62));
}

// Blurs the image's alpha channel with platform's Gaussian blur; the colour is black throughout.
// The layer's margin leaves its edges clear, so the blur's clamped edges add nothing.
void blurAlpha(QImage& image, qreal sigma)
{
    const int width = image.width();
    const int height = image.height();
    std::vector<float> alpha(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[static_cast<size_t>(y) * width + x] = static_cast<float>(qAlpha(line[x]));
    }
    if (!GaussianBlur::blur(alpha.data(), width, height, 1, sigma))
        return; // Without the memory for it, the shadow stays sharp.
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float value = alpha[static_cast<size_t>(y) * width + x];
            line[x] = qRgba(0, 0, 0, std::clamp(static_cast<int>(std::lround(value)), 0, 255));
        }
    }
}

}

std::optional<LiveIcon> LiveIcon::fromRawValue(QStringView id)
{
    if (id == u"com.apple.ical")
        return LiveIcon(calendar);
    if (id == u"com.apple.clock")
        return LiveIcon(clock);
    return std::nullopt;
}

QString LiveIcon::rawValue() const
{
    return m_case == calendar ? QStringLiteral("com.apple.ical") : QStringLiteral("com.apple.clock");
}

void LiveIcon::draw(QPainter& painter, const QRectF& in, Language language, Opacity opacity, const Moment& moment) const
{
    if (!painter.isActive() || in.isEmpty())
        return;
    const qreal scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    if (!(scale > 0))
        return;

    // The icon is drawn whole into a layer at device resolution and put down in one step: the
    // card's rounded edge stays smooth (clip paths of the raster engine are not), and a dimmed
    // icon is the same picture at lower opacity rather than a stack of translucent strokes.
    const int blurPixels = static_cast<int>(std::ceil(3 * kShadowBlur / 2 * scale));
    const int dropPixels = static_cast<int>(std::ceil(kShadowDrop * scale));
    const QSize iconPixels(static_cast<int>(std::ceil(in.width() * scale)), static_cast<int>(std::ceil(in.height() * scale)));
    const QPoint origin(blurPixels, blurPixels);
    QImage layer(iconPixels.width() + 2 * blurPixels, iconPixels.height() + 2 * blurPixels + dropPixels,
                 QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.fill(Qt::transparent);
    const qreal unitX = iconPixels.width() / kUnits;
    const qreal unitY = iconPixels.height() / kUnits;
    const auto toUnits = [&](QPainter& target, QPointF offset) {
        target.translate(origin + offset);
        target.scale(unitX, unitY);
    };

    const QPainterPath card = cardPath();
    QImage cardMask(layer.size(), QImage::Format_ARGB32_Premultiplied);
    cardMask.fill(Qt::transparent);
    {
        QPainter shape(&cardMask);
        shape.setRenderHint(QPainter::Antialiasing);
        toUnits(shape, {});
        shape.fillPath(card, Qt::black);
    }
    {
        QPainter face(&layer);
        face.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        toUnits(face, {});
        face.fillPath(card, Qt::white);
        QLinearGradient sheen(QPointF(0, 0), QPointF(0, kUnits));
        sheen.setColorAt(0, Qt::white);
        sheen.setColorAt(1, grey(0.922f));
        face.fillPath(card, sheen);

        if (m_case == clock)
            drawClock(face, language, moment);
        else
            drawCalendar(face, language, moment);

        face.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.52f), 2.2));
        face.setBrush(Qt::NoBrush);
        face.drawPath(card);

        // Clip to the card: the whole layer goes through the mask, so that everything outside
        // the card is cleared and only the inner half of the outline stays.
        face.resetTransform();
        face.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        face.drawImage(0, 0, cardMask);
    }
    {
        QImage shadow(layer.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter shape(&shadow);
            shape.setOpacity(kShadowAlpha);
            shape.drawImage(QPointF(0, kShadowDrop * scale), cardMask);
        }
        blurAlpha(shadow, kShadowBlur / 2 * scale);
        QPainter under(&layer);
        under.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        under.drawImage(0, 0, shadow);
    }

    const QRectF target(in.x() - blurPixels / scale, in.y() - blurPixels / scale, layer.width() / scale,
                        layer.height() / scale);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (opacity == Opacity::dimmed)
        painter.setOpacity(painter.opacity() * kDimmedOpacity);
    painter.drawImage(target, layer);
    painter.restore();
}

}
