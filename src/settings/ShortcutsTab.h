#pragma once

#include "settings/GroupedForm.h"

class QComboBox;

namespace tessera {

class GlassButton;
class SettingsView;
class ShortcutRecorder;
class ShortcutWarning;
class Switch;
class TextBlock;
struct Shortcut;

// The Shortcuts tab: the hot key and its chord, F4, the hot corner and the trackpad pinch, with
// the warnings of hot keys that could not be registered. It reads the stored preferences and the
// triggers' status and updates its controls in place when either changes. Each time it is shown
// it asks the triggers to retry a registration that failed.
class ShortcutsTab : public GroupedForm {
    Q_OBJECT

public:
    ShortcutsTab(SettingsView& view, QWidget* parent = nullptr);

    Switch* hotkeySwitch() const { return m_hotkey; }
    ShortcutRecorder* recorder() const { return m_recorder; }
    // Each shown only while its hot key has an issue.
    ShortcutWarning* shortcutWarning() const { return m_shortcutWarning; }
    ShortcutWarning* f4Warning() const { return m_f4Warning; }
    Switch* f4Switch() const { return m_f4; }
    QComboBox* cornerPicker() const { return m_corner; }
    QComboBox* pinchPicker() const { return m_pinch; }
    // Shown only while a chosen pinch finds no trackpad.
    TextBlock* noTrackpad() const { return m_noTrackpad; }
    GlassButton* trackpadSettings() const { return m_trackpadSettings; }

    // Fills the controls from the preferences and the triggers; writes nothing back.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void record(const Shortcut& shortcut);

    SettingsView& m_view;
    Switch* m_hotkey;
    ShortcutRecorder* m_recorder;
    ShortcutWarning* m_shortcutWarning;
    QWidget* m_shortcutWarningRow;
    Switch* m_f4;
    ShortcutWarning* m_f4Warning;
    QWidget* m_f4WarningRow;
    QComboBox* m_corner;
    QComboBox* m_pinch;
    TextBlock* m_noTrackpad;
    QWidget* m_noTrackpadRow;
    GlassButton* m_trackpadSettings;
};

}
