#pragma once

#include "view/Flipped.h"
#include "view/PaintCache.h"

#include <QImage>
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

    // Adds a transform animation under `key` during which the glass shows a picture of itself and
    // of its content, taken as the animation starts, so that a zoom scales one picture instead of
    // every view inside: what changes inside meanwhile shows when the animation is over.
    void addZoom(const QString& key, Animation animation);
    // The glass shows its picture.
    bool rasterized() const { return m_rasterized; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void resizeSubviews(const QSizeF& oldSize) override;

private:
    void setRasterized(bool rasterized);
    QImage picture(double ratio);
    // The tint, with the backdrop where it shows through.
    void paintOwn(QPainter& painter);

    Style m_style;
    double m_radius;
    GlassContent* m_content;
    QPointer<Backdrop> m_backing;
    // The tint, when no backdrop shows through.
    PaintCache m_tint;
    bool m_rasterized = false;
    // The latest zoom; an earlier one that ends late leaves the picture alone.
    int m_zoom = 0;
    QImage m_picture;
};

}
