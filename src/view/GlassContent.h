#pragma once

#include "view/Flipped.h"
#include "view/PaintCache.h"

#include <QPainterPath>

namespace tessera {

// The content view of a glass: a faint sheen over the whole panel (the wash) below the subviews,
// and a bright 0.94-point rim just inside the edge above them. Both take the bounds and `radius`
// at layout, so a new radius shows at the next layout.
class GlassContent : public Flipped {
public:
    explicit GlassContent(Parent parent);

    double radius() const { return m_radius; }
    void setRadius(double radius) { m_radius = radius; }

    // What the last layout gave the layers.
    QRectF washRect() const { return m_washRect; }
    double washRadius() const { return m_washRadius; }
    const QPainterPath& rimPath() const { return m_rimPath; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void layout() override;

private:
    class Rim;

    Rim* m_rim;
    double m_radius = 18;
    QRectF m_washRect;
    double m_washRadius = 0;
    PaintCache m_wash;
    QPainterPath m_rimPath;
};

}
