#pragma once

#include "model/HotKeyIssue.h"

#include <QWidget>

namespace tessera {

class GlassButton;
class TextBlock;

// The warning of a hot key that could not be registered: the issue's message in orange with a
// button to check again beside it, and below them the recovery hint when the issue has one.
class ShortcutWarning : public QWidget {
    Q_OBJECT

public:
    explicit ShortcutWarning(QWidget* parent = nullptr);

    // Shows `issue` in `language`; texts only change where they differ.
    void setIssue(const HotKeyIssue& issue, Language language);

    TextBlock* message() const { return m_message; }
    GlassButton* checkAgain() const { return m_checkAgain; }
    // Hidden while the issue has no hint.
    TextBlock* hint() const { return m_hint; }

signals:
    void checkAgainClicked();

private:
    TextBlock* m_message;
    GlassButton* m_checkAgain;
    TextBlock* m_hint;
};

}
