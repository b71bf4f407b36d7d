// The launcher's menus: the main menu, the context menu of the launcher view, and the status item
// with its menu.
#include "shell/Launcher.h"

#include "platform/AppState.h"
#include "platform/Bundle.h"
#include "platform/Symbols.h"
#include "settings/SettingsNavigation.h"
#include "shell/LauncherPanel.h"
#include "shell/Menus.h"
#include "shell/SystemTray.h"
#include "shell/TileMenu.h"
#include "updater/UpdateController.h"

#include <QCoreApplication>

namespace tessera {
namespace {

// The items that every menu of the launcher's own shares; each holds the launcher weakly.
struct Shared {
    std::function<void()> settings;
    std::function<void()> about;
    std::function<void()> checkUpdates;
};

Shared shared(const QPointer<Launcher>& self)
{
    Shared commands;
    commands.settings = [self] {
        if (self)
            self->showSettings();
    };
    // The settings window opens on the About tab, which is selected only when it is not already.
    commands.about = [self] {
        if (!self)
            return;
        self->navigation().setSelected(PreferenceTab::about);
        self->showSettings();
    };
    commands.checkUpdates = [self] {
        if (!self)
            return;
        self->updater().check();
        // The update window answers the main menu's shortcuts too.
        if (QWidget* window = self->updater().window(); window && self->mainMenu())
            self->mainMenu()->attach(*window);
    };
    return commands;
}

}

void Launcher::installMainMenu()
{
    const QPointer<Launcher> self(this);
    Shared both = shared(self);
    MainMenu::Commands commands;
    commands.about = std::move(both.about);
    commands.checkUpdates = std::move(both.checkUpdates);
    commands.settings = std::move(both.settings);
    commands.hide = [self] {
        if (self)
            self->m_application.hide();
    };
    // The ordered quit: the application's end runs the launcher's quit steps.
    commands.quit = [] { QCoreApplication::quit(); };
    commands.toggleLauncher = [self] {
        if (self)
            self->toggle();
    };
    commands.refreshApplications = [self] {
        if (self)
            self->library().refresh(Library::Refresh::manual);
    };
    commands.close = [self](QWidget& window) {
        // The launcher's window steps back instead, as its Escape does.
        if (self && self->m_panel && &window == self->m_panel.get())
            self->stage().escapeStep();
        else
            window.close();
    };
    m_mainMenu = std::make_unique<MainMenu>(m_library->file().settings.language, std::move(commands));
    // The settings window shows the bar; the other windows answer its shortcuts.
    if (m_settings)
        m_settings->setMenuBar(m_mainMenu->bar());
    if (m_panel)
        m_mainMenu->attach(*m_panel);
    if (QWidget* window = m_updater->window())
        m_mainMenu->attach(*window);
}

std::unique_ptr<QMenu> Launcher::menu(const std::optional<Tile>& tile, Stage& stage)
{
    return TileMenu(*this, stage).build(tile);
}

DockMenu::Commands Launcher::dockCommands()
{
    const QPointer<Launcher> self(this);
    DockMenu::Commands commands;
    commands.present = [self] {
        if (self)
            self->present(Presentation::standard);
    };
    commands.launch = [self](const AppEntry& entry) {
        if (self)
            self->launch(entry, std::nullopt);
    };
    Shared both = shared(self);
    commands.settings = std::move(both.settings);
    commands.about = std::move(both.about);
    commands.checkUpdates = std::move(both.checkUpdates);
    // With the status item on, its menu is where the launcher quits.
    if (m_library->file().settings.menuBar)
        commands.quit = [] { QCoreApplication::quit(); };
    return commands;
}

std::unique_ptr<QMenu> Launcher::dockMenu()
{
    std::unique_ptr<QMenu> menu = Menus::create(m_library->file().settings.language);
    DockMenu::fill(*menu, *m_library, stage().icons(), dockCommands());
    return menu;
}

void Launcher::fillStatusMenu()
{
    if (m_statusMenu)
        DockMenu::fill(*m_statusMenu, *m_library, stage().icons(), dockCommands());
}

void Launcher::refreshStatus()
{
    const bool wanted = m_library->file().settings.menuBar;
    if (!wanted) {
        m_status.reset();
        m_statusMenu.reset();
        return;
    }
    if (m_status)
        return;
    if (!m_services.statusItems)
        m_services.statusItems = std::make_unique<SystemTray>();
    m_statusMenu = std::make_unique<QMenu>();
    // Built again each time it opens, so that it shows the layout, the history and the language
    // of that moment; built once now for trays that do not say when they open it.
    connect(m_statusMenu.get(), &QMenu::aboutToShow, this, &Launcher::fillStatusMenu);
    fillStatusMenu();

    StatusItemHost::Item item;
    if (const std::optional<QString> picture = Bundle::main().resourcePath(u"Pictures/StatusItem.svg"))
        item.icon = QIcon(*picture);
    if (item.icon.isNull())
        item.icon = Symbols::icon(u"square.grid.3x3", Menus::kSymbolSize, Menus::kItemWeight);
    item.toolTip = QStringLiteral("Tessera");
    item.menu = m_statusMenu.get();
    const QPointer<Launcher> self(this);
    item.clicked = [self] {
        if (self)
            self->statusAction();
    };
    m_status = m_services.statusItems->add(std::move(item));
}

void Launcher::statusAction()
{
    // The right click's menu is the tray's to open; a left click is the toggle's rule.
    toggle();
}

}
