#pragma once

#include "model/Language.h"
#include "platform/Clock.h"
#include "platform/LoginItem.h"
#include "settings/GridDimension.h"
#include "settings/PreferenceBinding.h"
#include "settings/PreferenceTab.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QMessageBox;
class QVBoxLayout;

namespace tessera {

class FilePicker;
class Library;
class SettingsHost;
class SettingsNavigation;
class SettingsSidebar;
class TextBlock;
class TriggerStatus;

// The settings window's whole content, 788 × 556 points: the sidebar, a divider and the detail
// column (the tab's name with the show-launcher button, the library's error line, the tab).
// A frame window shows it as its only content, or shows it as a window of its own.
//
// It keeps what the tabs share, which outlives a change of tab: the login-item status, the Apps
// tab's filter and switch, and the one dialog. Every preference is read and written through
// `bind`, the grid's size through `dimension`; the triggers' status is the application's, which
// the Shortcuts tab shows. Texts, locale and direction follow the stored interface language; a
// change of that language builds the screen again at once. Main thread only.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kSize{788, 556};

    SettingsView(Library& library, TriggerStatus& triggers, SettingsNavigation& navigation, SettingsHost& host,
                 LoginItem& loginItem, Clock& clock = Clock::system(), QWidget* parent = nullptr);
    ~SettingsView() override;

    Library& library() const { return m_library; }
    TriggerStatus& triggers() const { return m_triggers; }
    SettingsNavigation& navigation() const { return m_navigation; }
    SettingsHost& host() const { return m_host; }
    LoginItem& loginItem() const { return m_loginItem; }
    Clock& clock() const { return m_clock; }
    // The file panels the tabs run: Qt's own dialogs unless another picker is given.
    FilePicker& filePicker() const { return *m_picker; }
    void setFilePicker(FilePicker& picker) { m_picker = &picker; }

    // The interface language as the library file stores it.
    Language language() const;

    // The two-way binding of one preference.
    template <typename T>
    PreferenceBinding<T> bind(T Preferences::*field) const
    {
        return PreferenceBinding<T>(m_library, field);
    }

    // The two-way binding of one dimension of the layout's grid.
    GridDimension dimension(qint64 GridSize::*field) const { return GridDimension(m_library, field); }

    LoginItem::Status login() const { return m_login; }
    void setLogin(LoginItem::Status status);
    const QString& appFilter() const { return m_appFilter; }
    void setAppFilter(const QString& filter);
    bool onlyHidden() const { return m_onlyHidden; }
    void setOnlyHidden(bool onlyHidden);

    // A tab reports what went wrong: the text becomes the dialog's message, and the dialog shows.
    void report(const QString& message);
    const QString& dialogMessage() const { return m_dialogMessage; }
    bool showDialog() const { return m_showDialog; }

    // What is on screen now; replaced when the tab or the language changes.
    SettingsSidebar* sidebar() const { return m_sidebar; }
    QLabel* title() const { return m_title; }
    TextBlock* errorLine() const { return m_error; }
    QWidget* content() const { return m_content; }
    QMessageBox* dialog() const;

signals:
    void loginChanged();
    void appFilterChanged();
    void onlyHiddenChanged();

private:
    void rebuild();
    void showSelectedTab();
    QWidget* makeTab(PreferenceTab tab);
    void libraryFileChanged();
    void refreshError();
    void applyLanguage();
    void openDialog();
    void retextDialog();

    Library& m_library;
    TriggerStatus& m_triggers;
    SettingsNavigation& m_navigation;
    SettingsHost& m_host;
    LoginItem& m_loginItem;
    Clock& m_clock;
    std::unique_ptr<FilePicker> m_ownPicker;
    FilePicker* m_picker;

    LoginItem::Status m_login;
    QString m_appFilter;
    bool m_onlyHidden = false;
    QString m_dialogMessage;
    bool m_showDialog = false;

    // The language the screen was built in.
    Language m_builtLanguage;
    QVBoxLayout* m_root;
    QWidget* m_body = nullptr;
    SettingsSidebar* m_sidebar = nullptr;
    QLabel* m_title = nullptr;
    TextBlock* m_error = nullptr;
    QVBoxLayout* m_detail = nullptr;
    QWidget* m_content = nullptr;
    QPointer<QMessageBox> m_dialog;
};

}
