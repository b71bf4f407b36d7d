#pragma once

#include "view/Flipped.h"

#include <QColor>

namespace tessera {

// A view that fills its bounds with one colour and takes no clicks.
class SolidView : public Flipped {
public:
    SolidView(const QColor& color, Parent parent);

    const QColor& color() const { return m_color; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QColor m_color;
};

}
