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
    updateGeometry();
    update();
}

qreal TextLink::symbolSize() const
{
    return QFontInfo(font()).pixelSize() * m_symbolScale;
}

QSize TextLink::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal side = Symbols::side(symbolSize());
    const qreal width = metrics.horizontalAdvance(text()) + kSymbolSpacing + side;
    const qreal height = std::max(metrics.height(), side);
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
    // The symbol's place, counted from the leading edge, then mirrored right to left.
    const bool symbolFirst = m_side == SymbolSide::leading;
    qreal textStart = symbolFirst ? side + kSymbolSpacing : 0;
    qreal symbolStart = symbolFirst ? 0 : textWidth + kSymbolSpacing;
    if (layoutDirection() == Qt::RightToLeft) {
        textStart = width() - textStart - textWidth;
        symbolStart = width() - symbolStart - side;
    }
    painter.setPen(colour);
    painter.drawText(QRectF(textStart, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());

    // The symbol is white on clear; the link colour is painted through it.
    QImage symbol = Symbols::image(m_symbol, symbolSize(), QFont::Normal, devicePixelRatioF());
    if (!symbol.isNull()) {
        QPainter tint(&symbol);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(0, 0), symbol.deviceIndependentSize()), colour);
        tint.end();
        painter.drawImage(QPointF(symbolStart, (height() - side) / 2), symbol);
    }
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(colour, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void TextLink::focusInEvent(QFocusEvent* event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

}
