#pragma once

#include "model/Language.h"
#include "model/Shortcut.h"

#include <QPushButton>

#include <functional>

namespace tessera {

// The key recorder's button. It shows the current shortcut; a click starts capture, and the
// next chord that makes a shortcut ends it and goes to `commit`. While it captures it takes
// every key itself: no window shortcut or menu item acts, Tab does not move the focus and Space
// does not click. Escape, a second click or the focus going elsewhere end capture without a
// commit; a modifier key alone is ignored, and any other chord that makes no shortcut beeps.
class RecordingButton : public QPushButton {
    Q_OBJECT

public:
    using Commit = std::function<void(const Shortcut&)>;
    using Beep = std::function<void()>;

    explicit RecordingButton(QWidget* parent = nullptr);

    bool capturing() const { return m_capturing; }
    // The language of the texts the button shows itself.
    Language language() const { return m_language; }
    void setLanguage(Language language) { m_language = language; }
    // The title whenever the button is not capturing.
    const QString& idle() const { return m_idle; }
    void setIdle(const QString& idle) { m_idle = idle; }
    void setCommit(Commit commit) { m_commit = std::move(commit); }
    // What a refused chord sounds like; the desktop's beep unless told otherwise.
    void setBeep(Beep beep) { m_beep = std::move(beep); }

    // The title of a shortcut: the stored display, with a final " Space" of the Space key
    // shown in the language's word.
    static QString displayTitle(const Shortcut& shortcut, Language language);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void record();
    void keyDown(const QKeyEvent& event);
    void cancel();

    bool m_capturing = false;
    Language m_language = Language::system;
    QString m_idle;
    Commit m_commit;
    Beep m_beep;
};

}
