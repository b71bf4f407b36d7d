/*
 * Paints a button as a line of text with a symbol before or after it, and opens the destination on
 * a click. `sizeHint` and `paintEvent` work out text width, symbol side and spacing in the same
 * way, so they have to change together. `focusInEvent` records how the focus came, and painting
 * reads that to decide on the ring.
 */
#include "updater/TextLink.h"

#include "platform/Symbols.h"

#include <QFocusEvent>
#include <QPainter>

#include <cmath>

namespace tessera {

TextLink::TextLink(const QString& text, const QString& symbol, SymbolSide side, QUrl destination, LinkOpener links,
                   QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_side(side), m_destination(std::move(destination)), m_links(std::move(links))
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { m_links.open(m_destination); });
}

void TextLink::setSymbolScale(qreal scale)
{
    m_symbolScale = scale;
    // The size hint depends on the scale, so the layout has to ask for it again.
    updateGeometry();
    update();
}

qreal TextLink::symbolSize() const
{
    // QFontInfo gives pixels even for a font set in points, where QFont::pixelSize would be -1.
    return m_symbol.isEmpty() ? 0 : QFontInfo(font()).pixelSize() * m_symbolScale;
}

QSize TextLink::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal side = Symbols::side(symbolSize());
    const qreal width = metrics.horizontalAdvance(text()) + (side > 0 ? kSymbolSpacing + side : 0);
    const qreal height = std::max(metrics.height(), side);
    // Rounded up, since a width cut down to whole pixels could clip the end.
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void TextLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = palette().color(isDown() ? QPalette::LinkVisited : QPalette::Link);
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal side = Symbols::side(symbolSize());
    const qreal spacing = side > 0 ? kSymbolSpacing : 0;
    // The symbol's place, counted from the leading edge, then mirrored right to left.
    const bool symbolFirst = m_side == SymbolSide::leading;
    qreal textStart = symbolFirst ? side + spacing : 0;
    qreal symbolStart = symbolFirst ? 0 : textWidth + spacing;
    // With width 100, text 80, side 16 and spacing 4, a trailing symbol starts at 84 and the text
    // at 0. Mirrored, the text starts at 100 - 0 - 80 = 20 and the symbol at 100 - 84 - 16 = 0.
    if (layoutDirection() == Qt::RightToLeft) {
        textStart = width() - textStart - textWidth;
        symbolStart = width() - symbolStart - side;
    }
    painter.setPen(colour);
    painter.drawText(QRectF(textStart, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());

    const QImage symbol = Symbols::tinted(m_symbol, symbolSize(), QFont::Normal, devicePixelRatioF(), colour);
    if (!symbol.isNull())
        painter.drawImage(QPointF(symbolStart, (height() - side) / 2), symbol);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(colour, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inward keeps the whole one-pixel line inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void TextLink::focusInEvent(QFocusEvent* event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

}
