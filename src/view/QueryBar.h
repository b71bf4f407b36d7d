#pragma once

#include "view/Flipped.h"

#include <QString>

#include <functional>

class QGraphicsProxyWidget;
class QLineEdit;

namespace tessera {

class Glass;
class GlyphButton;
class Language;
class PassiveLabel;
class SymbolView;

// The search field at the top of the launcher: a glass capsule holding the text field, a
// magnifying glass, a prompt and a clear button. Empty, the glass and the prompt sit together in
// the middle and no caret shows; with text, the glass moves to the leading edge, the prompt goes
// and the clear button shows. Reports the user's edits through `changed` and Return or Enter
// through `submit`.
class QueryBar : public Flipped {
public:
    // The frames of the parts, in the bar's content coordinates.
    struct Frames {
        QRectF glass;
        QRectF field;
        QRectF lens;
        QRectF prompt;
        bool promptHidden = false;
        QRectF clear;
        bool clearHidden = false;

        bool operator==(const Frames&) const = default;
    };

    explicit QueryBar(Parent parent);

    // Called with the field's text after every edit by the user; never for a reset made silently.
    std::function<void(const QString&)> changed;
    // Called on Return or Enter in the field, with or without text.
    std::function<void()> submit;

    Glass* glass() const { return m_glass; }
    QGraphicsProxyWidget* field() const { return m_field; }
    QLineEdit* editor() const;
    SymbolView* lens() const { return m_lens; }
    PassiveLabel* prompt() const { return m_prompt; }
    GlyphButton* clear() const { return m_clear; }
    QString text() const;
    bool rightToLeft() const { return m_rightToLeft; }

    // Sets the direction and the texts of a language.
    void configure(const Language& language);
    // Empties the search. Unless silent, it also focuses the field and reports the empty text.
    void reset(bool silent);
    // The field is being edited: it has the keyboard focus.
    bool hasFieldEditor() const;
    // An input method is composing text in the field.
    bool composing() const;
    // Gives the field the keyboard focus.
    void focusField();
    // White caret while the field has text, none while it is empty; applies only while editing.
    void updateCaret();

    // The frames for a bar size, a prompt size, whether the field holds text (untrimmed) and the direction.
    static Frames arrange(const QSizeF& bar, const QSizeF& prompt, bool hasText, bool rightToLeft);

protected:
    void layout() override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    class Field;

    void textEdited();

    Glass* m_glass;
    QGraphicsProxyWidget* m_field;
    Field* m_editor;
    SymbolView* m_lens;
    PassiveLabel* m_prompt;
    GlyphButton* m_clear;
    bool m_rightToLeft = false;
    bool m_resetting = false;
};

}
