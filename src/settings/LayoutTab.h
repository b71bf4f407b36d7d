#pragma once

#include "settings/GroupedForm.h"

#include <QDateTime>

class QLabel;

namespace tessera {

class GlassButton;
class PickerMenu;
class SettingsView;

// The Layout tab: the legacy launcher's layout and rebuilding from it, the one-shot
// arrangement, the default layout, undo and redo; the export and the restore of a layout
// file, and clearing the usage history.
class LayoutTab : public GroupedForm {
    Q_OBJECT

public:
    explicit LayoutTab(SettingsView& view, QWidget* parent = nullptr);

    // The name the export proposes: "Tessera " and the calendar date of `time` in UTC, ".json".
    static QString proposedExportName(const QDateTime& time);

    // Runs the panel that exports the layout, and writes it.
    void exportFile();
    // Runs the panel that restores a layout, and installs it as one undoable edit.
    void loadFile();

    // Shown only while the legacy launcher's layout is known.
    QLabel* legacyStats() const { return m_stats; }
    GlassButton* reimportButton() const { return m_reimport; }
    // Shown only while there is none.
    QWidget* noLegacy() const { return m_noLegacy; }
    PickerMenu* picker() const { return m_picker; }
    GlassButton* restoreOrderButton() const { return m_restoreOrder; }
    GlassButton* undoButton() const { return m_undo; }
    GlassButton* redoButton() const { return m_redo; }
    GlassButton* exportButton() const { return m_export; }
    GlassButton* restoreButton() const { return m_restore; }
    GlassButton* clearHistoryButton() const { return m_clearHistory; }

    // Shows what the library holds now; writes nothing.
    void refresh();

private:
    SettingsView& m_view;
    QLabel* m_stats;
    QWidget* m_statsRow;
    GlassButton* m_reimport;
    QWidget* m_reimportRow;
    QWidget* m_noLegacy;
    QWidget* m_noLegacyRow;
    PickerMenu* m_picker;
    GlassButton* m_restoreOrder;
    GlassButton* m_undo;
    GlassButton* m_redo;
    GlassButton* m_export;
    GlassButton* m_restore;
    GlassButton* m_clearHistory;
};

}
