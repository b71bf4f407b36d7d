/*
 * Forwards the settings interface to Triggers and keeps no copy of its values, so each getter
 * answers with the current state.
 */
#include "TriggerStatusAdapter.h"

#include "shell/Triggers.h"

namespace tessera {

TriggerStatusAdapter::TriggerStatusAdapter(Triggers& triggers, QObject* parent)
    : TriggerStatus(parent)
    , m_triggers(triggers)
{
    // Three signals merge into one without arguments, so a listener cannot tell which value
    // changed and has to reread them.
    connect(&triggers, &Triggers::shortcutIssueChanged, this, &TriggerStatus::changed);
    connect(&triggers, &Triggers::f4IssueChanged, this, &TriggerStatus::changed);
    connect(&triggers, &Triggers::pinchOKChanged, this, &TriggerStatus::changed);
}

std::optional<HotKeyIssue> TriggerStatusAdapter::shortcutIssue() const
{
    return m_triggers.shortcutIssue();
}

std::optional<HotKeyIssue> TriggerStatusAdapter::f4Issue() const
{
    return m_triggers.f4Issue();
}

bool TriggerStatusAdapter::pinchOK() const
{
    return m_triggers.pinchOK();
}

void TriggerStatusAdapter::retry()
{
    m_triggers.retry();
}

}
