#include "TileLabel.h"

#include "platform/GaussianBlur.h"
#include "view/SystemFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessera {
namespace {

// The box's height below the font size: room for descenders, as in the drawing's label rectangle.
constexpr double kBoxExtra = 7;

}

void TileLabel::update(const QString& text, double fontSize, double width, double ratio)
{
    if (!m_picture.image.isNull() && text == m_text && fontSize == m_fontSize && width == m_width && ratio == m_ratio)
        return;
    m_text = text;
    m_fontSize = fontSize;
    m_width = width;
    m_ratio = ratio;
    m_picture = render(text, fontSize, {width, fontSize + kBoxExtra}, ratio);
}

void TileLabel::draw(QPainter& painter, const QRectF& box) const
{
    const QImage& image = m_picture.image;
    if (image.isNull())
        return;
    painter.drawImage(QRectF(box.topLeft() + m_picture.offset, QSizeF(image.size()) / image.devicePixelRatio()), image);
}

TileLabel::Picture TileLabel::render(const QString& text, double fontSize, const QSizeF& box, double ratio)
{
    if (text.isEmpty() || box.isEmpty() || !(ratio > 0))
        return {};
    const QFont font = systemFont(fontSize, QFont::Medium);
    const QFontMetricsF metrics(font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    const auto lay = [&] {
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(box.width());
            // On the system font's own baseline: a script from a taller fallback font sits on
            // the same line as the others instead of sinking below the box.
            line.setPosition(QPointF(0, metrics.ascent() - line.ascent()));
        }
        layout.endLayout();
        return line;
    };
    QTextLine line = lay();
    if (line.isValid() && line.naturalTextWidth() > box.width()) {
        layout.setText(metrics.elidedText(text, Qt::ElideRight, box.width()));
        line = lay();
    }
    if (!line.isValid())
        return {};

    // Only the text and the reach of its shadow (three sigmas hold all a person can see), in
    // whole pixels so that the picture lands on the pixel grid wherever the box does.
    const double reach = 3 * kShadowSigma + kShadowDrop;
    const QRectF ink = line.naturalTextRect().adjusted(-reach, -reach, reach, reach);
    const QPoint first(int(std::floor(ink.left() * ratio)), int(std::floor(ink.top() * ratio)));
    const QPoint last(int(std::ceil(ink.right() * ratio)), int(std::ceil(ink.bottom() * ratio)));
    const QSize pixels(last.x() - first.x(), last.y() - first.y());
    if (pixels.isEmpty())
        return {};
    QImage glyphs(pixels, QImage::Format_ARGB32_Premultiplied);
    if (glyphs.isNull())
        return {};
    glyphs.setDevicePixelRatio(ratio);
    glyphs.fill(Qt::transparent);
    const QPointF offset = QPointF(first) / ratio;
    {
        QPainter painter(&glyphs);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::white);
        layout.draw(&painter, -offset);
    }
    // The shadow: the glyphs' coverage blurred, dropped, in black.
    const int width = pixels.width();
    const int height = pixels.height();
    const int drop = int(std::lround(kShadowDrop * ratio));
    std::vector<float> coverage(size_t(width) * size_t(height), 0.0f);
    for (int y = 0; y + drop < height; ++y) {
        const QRgb* source = reinterpret_cast<const QRgb*>(glyphs.constScanLine(y));
        float* row = coverage.data() + size_t(y + drop) * size_t(width);
        for (int x = 0; x < width; ++x)
            row[x] = float(qAlpha(source[x]));
    }
    // When the memory for the blur cannot be had, the shadow stays sharp rather than missing.
    static_cast<void>(GaussianBlur::blur(coverage.data(), width, height, 1, kShadowSigma * ratio));

    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        const QRgb* over = reinterpret_cast<const QRgb*>(glyphs.constScanLine(y));
        const float* row = coverage.data() + size_t(y) * size_t(width);
        QRgb* target = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Source-over of the white glyphs on the black shadow, premultiplied.
            const int shadow = int(std::clamp(row[x], 0.0f, 255.0f) * float(kShadowAlpha) + 0.5f);
            const int glyph = qAlpha(over[x]);
            const int alpha = glyph + (shadow * (255 - glyph) + 127) / 255;
            const int white = qRed(over[x]);
            target[x] = qRgba(white, white, white, alpha);
        }
    }
    result.setDevicePixelRatio(ratio);
    return {result, offset};
}

}
