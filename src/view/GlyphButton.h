#pragma once

#include "view/Flipped.h"
#include "view/SymbolImage.h"

#include <functional>

class QAccessibleInterface;

namespace tessera {

// A borderless button that shows only a white symbol (medium weight) and runs `actionBlock`
// when a press is released inside it. A name without a symbol shows nothing but still acts.
class GlyphButton : public Flipped {
public:
    GlyphButton(const QString& symbol, double size, Parent parent);

    std::function<void()> actionBlock;
    // What assistive technology announces for the button; set by its owner.
    QString accessibilityLabel;

    const SymbolImage& image() const { return m_image; }
    // The button's action: runs `actionBlock` when one is set.
    void invokeAction();
    // What assistive technology sees: a button named by `accessibilityLabel` that presses.
    QAccessibleInterface* accessible();

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    class Accessible;

    SymbolImage m_image;
};

}
