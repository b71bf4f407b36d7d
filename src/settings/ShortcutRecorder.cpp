/*
 * Wraps one RecordingButton in a fixed-size widget: sync hands it the language, the resting title
 * and its enabled state, and recorded chords leave through the commit callback passed on at
 * construction.
 */
#include "ShortcutRecorder.h"

#include "settings/RecordingButton.h"

#include <QHBoxLayout>

namespace tessera {

ShortcutRecorder::ShortcutRecorder(Commit commit, QWidget* parent)
    : QWidget(parent)
    , m_button(new RecordingButton(this))
{
    setFixedSize(kSize);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button, 0, Qt::AlignCenter);
    m_button->setFixedSize(kSize);
    m_button->setCommit(std::move(commit));
}

void ShortcutRecorder::sync(const Shortcut& shortcut, Language language, bool enabled)
{
    m_button->setLanguage(language);
    // The resting title is replaced even during a capture; only the visible text waits.
    m_button->setIdle(RecordingButton::displayTitle(shortcut, language));
    if (!m_button->capturing())
        m_button->setText(m_button->idle());
    m_button->setEnabled(enabled);
}

}
