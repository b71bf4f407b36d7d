#include "TileLabel.h"

#include "view/ImageFilters.h"
#include "view/SystemFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessera {
namespace {

// The box's height below the font size: room for descenders, as in the drawing's label rectangle.
constexpr double kBoxExtra = 7;

}

double TileLabel::margin()
{
    // Three sigmas hold all of the shadow that a person can see.
    return std::ceil(3 * kShadowSigma + kShadowDrop);
}

void TileLabel::update(const QString& text, double fontSize, double width, double ratio)
{
    if (!m_picture.isNull() && text == m_text && fontSize == m_fontSize && width == m_width && ratio == m_ratio)
        return;
    m_text = text;
    m_fontSize = fontSize;
    m_width = width;
    m_ratio = ratio;
    m_picture = render(text, fontSize, {width, fontSize + kBoxExtra}, ratio);
}

void TileLabel::draw(QPainter& painter, const QRectF& box) const
{
    if (m_picture.isNull())
        return;
    const double edge = margin();
    painter.drawImage(box.adjusted(-edge, -edge, edge, edge), m_picture);
}

QImage TileLabel::render(const QString& text, double fontSize, const QSizeF& box, double ratio)
{
    if (text.isEmpty() || box.isEmpty() || !(ratio > 0))
        return {};
    const double edge = margin();
    const QSize pixels = ((box + QSizeF(2 * edge, 2 * edge)) * ratio).toSize();
    QImage glyphs(pixels, QImage::Format_ARGB32_Premultiplied);
    if (glyphs.isNull())
        return {};
    glyphs.setDevicePixelRatio(ratio);
    glyphs.fill(Qt::transparent);
    {
        const QFont font = systemFont(fontSize, QFont::Medium);
        const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
        QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        QPainter painter(&glyphs);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(QPointF(edge, edge), box), shown, option);
    }

    // The shadow: the glyphs' coverage blurred, dropped, in black.
    const int width = pixels.width();
    const int height = pixels.height();
    const int drop = int(std::lround(kShadowDrop * ratio));
    std::vector<float> coverage(size_t(width) * size_t(height), 0.0f);
    for (int y = 0; y + drop < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(glyphs.constScanLine(y));
        float* row = coverage.data() + size_t(y + drop) * size_t(width);
        for (int x = 0; x < width; ++x)
            row[x] = float(qAlpha(line[x]));
    }
    // When the memory for the blur cannot be had, the shadow stays sharp rather than missing.
    (void)ImageFilters::gaussian(coverage.data(), width, height, 1, kShadowSigma * ratio);

    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        const QRgb* over = reinterpret_cast<const QRgb*>(glyphs.constScanLine(y));
        const float* row = coverage.data() + size_t(y) * size_t(width);
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Source-over of the white glyphs on the black shadow, premultiplied.
            const int shadow = int(std::lround(std::clamp(row[x], 0.0f, 255.0f) * float(kShadowAlpha)));
            const int glyph = qAlpha(over[x]);
            const int alpha = glyph + shadow * (255 - glyph) / 255;
            const int white = qRed(over[x]);
            line[x] = qRgba(white, white, white, alpha);
        }
    }
    result.setDevicePixelRatio(ratio);
    return result;
}

}
