/*
 * Draws a symbol through an image rendered on first paint and kept until the painter's pixel ratio
 * changes. `size` works from the point size alone and renders nothing.
 */
#include "SymbolImage.h"

#include "platform/Symbols.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace tessera {

SymbolImage::SymbolImage(QString name, double pointSize, QFont::Weight weight)
    : m_name(std::move(name))
    , m_pointSize(pointSize)
    , m_weight(weight)
{
}

bool SymbolImage::exists() const
{
    return Symbols::contains(m_name);
}

QSizeF SymbolImage::size() const
{
    if (!exists())
        return {};
    const double side = Symbols::side(m_pointSize);
    return {side, side};
}

void SymbolImage::paint(QPainter* painter, const QRectF& box, double opacity) const
{
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // A failed lookup leaves the image null, so the next paint asks again.
    if (m_image.isNull() || m_image.devicePixelRatio() != ratio)
        m_image = Symbols::image(m_name, m_pointSize, m_weight, ratio);
    if (m_image.isNull())
        return;
    const QSizeF natural = m_image.deviceIndependentSize();
    // The 1.0 prevents enlarging: a 20 x 20 symbol in a 10 x 30 box is scaled by 0.5.
    const double shrink = std::min({1.0, box.width() / natural.width(), box.height() / natural.height()});
    const QSizeF shown = natural * shrink;
    const QRectF target(box.center().x() - shown.width() / 2, box.center().y() - shown.height() / 2, shown.width(),
                        shown.height());
    painter->save();
    // Multiplies with the opacity already set, so fading a parent still works.
    painter->setOpacity(painter->opacity() * opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
    painter->restore();
}

}
