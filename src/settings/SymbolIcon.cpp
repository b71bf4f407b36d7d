/*
 * Paints a named symbol from a tinted image that is kept between paints. A paint renders the image
 * again when the colour or the pixel ratio has changed, then draws it centred.
 */
#include "SymbolIcon.h"

#include "platform/Symbols.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessera {

SymbolIcon::SymbolIcon(QString name, double pointSize, QFont::Weight weight, Tint tint, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_pointSize(pointSize)
    , m_weight(weight)
    , m_tint(std::move(tint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool SymbolIcon::hasPicture() const
{
    return Symbols::contains(m_name);
}

QSize SymbolIcon::sizeHint() const
{
    const int side = int(std::ceil(Symbols::side(m_pointSize)));
    return {side, side};
}

void SymbolIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QColor color = m_tint(palette());
    if (m_image.isNull() || m_image.devicePixelRatio() != ratio || m_imageColor != color) {
        // A name without a picture leaves the image null, so each paint asks again and then draws
        // nothing.
        m_image = Symbols::tinted(m_name, m_pointSize, m_weight, ratio, color);
        m_imageColor = color;
    }
    if (m_image.isNull())
        return;
    const QSizeF natural = m_image.deviceIndependentSize();
    // The 1.0 keeps a small picture from being enlarged. A 20 by 20 picture in a widget 10 wide
    // and 40 high gets 0.5 and is drawn 10 by 10 at (0, 15).
    const qreal shrink = std::min({1.0, width() / natural.width(), height() / natural.height()});
    const QSizeF shown = natural * shrink;
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

}
