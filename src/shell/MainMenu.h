#pragma once

#include "model/Language.h"
#include "shell/EditCommand.h"

#include <QList>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QWidget;

namespace tessera {

// The application's menu bar: the application menu "Tessera", Edit, View and Window, in the
// interface language and its direction. Linux has no bar of the application: the settings window
// shows it, and every other window of ours that is attached answers its shortcuts (Ctrl stands
// for Command). The editing commands and Close go to the focused widget and window, enabled only
// where they can act. Built anew when the language changes. Main thread only.
class MainMenu final : public QObject {
    Q_OBJECT

public:
    // What the items do. Each holds its receiver weakly and does nothing once it is gone.
    struct Commands {
        std::function<void()> about;
        std::function<void()> checkUpdates;
        std::function<void()> settings;
        std::function<void()> hide;
        std::function<void()> quit;
        std::function<void()> toggleLauncher;
        std::function<void()> refreshApplications;
        // Closes the window that has the focus.
        std::function<void(QWidget& window)> close;
    };

    MainMenu(const Language& language, Commands commands);
    ~MainMenu() override;

    // The bar, for a window to show; made on first use (a bar loads Qt's image plugins for its
    // own icon, which the start need not wait for), deleted with the menu, or with that window.
    QMenuBar* bar() const;
    // Lets a window that does not show the bar answer its shortcuts.
    void attach(QWidget& window) const;

    // Enables the editing items and Close for the focus as it is now.
    void updateStates();

private:
    struct Edit {
        QAction* action;
        EditCommand command;
    };

    QMenu* addMenu(const QString& title);
    QAction* addStandard(QMenu& menu, const QString& title, const QKeySequence& shortcut, std::function<void()> run);

    Commands m_commands;
    Qt::LayoutDirection m_direction;
    // The menus, in order; the bar owns them once it exists.
    QList<QPointer<QMenu>> m_menus;
    mutable QPointer<QMenuBar> m_bar;
    mutable bool m_barMade = false;
    QList<Edit> m_edits;
    QAction* m_close = nullptr;
};

}
