#pragma once

#include <QLineEdit>

#include <functional>

namespace tessera {

// The editable name above an open folder: white, centred, without frame or background, in the
// system font at 30 points, medium; cut at the tail while it is not being edited. A click on it
// while it is not being edited runs `startEdit` instead of placing the caret.
class FolderNameField final : public QLineEdit {
public:
    FolderNameField();

    std::function<void()> startEdit;
    // The first edit by the user since the field took the focus.
    std::function<void()> beganEditing;
    // Return, Enter, or the focus going elsewhere.
    std::function<void()> endedEditing;

    // An input method is composing text in the field.
    bool composing() const { return m_composing; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ended();

    bool m_edited = false;
    bool m_composing = false;
    // The focus came with the press now arriving: the field was not being edited before it.
    bool m_focusedByPress = false;
};

}
