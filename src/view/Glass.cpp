#include "Glass.h"

#include "view/Backdrop.h"
#include "view/GlassContent.h"

#include <QPainter>
#include <QPainterPath>

namespace tessera {

Glass::Glass(Style style, double radius, Parent parent)
    : Flipped(parent)
    , m_style(style)
    , m_radius(radius)
    , m_content(new GlassContent(this))
{
    m_content->setRadius(radius);
}

void Glass::setCornerRadius(double radius)
{
    m_radius = radius;
    update();
}

void Glass::setBacking(Backdrop* backdrop)
{
    m_backing = backdrop;
    update();
}

void Glass::resizeSubviews(const QSizeF&)
{
    m_content->setFrame(bounds());
}

void Glass::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // A stand-in for the desktop's glass material, dark as the launcher's appearance.
    const QColor tint = m_style == Style::regular ? QColor::fromRgbF(0.07f, 0.07f, 0.09f, 0.42f)
                                                  : QColor::fromRgbF(0.07f, 0.07f, 0.09f, 0.2f);
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_backing) {
        painter->save();
        QPainterPath outline;
        outline.addRoundedRect(bounds(), m_radius, m_radius);
        painter->setClipPath(outline, Qt::IntersectClip);
        m_backing->paintArea(*painter, bounds(), mapRectToItem(m_backing, bounds()));
        painter->restore();
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawRoundedRect(bounds(), m_radius, m_radius);
}

}
