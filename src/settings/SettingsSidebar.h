#pragma once

#include "settings/PreferenceTab.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace tessera {

class BusyIndicator;
class SettingsView;
class SidebarRow;

// The settings window's sidebar: the product's icon, name and version, a row for each tab, and
// at the foot the scan indicator and the library's numbers.
class SettingsSidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 210;

    explicit SettingsSidebar(SettingsView& view, QWidget* parent = nullptr);

    SidebarRow* row(PreferenceTab tab) const;
    BusyIndicator* busyIndicator() const { return m_busy; }
    QLabel* stats() const { return m_stats; }

    // Marks the navigation's tab as selected.
    void refreshSelection();
    // The indicator and the numbers, from the library.
    void refreshFooter();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsView& m_view;
    QList<SidebarRow*> m_rows;
    BusyIndicator* m_busy;
    QLabel* m_stats;
};

}
