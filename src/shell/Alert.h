#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

namespace tessera {

// A question put to the user above the launcher: a message, an informative text, an icon, up to
// three buttons answering kFirstButton, kFirstButton + 1 and kFirstButton + 2 in their order, and
// an optional text field. Return chooses the first button unless it is destructive, Escape the
// cancel button; every text is shown as plain text. Modal over the whole application and above
// the launcher panel. Shown by a DialogRunner.
class Alert final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kFirstButton = 1000;
    static constexpr int kFieldWidth = 280;
    static constexpr int kFieldHeight = 26;

    enum class Role {
        normal,
        cancel,      // Escape chooses it
        destructive, // it has no key: Return does not choose it even when it comes first
    };

    struct Button {
        QString title;
        Role role = Role::normal;

        bool operator==(const Button&) const = default;
    };

    struct Field {
        QString text; // shown selected, with the keyboard in the field
        QString placeholder;

        bool operator==(const Field&) const = default;
    };

    // Everything the alert shows: its callers build one, and tests of the callers compare it.
    struct Content {
        QString message;
        QString informative;
        QImage icon; // the application's own icon when null
        QList<Button> buttons;
        std::optional<Field> field;
        Qt::LayoutDirection direction = Qt::LeftToRight;

        bool operator==(const Content&) const = default;
    };

    // `parent` is the window the alert stands above, the launcher panel when it is up.
    explicit Alert(Content content, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    // Nothing without a field.
    QLineEdit* field() const { return m_field; }
    // The button that answers `response`; nothing for another number.
    QPushButton* button(int response) const;

    // Closing the window is cancelling, where the alert can be cancelled.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
private:
    std::optional<int> cancelResponse() const;

    Content m_content;
    QLineEdit* m_field = nullptr;
    QList<QPushButton*> m_buttons;
};

}
