#pragma once

#include "view/Flipped.h"

#include <QPointer>

namespace tessera {

class Backdrop;
class GlassContent;

// A frosted panel: a dark translucent rounded rectangle (fainter in the clear style) with
// circular corners, and its content view, which always covers it.
class Glass : public Flipped {
public:
    enum class Style { regular, clear };

    Glass(Style style, double radius, Parent parent);

    Style style() const { return m_style; }
    double cornerRadius() const { return m_radius; }
    // The glass's own corners; the content's `radius` is set on its own.
    void setCornerRadius(double radius);
    GlassContent* content() const { return m_content; }
    // Frosted over a backdrop: the backdrop's blurred picture shows through the tint, and what
    // lies between (page dots, tiles) does not, as a glass that blurs what is behind it.
    void setBacking(Backdrop* backdrop);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void resizeSubviews(const QSizeF& oldSize) override;

private:
    Style m_style;
    double m_radius;
    GlassContent* m_content;
    QPointer<Backdrop> m_backing;
};

}
