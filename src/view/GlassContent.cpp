/*
 * Paints a faint white gradient wash behind the content's subviews and a thin gradient rim above
 * them. The rim is a child item of its own because an item's own painting comes below its ordinary
 * children. layout() derives the wash's rectangle and radius and the rim's path from the bounds
 * and corner radius, and both paint methods use what it stored, so a change to either value shows
 * after the next layout.
 */
#include "GlassContent.h"

#include <QGraphicsItem>
#include <QLinearGradient>
#include <QPainter>

namespace tessera {
namespace {

// Half the width, 0.47, is less than the inset of 0.6, so the stroke stays 0.13 inside the bounds
// and is not cut at the edge.
constexpr double kRimWidth = 0.94;
constexpr double kRimInset = 0.6;
// Above every subview of the content.
constexpr double kRimDepth = 80;

// Gradient points are unit points of the rectangle, y = 0 at the top.
QLinearGradient gradient(const QRectF& rect, QPointF start, QPointF end, std::initializer_list<std::pair<double, double>> stops)
{
    // A start x of 0.15 in a rectangle 200 wide lies 30 from its left edge.
    QLinearGradient result(rect.left() + start.x() * rect.width(), rect.top() + start.y() * rect.height(),
                           rect.left() + end.x() * rect.width(), rect.top() + end.y() * rect.height());
    for (const auto& [location, alpha] : stops)
        result.setColorAt(location, QColor::fromRgbF(1, 1, 1, float(alpha)));
    return result;
}

}

// The rim: the gradient, seen only along the outline.
class GlassContent::Rim final : public QGraphicsItem {
public:
    explicit Rim(GlassContent* content) : QGraphicsItem(content), m_content(content)
    {
        setZValue(kRimDepth);
        // The rim covers the whole content from above and would otherwise take the presses meant
        // for the subviews.
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
    }

    void changed(const QRectF& bounds)
    {
        // Must precede the new bounds, which boundingRect() returns.
        prepareGeometryChange();
        m_bounds = bounds;
    }

    QRectF boundingRect() const override { return m_bounds; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (m_bounds.isEmpty())
            return;
        const QLinearGradient colours = gradient(m_bounds, {0.15, 0}, {0.78, 1},
                                                 {{0, 0.63}, {0.22, 0.17}, {0.5, 0.08}, {0.79, 0.25}, {1, 0.51}});
        painter->setRenderHint(QPainter::Antialiasing);
        // The gradient spans the full bounds, but as the pen's brush it appears only where the
        // outline is stroked.
        painter->setPen(QPen(QBrush(colours), kRimWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(m_content->rimPath());
    }

private:
    GlassContent* m_content;
    QRectF m_bounds;
};

GlassContent::GlassContent(Parent parent) : Flipped(parent), m_rim(new Rim(this)) {}

void GlassContent::layout()
{
    const QRectF rect = bounds();
    // The cached wash is redrawn only for a new rectangle or radius, not on every layout.
    if (m_washRect != rect || m_washRadius != m_radius)
        m_wash.invalidate();
    m_washRect = rect;
    m_washRadius = m_radius;
    m_rimPath = QPainterPath();
    const QRectF outline = rect.adjusted(kRimInset, kRimInset, -kRimInset, -kRimInset);
    // At 1.2 or less in either direction nothing is left inside the insets, and the path stays
    // empty.
    if (!outline.isEmpty()) {
        // Reduced by the inset so that the rim runs parallel to the corner: 20 becomes 19.4, and a
        // radius below 0.6 becomes 0.
        const double corner = std::max(m_radius - kRimInset, 0.0);
        m_rimPath.addRoundedRect(outline, corner, corner);
    }
    m_rim->changed(rect);
    update();
}

void GlassContent::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Nothing is drawn until a layout has stored a rectangle with some area.
    if (m_washRect.isEmpty())
        return;
    // A gradient over a large rounded area costs several milliseconds a frame: it is drawn once.
    m_wash.paint(*painter, m_washRect, [this](QPainter& on, const QRectF& rect) {
        const QLinearGradient wash = gradient(rect, {0.16, 0}, {0.3, 1},
                                              {{0, 0.13}, {1.0 / 3, 0.056}, {2.0 / 3, 0.014}, {1, 0.06}});
        on.setRenderHint(QPainter::Antialiasing);
        on.setPen(Qt::NoPen);
        on.setBrush(wash);
        on.drawRoundedRect(rect, m_washRadius, m_washRadius);
    });
}

}
