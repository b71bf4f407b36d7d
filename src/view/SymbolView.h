#pragma once

#include "view/Flipped.h"
#include "view/SymbolImage.h"

namespace tessera {

// An image view that shows a white symbol, tinted by opacity, centred and shrunk to fit.
class SymbolView : public Flipped {
public:
    explicit SymbolView(Parent parent);

    const SymbolImage& image() const { return m_image; }
    void setImage(SymbolImage image);
    double tintAlpha() const { return m_tintAlpha; }
    void setTintAlpha(double alpha);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    SymbolImage m_image;
    double m_tintAlpha = 1.0;
};

}
