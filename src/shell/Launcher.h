#pragma once

#include "library/Library.h"
#include "platform/InputTime.h"
#include "platform/Instance.h"
#include "platform/LaunchContext.h"
#include "platform/SystemEvents.h"
#include "platform/Workspace.h"
#include "shell/DialogRunner.h"
#include "shell/DockMenu.h"
#include "shell/FrameReport.h"
#include "shell/MainMenu.h"
#include "shell/SettingsWindow.h"
#include "shell/StatusItemHost.h"
#include "shell/Triggers.h"
#include "updater/UpdateEnvironment.h"
#include "updater/UpdateHost.h"
#include "view/LauncherActions.h"
#include "view/Stage.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class QScreen;
class QWidget;
class QWindow;

namespace tessera {

class AppState;
class LauncherPanel;
class Pointer;
class Screens;
class SettingsNavigation;
class UpdateController;

// The application controller. It owns the library, the triggers, the settings navigation and the
// self-updater, makes the launcher view and its panel on first use, wires their callbacks at
// launch, decides whether the launcher shows at once, presents and dismisses it, and ends
// everything in order at quit. The view and the updater reach it through the interfaces they
// declare and hold it weakly. One for the life of the process; main thread only.
class Launcher : public QObject, public LauncherActions, public UpdateHost {
    Q_OBJECT

public:
    using Dismissal = LauncherActions::Dismissal;

    // What the launcher takes from the running program. Tests give their own, so that nothing
    // reaches the real home, display or desktop.
    struct Services {
        Library::Setup library;
        // The X server's when empty.
        std::unique_ptr<HotKeys> hotKeys;
        // The clock of everything timed: it replaces the clocks of the setups here.
        Clock* clock = &Clock::system();
        Screens* screens = nullptr;       // the application's when empty
        AppState* application = nullptr; // the application's when empty
        const Pointer* pointer = nullptr; // the X server's when empty (the hot corner)
        // The touchpads' when empty (the pinch).
        std::unique_ptr<Multitouch> multitouch;
        Triggers::SymbolicHotKeyProvider symbolicHotKeys;
        LaunchContext launch;
        Stage::Setup stage;
        // The desktop's opening and revealing of files; the updater's environment may refer to it,
        // so the launcher keeps it for its whole life.
        std::unique_ptr<Workspace> workspace;
        UpdateEnvironment updates;
        FrameReport frames;
        // The dialogs above the launcher: real alerts when empty.
        DialogRunner* dialogs = nullptr;
        // Where wake, sleep, locks, mounts and theme changes come from; the user's buses when empty.
        std::optional<SystemEvents::Sources> events;
        // The desktop's status area: the system tray when empty.
        std::unique_ptr<StatusItemHost> statusItems;

        // The running program's, for the library in `storage` and this start.
        static Services running(const QString& storage, LaunchContext launch);
    };

    // How a presentation goes on once the panel is up: with its fade, zoom and focus, or driven
    // by the pinch from zero opacity without taking the focus.
    enum class Presentation { standard, interactive };

    // Where the launcher goes: a screen and its frame.
    struct Placement {
        QScreen* screen = nullptr;
        QRect frame;
    };

    static constexpr double kPresentFade = 0.17;
    static constexpr double kPresentZoom = 0.25;
    static constexpr double kPresentZoomFrom = 1.095;
    static constexpr double kDismissZoom = 0.16;
    static constexpr double kDismissZoomTo = 1.06;
    static constexpr double kDismissFade = 0.15;
    // The dismissal's finish step, after its animations.
    static constexpr double kFinishDelay = 0.155;
    static const QString& zoomKey();

    // Creates the triggers, the navigation, the updater and then the library, which reads its
    // file at once; on a library never initialised, "--chinese" makes the language Chinese.
    explicit Launcher(Services services, QObject* parent = nullptr);
    ~Launcher() override;

    Library& library() override { return *m_library; }
    Triggers& triggers() { return *m_triggers; }
    SettingsNavigation& navigation() { return *m_navigation; }
    UpdateController& updater() { return *m_updater; }
    // The launcher view and its panel, each made on first use (the panel makes the view first).
    Stage& stage();
    LauncherPanel& panel();

    // The application's start: the first scan and the menus, then the wiring, the triggers, the
    // decision whether to show at once, the status item and the updater.
    void willFinishLaunching();
    void didFinishLaunching();
    // Runs `work` once the first frame of the start's own show is on screen, or at once when this
    // start shows nothing: for what the first sight of the launcher need not wait for. Call it
    // after `didFinishLaunching`.
    void afterFirstFrame(std::function<void()> work);
    // The application became active: a hot key that could not be registered is tried again.
    void didBecomeActive();
    // The quit, in order: the triggers, the library's pending save, the updater.
    void willTerminate();

    void present(Presentation presentation);
    void dismiss(Dismissal dismissal) override;
    // Hides the launcher when it is up, else shows it; nothing while a dialog or modal window is up.
    void toggle();
    // Places a visible launcher anew on the screen the preferences choose, keeping its search and page.
    void reposition();
    // The screen the launcher goes on by the "screen" preference; nothing without screens.
    std::optional<Placement> display() const;

    // The screen by the "screen" preference, as an index into `frames` (primary first): 1 the
    // primary, 2 the main screen, any other value the one under the pointer, else the main
    // screen; each falling back to the primary. Nothing only without screens.
    [[nodiscard]] static std::optional<qsizetype> chooseScreen(qint64 preference, const QList<QRect>& frames,
                                                               std::optional<QPoint> pointer,
                                                               std::optional<qsizetype> mainScreen);

    // From a presentation until the next dismissal.
    bool visible() const override { return m_visible; }
    bool panelVisible() const override;
    bool editingLayout() const override;
    // No change has come from the library yet.
    bool startup() const { return m_startup; }
    bool showingInitially() const { return m_showingInitially; }
    bool wantVisible() const { return m_wantVisible; }
    const std::optional<bool>& gestureInward() const { return m_gestureInward; }
    qint64 transition() const { return m_transition; }
    // The clock's time at the last presentation.
    double activationTime() const { return m_activationTime; }

    // Starting Tessera again, files handed to it, the desktop's events and the pinch
    // (LauncherEvents.cpp).
    static constexpr double kReopenGuard = 0.35;
    static constexpr double kResignCheckDelay = 0.1;
    static constexpr double kPinchStart = 0.02;
    static constexpr double kPinchZoom = 0.13;
    static constexpr double kPinchSettle = 0.13;
    // Toggles the launcher, except before the first scan (the launcher shows once it is ready),
    // right after the first show and while a dialog or modal window is up.
    void reopen();
    // The files become sources, and a hidden launcher shows.
    void open(const QList<QUrl>& urls);
    // A later start's request, with its start-up id for the window manager's activation.
    void requested(const Instance::Request& request);
    void didWake();
    // The screens slept, or the user's session was locked or left: the launcher goes at once.
    void resignSession();
    void volumeChanged();
    void themeChanged();
    // The pinch hand-off: the panel's opacity and zoom follow the fingers.
    void gestured(const PinchEvent& event);

    // LauncherActions
    QObject* hostObject() override { return this; }
    void launch(const AppEntry& entry, const std::optional<AppCopy>& copy) override;
    void showInFinder(const AppEntry& entry) override;
    void showSettings() override;
    void confirmRemoval(const Tile& tile) override;
    void editAlias(const Tile& tile) override;
    std::unique_ptr<QMenu> menu(const std::optional<Tile>& tile, Stage& stage) override;

    // Launching and dialogs (LauncherLaunching.cpp). Asks, then moves the application to the
    // Trash; for the removal dialog and the tile menu.
    void trash(const QString& id);
    // The settings window once it was first shown; nothing before.
    SettingsWindow* settingsWindow() const { return m_settings.get(); }
    // Menus and the status item (LauncherMenus.cpp). The status item's menu, built anew on each
    // request: the launcher, the applications, the settings, about and the update check.
    std::unique_ptr<QMenu> dockMenu();
    // A left click on the status item: the launcher hides or shows, not while a dialog is up.
    void statusAction();
    // The main menu as last built; nothing before the start.
    MainMenu* mainMenu() const { return m_mainMenu.get(); }
    // There while the "menuBar" preference is on.
    bool hasStatusItem() const { return m_status != nullptr; }

    // UpdateHost
    void setDialog(bool raised) override;
    void dismiss(UpdateHost::Dismissal dismissal) override;
    bool hidden() const override;
    void unhideWithoutActivating() override;
    void activate() override;

protected:
    // The main menu, built anew in the interface language.
    virtual void installMainMenu();
    // The status item, there while the "menuBar" preference is on.
    virtual void refreshStatus();

private:
    void libraryChanged();
    void libraryNotice(const QString& text);
    void preferencesChanged(const Preferences& previous);
    void finishDismissal(qint64 token);
    void focusSearch();
    // LauncherEvents.cpp
    void subscribe();
    std::optional<quint32> userTime() const;
    void focusChanged(QWindow* focus);
    void resignCheck();
    void followPinch(double alpha);
    void settlePinch();

    // Menus and the status item (LauncherMenus.cpp).
    DockMenu::Commands dockCommands();
    void fillStatusMenu();

    // Launching and dialogs (LauncherLaunching.cpp).
    Workspace& workspace();
    // The copy still holds the application `id`, read again from its files.
    bool holdsApplication(const AppCopy& copy, const QString& id) const;
    void opened(const AppEntry& entry, const std::optional<AppCopy>& copy, const std::optional<QString>& failure);
    // The alert of one application, with its icon.
    Alert::Content applicationAlert(const AppEntry& entry);
    // Runs the alert above the launcher with the view's dialog flag up, and gives the launcher
    // the keyboard back afterwards.
    DialogRunner::Answer modal(Alert::Content content);

    Services m_services;
    Clock& m_clock;
    Screens& m_screens;
    AppState& m_application;

    std::unique_ptr<Triggers> m_triggers;
    std::unique_ptr<SettingsNavigation> m_navigation;
    std::unique_ptr<UpdateController> m_updater;
    std::unique_ptr<Library> m_library;
    // The view before the panel that hosts it: the panel goes first and hands the view back.
    std::unique_ptr<Stage> m_stage;
    std::unique_ptr<LauncherPanel> m_panel;
    QPointer<QWidget> m_settingsWindow;
    // Launching and dialogs: the window is made on first use; `m_settingsWindow` points to it.
    std::unique_ptr<SettingsWindow> m_settings;
    InputTime m_inputTime;

    bool m_visible = false;
    bool m_startup = true;
    bool m_showingInitially = true;
    std::optional<bool> m_gestureInward;
    qint64 m_transition = 0;
    double m_activationTime = 0;
    bool m_wantVisible = false;
    Clock::Timer m_finish;
    // LauncherEvents.cpp
    std::unique_ptr<SystemEvents> m_events;
    bool m_panelKey = false;
    Clock::Timer m_resignCheck;
    // The X server time of the start whose request is being handled.
    std::optional<quint32> m_requestTime;

    // Menus and the status item: the menu outlives the item that shows it.
    std::unique_ptr<MainMenu> m_mainMenu;
    std::unique_ptr<QMenu> m_statusMenu;
    std::unique_ptr<StatusItem> m_status;
};

}
