#pragma once

#include <QAbstractButton>

namespace tessera {

// A button that paints itself (a switch, a sidebar row, a glass capsule). Its focus ring shows
// only while the focus came from the keyboard, not from a click or from the window handing its
// first control the focus.
class PaintedButton : public QAbstractButton {
    Q_OBJECT

public:
    using QAbstractButton::QAbstractButton;

    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_keyboardFocus = false;
};

}
