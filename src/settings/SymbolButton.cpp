/*
 * Draws an optional text followed by a tinted symbol, centred together in the widget. sizeHint and
 * paintEvent measure the same parts, so a change to the spacing or the symbol's side has to reach
 * both. The tint is a function of the palette called at each paint, which lets the colour follow a
 * palette change.
 */
#include "SymbolButton.h"

#include "platform/Symbols.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessera {

SymbolButton::SymbolButton(const QString& text, QString symbol, double symbolSize, SymbolIcon::Tint tint, QWidget* parent)
    : PaintedButton(parent)
    , m_symbol(std::move(symbol))
    , m_symbolSize(symbolSize)
    , m_tint(std::move(tint))
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setSymbol(const QString& symbol, SymbolIcon::Tint tint)
{
    // A repaint is enough, because the size hint depends on the symbol's size and not on which
    // symbol it is.
    m_symbol = symbol;
    m_tint = std::move(tint);
    update();
}

void SymbolButton::setMinimumFrame(QSize frame)
{
    m_frame = frame;
    updateGeometry();
}

QSize SymbolButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal side = Symbols::side(m_symbolSize);
    const qreal textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + kSpacing;
    // Rounding up keeps a fractional width or height from cutting the content.
    const QSize content(int(std::ceil(textWidth + side)), int(std::ceil(std::max(text().isEmpty() ? 0 : metrics.height(), side))));
    // The frame is a lower bound for each dimension: content of 16 by 16 with a frame of 24 by 20
    // gives 24 by 20.
    return content.expandedTo(m_frame);
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_tint(palette());
    const QFontMetricsF metrics(font());
    const qreal side = Symbols::side(m_symbolSize);
    const qreal textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const qreal spacing = text().isEmpty() ? 0 : kSpacing;
    const qreal contentWidth = textWidth + spacing + side;
    // Text first from the leading side, centred as a whole.
    const qreal start = (width() - contentWidth) / 2;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // With a width of 100, text 40, spacing 4 and symbol 16, start is 20. Left to right, the text
    // begins at 20 and the symbol at 64; right to left, the symbol begins at 20 and the text at
    // 40.
    const qreal textLeft = rightToLeft ? width() - start - textWidth : start;
    const qreal symbolLeft = rightToLeft ? start : start + textWidth + spacing;
    if (!text().isEmpty()) {
        painter.setPen(color);
        painter.drawText(QRectF(textLeft, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }
    const QImage picture = Symbols::tinted(m_symbol, m_symbolSize, QFont::Normal, painter.device()->devicePixelRatioF(), color);
    if (!picture.isNull())
        painter.drawImage(QPointF(symbolLeft, (height() - side) / 2), picture);
    if (showsFocusRing()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

}
