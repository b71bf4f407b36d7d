#pragma once

#include "settings/PaintedButton.h"

namespace tessera {

// An on/off switch: a capsule with a knob, filled with the accent colour while on. Right to
// left, on is the knob at the left.
class Switch : public PaintedButton {
    Q_OBJECT

public:
    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}
