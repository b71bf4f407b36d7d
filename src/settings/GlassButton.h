#pragma once

#include "settings/PaintedButton.h"

#include <QColor>

class QPainter;

namespace tessera {

// A push button in a glass capsule, as the settings window's header shows it.
class GlassButton : public PaintedButton {
    Q_OBJECT

public:
    explicit GlassButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Paints the capsule as the button's state shows it; returns the colour for its content.
    QColor paintCapsule(QPainter& painter) const;
};

}
