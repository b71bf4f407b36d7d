#pragma once

#include "settings/GroupedForm.h"

class QComboBox;

namespace tessera {

class GlassButton;
class SettingsView;
class Switch;

// The General tab: the interface language, opening at login, the menu-bar icon, the screen the
// launcher opens on and whether it opens on its first page, and how to keep Tessera in the dock.
class GeneralTab : public GroupedForm {
    Q_OBJECT

public:
    GeneralTab(SettingsView& view, QWidget* parent = nullptr);

    QComboBox* languagePicker() const { return m_language; }
    Switch* loginSwitch() const { return m_login; }
    // Shown only while the login item waits for the user's approval.
    GlassButton* approvalButton() const { return m_approval; }
    Switch* menuBarSwitch() const { return m_menuBar; }
    QComboBox* displayPicker() const { return m_display; }
    Switch* firstPageSwitch() const { return m_firstPage; }

    // Fills the controls from the preferences and the login item; writes nothing back.
    void refresh();

private:
    void toggleLogin(bool on);

    SettingsView& m_view;
    QComboBox* m_language;
    Switch* m_login;
    QWidget* m_approvalRow;
    GlassButton* m_approval;
    Switch* m_menuBar;
    QComboBox* m_display;
    Switch* m_firstPage;
};

}
