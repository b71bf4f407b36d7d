/*
 * Stores the new tab before emitting, so slots that call selected() read it.
 */
#include "SettingsNavigation.h"

namespace tessera {

SettingsNavigation::SettingsNavigation(QObject* parent)
    : QObject(parent)
{
}

void SettingsNavigation::setSelected(PreferenceTab tab)
{
    if (tab == m_selected)
        return;
    m_selected = tab;
    emit selectedChanged();
}

}
