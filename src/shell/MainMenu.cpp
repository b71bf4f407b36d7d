/*
 * Builds four menus whose items run the given commands or act on the focused widget, and offers
 * them in a bar or as shortcuts of a window. The constructor fills the menus while they have no
 * parent; bar() later moves them into a QMenuBar, and attach() adds the actions that have
 * shortcuts to another window. updateStates() runs at the end of construction, when the focus
 * moves, and just before Edit or Window opens.
 */
#include "shell/MainMenu.h"

#include "shell/Menus.h"

#include <QApplication>

namespace tessera {

MainMenu::MainMenu(const Language& language, Commands commands)
    : m_commands(std::move(commands))
    , m_direction(Menus::direction(language))
{
    // Wraps a command so that an empty one makes its item do nothing; calling an empty
    // std::function would throw. The item holds its own copy of the command.
    const auto run = [](const std::function<void()>& command) {
        return [command] {
            if (command)
                command();
        };
    };

    QMenu* application = addMenu(QStringLiteral("Tessera"));
    Menus::add(*application, language(Message::aboutProduct), {}, run(m_commands.about));
    Menus::add(*application, language(Message::checkUpdates), {}, run(m_commands.checkUpdates));
    application->addSeparator();
    Menus::add(*application, language(Message::settingsMenu), {}, run(m_commands.settings), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    application->addSeparator();
    addStandard(*application, language(Message::hideProduct), QKeySequence(Qt::CTRL | Qt::Key_H), run(m_commands.hide));
    addStandard(*application, language(Message::quitProduct), QKeySequence(Qt::CTRL | Qt::Key_Q), run(m_commands.quit));

    QMenu* edit = addMenu(language(Message::edit));
    // The target is looked up when the item is triggered, not here, so one action serves whichever
    // widget has the focus then. Each pair goes into m_edits for updateStates().
    const auto addEdit = [this, edit](const QString& title, const QKeySequence& shortcut, EditCommand command) {
        QAction* action = addStandard(*edit, title, shortcut, [command] {
            EditCommands::perform(EditCommands::target(), command);
        });
        m_edits.append({action, command});
    };
    addEdit(language(Message::undo), QKeySequence(Qt::CTRL | Qt::Key_Z), EditCommand::undo);
    addEdit(language(Message::redo), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), EditCommand::redo);
    edit->addSeparator();
    addEdit(language(Message::cut), QKeySequence(Qt::CTRL | Qt::Key_X), EditCommand::cut);
    addEdit(language(Message::copy), QKeySequence(Qt::CTRL | Qt::Key_C), EditCommand::copy);
    addEdit(language(Message::paste), QKeySequence(Qt::CTRL | Qt::Key_V), EditCommand::paste);
    addEdit(language(Message::selectAll), QKeySequence(Qt::CTRL | Qt::Key_A), EditCommand::selectAll);
    // Focus signals do not report changes within the same widget, so the states are taken again
    // before the menu shows.
    connect(edit, &QMenu::aboutToShow, this, &MainMenu::updateStates);

    QMenu* view = addMenu(language(Message::view));
    Menus::add(*view, language(Message::toggleLauncher), {}, run(m_commands.toggleLauncher));
    Menus::add(*view, language(Message::refreshApps), {}, run(m_commands.refreshApplications), QKeySequence(Qt::CTRL | Qt::Key_R));

    QMenu* window = addMenu(language(Message::window));
    m_close = addStandard(*window, language(Message::close), QKeySequence(Qt::CTRL | Qt::Key_W), [this] {
        if (QWidget* active = QApplication::activeWindow(); active && m_commands.close)
            m_commands.close(*active);
    });
    connect(window, &QMenu::aboutToShow, this, &MainMenu::updateStates);

    // A shortcut of a disabled item does nothing, so the states follow the focus.
    connect(qApp, &QApplication::focusChanged, this, &MainMenu::updateStates);
    // No signal has come yet, so the first states are set by hand.
    updateStates();
}

MainMenu::~MainMenu()
{
    // Once made, the bar is the parent of the menus and deletes them with itself. If a window
    // deleted it earlier, the pointer is null and the delete does nothing.
    if (m_barMade) {
        delete m_bar.data();
        return;
    }
    for (const QPointer<QMenu>& menu : std::as_const(m_menus))
        delete menu.data();
}

QMenuBar* MainMenu::bar() const
{
    // m_barMade stays true after a window has deleted the bar, so a later call returns null
    // instead of building a second bar.
    if (m_barMade)
        return m_bar;
    m_barMade = true;
    m_bar = new QMenuBar;
    m_bar->setLayoutDirection(m_direction);
    for (const QPointer<QMenu>& menu : m_menus) {
        if (!menu)
            continue;
        // The one-argument setParent() would clear the popup window type, so the flags are passed
        // along. The parent is set here because QMenuBar::addMenu() does not take ownership.
        menu->setParent(m_bar, menu->windowFlags());
        m_bar->addMenu(menu);
    }
    return m_bar;
}

QMenu* MainMenu::addMenu(const QString& title)
{
    auto* menu = new QMenu(Menus::itemText(title));
    menu->setLayoutDirection(m_direction);
    m_menus.append(menu);
    return menu;
}

QAction* MainMenu::addStandard(QMenu& menu, const QString& title, const QKeySequence& shortcut, std::function<void()> run)
{
    // The standard commands, which act on the focus or the application rather than on the launcher.
    auto* action = new QAction(Menus::itemText(title), &menu);
    action->setShortcut(shortcut);
    // `run` is called unchecked, so callers must pass a callable that is not empty.
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    menu.addAction(action);
    return action;
}

void MainMenu::attach(QWidget& window) const
{
    // The actions are shared, not copied: the window gets the menus' own actions, so enabling or
    // disabling one here also governs its shortcut there.
    for (const QPointer<QMenu>& menu : m_menus)
        if (menu)
            for (QAction* action : menu->actions())
                if (!action->shortcut().isEmpty())
                    window.addAction(action);
}

void MainMenu::updateStates()
{
    const QWidget* target = EditCommands::target();
    for (const Edit& edit : m_edits)
        edit.action->setEnabled(EditCommands::canPerform(target, edit.command));
    if (m_close)
        m_close->setEnabled(QApplication::activeWindow() != nullptr);
}

}
