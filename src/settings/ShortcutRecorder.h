#pragma once

#include "model/Language.h"
#include "model/Shortcut.h"

#include <QWidget>

#include <functional>

namespace tessera {

class RecordingButton;

// The key recorder as the Shortcuts tab places it: one recording button bound to a shortcut
// and the interface language. `sync` brings the button up to date with them; a recorded
// shortcut goes to the commit callback, whose owner decides what it changes.
class ShortcutRecorder : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kSize{165, 28};
    using Commit = std::function<void(const Shortcut&)>;

    explicit ShortcutRecorder(Commit commit, QWidget* parent = nullptr);

    RecordingButton* button() const { return m_button; }

    // The shortcut shown while not capturing, the language of the button's texts, and whether
    // it can capture at all. A capture under way keeps its prompt.
    void sync(const Shortcut& shortcut, Language language, bool enabled);

private:
    RecordingButton* m_button;
};

}
