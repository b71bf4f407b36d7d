#include "SymbolButton.h"

#include "platform/Symbols.h"
#include "settings/SettingsStyle.h"

#include <QPainter>

#include <cmath>

namespace tessera {

namespace {
constexpr int kPadding = 3;
}

SymbolButton::SymbolButton(QString symbol, double pointSize, const QString& toolTip, QWidget* parent)
    : PaintedButton(parent)
    , m_symbol(std::move(symbol))
    , m_pointSize(pointSize)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

QSize SymbolButton::sizeHint() const
{
    const int side = int(std::ceil(Symbols::side(m_pointSize))) + 2 * kPadding;
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colors = palette();
    QColor ink = isDown() ? SettingsStyle::primary(colors) : SettingsStyle::secondary(colors);
    if (!isEnabled())
        ink.setAlphaF(ink.alphaF() * 0.45f);
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (m_image.isNull() || m_imageSymbol != m_symbol || m_image.devicePixelRatio() != ratio || m_imageColor != ink) {
        m_image = Symbols::tinted(m_symbol, m_pointSize, QFont::Normal, ratio, ink);
        m_imageSymbol = m_symbol;
        m_imageColor = ink;
    }
    const QImage& image = m_image;
    if (!image.isNull()) {
        const QSizeF natural = image.deviceIndependentSize();
        const QPointF origin((width() - natural.width()) / 2, (height() - natural.height()) / 2);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(origin, natural), image);
    }
    if (showsFocusRing()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(SettingsStyle::accent(colors), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

}
