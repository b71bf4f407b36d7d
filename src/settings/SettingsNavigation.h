#pragma once

#include "settings/PreferenceTab.h"

#include <QObject>

namespace tessera {

// Which tab the settings window shows. It lives outside the window, so that a menu can open the
// window on a given tab. Main thread only.
class SettingsNavigation : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessera::PreferenceTab selected READ selected WRITE setSelected NOTIFY selectedChanged)

public:
    explicit SettingsNavigation(QObject* parent = nullptr);

    PreferenceTab selected() const { return m_selected; }
    // Storing the tab already selected changes nothing and announces nothing.
    void setSelected(PreferenceTab tab);

signals:
    void selectedChanged();

private:
    PreferenceTab m_selected = PreferenceTab::general;
};

}
