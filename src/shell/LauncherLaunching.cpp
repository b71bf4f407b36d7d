// The launcher's actions that leave the launcher view: starting an application, showing it in
// the file manager, the settings window, and the dialogs of removing, renaming and moving an
// application to the Trash.
#include "Launcher.h"

#include "library/AppCatalog.h"
#include "library/DesktopCatalog.h"
#include "model/ArrangementState.h"
#include "platform/AppState.h"
#include "platform/LoginItem.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsView.h"
#include "shell/LauncherPanel.h"
#include "shell/TriggerStatusAdapter.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QWindow>

namespace tessera {
namespace {

constexpr int kFirst = Alert::kFirstButton;

// What the settings window asks of the launcher.
class LauncherSettingsHost final : public SettingsHost {
public:
    LauncherSettingsHost(Launcher& launcher, std::function<void(const QString&)> reveal)
        : m_launcher(launcher)
        , m_reveal(std::move(reveal))
    {
    }

    void presentLauncher() override { m_launcher.present(Launcher::Presentation::standard); }
    void showSettings() override { m_launcher.showSettings(); }
    UpdateController& updater() override { return m_launcher.updater(); }
    IconVault& icons() override { return m_launcher.stage().icons(); }
    void reveal(const QString& path) override { m_reveal(path); }

private:
    Launcher& m_launcher;
    std::function<void(const QString&)> m_reveal;
};

// The settings view with what it refers to for its whole life: the launcher's side of it, the
// triggers as it sees them, and the login item.
class SettingsContent final : public QWidget {
public:
    SettingsContent(Launcher& launcher, std::function<void(const QString&)> reveal, Clock& clock)
        : m_host(launcher, std::move(reveal))
        , m_triggers(launcher.triggers())
        , m_loginItem(LoginItem::standard())
    {
        m_view = std::make_unique<SettingsView>(launcher.library(), m_triggers, launcher.navigation(), m_host,
                                                m_loginItem, clock, this);
        setFixedSize(m_view->size());
    }

    ~SettingsContent() override
    {
        // The view goes before what it refers to.
        m_view.reset();
    }

private:
    LauncherSettingsHost m_host;
    TriggerStatusAdapter m_triggers;
    LoginItem m_loginItem;
    std::unique_ptr<SettingsView> m_view;
};

}

Workspace& Launcher::workspace()
{
    if (!m_services.workspace)
        m_services.workspace = Workspace::create();
    return *m_services.workspace;
}

bool Launcher::holdsApplication(const AppCopy& copy, const QString& id) const
{
    const AppCatalog::Places& places = m_services.library.places;
    // A desktop entry whose program has gone is still the application: its start fails and
    // says why.
    if (copy.isDesktopEntry())
        return DesktopCatalog::launchable(copy.url.toLocalFile(), places.desktopEntries) == id;
    const std::optional<AppCatalog::Candidate> candidate
        = AppCatalog::metadata(copy.url, AppCatalog::Reading::explicitly, Language::english, places);
    return candidate && candidate->id == id;
}

void Launcher::launch(const AppEntry& entry, const std::optional<AppCopy>& copy)
{
    if (!copy && entry.copies.isEmpty())
        return;
    const AppCopy chosen = copy ? *copy : entry.copies.first();
    const Language language = m_library->file().settings.language;
    if (!holdsApplication(chosen, entry.id)) {
        // Another application, or none, is at the catalogued place: never start it.
        m_library->refresh(Library::Refresh::manual);
        stage().notice(language(Message::appMoved));
        return;
    }
    dismiss(Dismissal::animated);
    const std::optional<QString> failure = workspace().openApplication(chosen.url.toLocalFile(), m_inputTime.latest());
    // The answer is taken on a later turn of the event loop, as the desktop's answer would come.
    const QPointer<Launcher> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, entry, copy, failure] {
            if (self)
                self->opened(entry, copy, failure);
        },
        Qt::QueuedConnection);
}

void Launcher::opened(const AppEntry& entry, const std::optional<AppCopy>& copy, const std::optional<QString>& failure)
{
    if (!failure) {
        m_library->track(entry.id);
        return;
    }
    const Language language = m_library->file().settings.language;
    present(Presentation::standard);
    const QString name = copy ? copy->fileName() : ArrangementState::label(entry, language);
    stage().notice(language(Message::cannotOpen, name, *failure));
}

void Launcher::showInFinder(const AppEntry& entry)
{
    dismiss(Dismissal::animated);
    if (!entry.copies.isEmpty())
        workspace().reveal(entry.copies.first().url.toLocalFile());
}

void Launcher::showSettings()
{
    // With the flag up, the dismissal's finish does not hide the application.
    Stage& stage = this->stage();
    stage.setDialog(true);
    dismiss(Dismissal::immediate);
    stage.setDialog(false);
    m_application.unhide();
    m_application.activate();

    if (!m_settings) {
        auto content = std::make_unique<SettingsContent>(
            *this, [this](const QString& path) { workspace().reveal(path); }, m_clock);
        std::shared_ptr<QSettings> frames = m_services.updates.settings;
        if (!frames)
            frames = std::make_shared<QSettings>();
        m_settings = std::make_unique<SettingsWindow>(std::move(content),
                                                      m_library->file().settings.language(Message::settings), frames);
        m_settingsWindow = m_settings.get();
        // Linux has no bar of the application: this window shows the main menu.
        if (m_mainMenu)
            m_settings->setMenuBar(m_mainMenu->bar());
    }
    m_settings->bringForward();
    if (QWindow* window = m_settings->windowHandle())
        m_application.activateWindow(*window, m_inputTime.latest());
}

Alert::Content Launcher::applicationAlert(const AppEntry& entry)
{
    Alert::Content content;
    // The view's icon when it has it at hand; else the alert shows ours.
    auto icon = std::make_shared<QImage>();
    stage().icons().icon(entry, IconVault::Visibility::onScreen, [icon](const QImage& image) { *icon = image; });
    content.icon = *icon;
    return content;
}

void Launcher::confirmRemoval(const Tile& tile)
{
    const Language language = m_library->file().settings.language;
    if (tile.isFolder()) {
        m_library->update([&](ArrangementState& layout) { layout.grid.dissolve(tile.id, layout.size.capacity()); });
        stage().notice(language(Message::folderDissolved));
        return;
    }
    const auto found = m_library->catalog().constFind(tile.id);
    if (found == m_library->catalog().constEnd())
        return;
    const AppEntry entry = *found;
    Alert::Content content = applicationAlert(entry);
    content.message = language(Message::removeTitle, m_library->title(tile));
    content.informative = language(Message::hideHelp);
    content.buttons = {{language(Message::hideIcon), Alert::Role::normal}, {language(Message::cancel), Alert::Role::cancel}};
    if (entry.removable())
        content.buttons.append({language(Message::moveToTrashMenu), Alert::Role::normal});
    const int response = modal(std::move(content)).response;
    if (response == kFirst + 2)
        trash(entry.id);
    else if (response == kFirst)
        m_library->hide(entry.id);
}

void Launcher::editAlias(const Tile& tile)
{
    // Folders are renamed in the view, by their title.
    const auto found = m_library->catalog().constFind(tile.id);
    if (tile.isFolder() || found == m_library->catalog().constEnd())
        return;
    const AppEntry entry = *found;
    const Language language = m_library->file().settings.language;
    const QString name = ArrangementState::label(entry, language);
    const QString current = m_library->title(tile);
    Alert::Content content = applicationAlert(entry);
    content.message = language(Message::changeName);
    content.informative = language(Message::changeNameHelp, name);
    content.field = Alert::Field{current, name};
    content.buttons = {{language(Message::done), Alert::Role::normal}, {language(Message::cancel), Alert::Role::cancel}};
    const DialogRunner::Answer answer = modal(std::move(content));
    // Compared as typed: trailing spaces added to a name are a change, which the library trims.
    if (answer.response != kFirst || answer.text == current)
        return;
    m_library->rename(tile, answer.text);
}

void Launcher::trash(const QString& id)
{
    const auto found = m_library->catalog().constFind(id);
    if (found == m_library->catalog().constEnd() || !found->removable())
        return;
    const AppEntry entry = *found;
    const Language language = m_library->file().settings.language;
    const QString name = ArrangementState::label(entry, language);
    const AppCopy copy = entry.copies.first();
    const QString path = copy.url.toLocalFile();
    Alert::Content content = applicationAlert(entry);
    content.message = language(Message::trashTitle, name);
    content.informative = language(Message::trashHelp) + QStringLiteral("\n\n") + path;
    content.buttons = {{language(Message::cancel), Alert::Role::cancel},
                       {language(Message::moveToTrash), Alert::Role::destructive}};
    if (modal(std::move(content)).response != kFirst + 1)
        return;

    // The dialog may have been up for long: what is moved must still be what the user saw.
    const auto again = m_library->catalog().constFind(id);
    const bool unchanged = again != m_library->catalog().constEnd() && *again == entry && again->removable();
    const std::optional<AppCatalog::Candidate> candidate
        = unchanged ? AppCatalog::metadata(copy.url, AppCatalog::Reading::explicitly, Language::english,
                                           m_services.library.places)
                    : std::nullopt;
    // A bundle reached through a link would move the link's target, or only the link.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const bool direct = !canonical.isEmpty() && QDir::cleanPath(path) == QDir::cleanPath(canonical);
    if (!candidate || candidate->id != id || !direct) {
        stage().notice(language(Message::locationChanged));
        return;
    }
    if (workspace().isRunning(path)) {
        stage().notice(language(Message::quitFirst, name));
        return;
    }
    if (const std::optional<QString> failure = workspace().moveToTrash(path)) {
        stage().notice(*failure);
        return;
    }
    m_library->refresh(Library::Refresh::manual);
}

DialogRunner::Answer Launcher::modal(Alert::Content content)
{
    Stage& stage = this->stage();
    stage.setDialog(true);
    m_application.activate();
    content.direction = m_library->file().settings.language.isRTL() ? Qt::RightToLeft : Qt::LeftToRight;
    DialogRunner& runner = m_services.dialogs ? *m_services.dialogs : DialogRunner::modal();
    const DialogRunner::Answer answer = runner.run(content, panelVisible() ? &panel() : nullptr);
    stage.setDialog(false);
    if (panelVisible()) {
        LauncherPanel& panel = this->panel();
        panel.orderFront(LauncherPanel::Activation::allowed);
        if (QWindow* window = panel.windowHandle())
            m_application.activateWindow(*window, m_inputTime.latest());
        if (!stage.folderID())
            focusSearch();
    }
    return answer;
}

}
