/*
 * Runs the launcher from start to quit: it builds its services, wires their callbacks, and shows,
 * moves and hides the panel. willFinishLaunching() starts the first scan and didFinishLaunching()
 * connects the callbacks; the first library change then ends the startup state and may present.
 * present() and dismiss() share m_visible and the counter m_transition, which rises with each
 * change between shown and hidden, so that a delayed finishDismissal() can tell it has been
 * overtaken. Stage and panel are made on first use, the panel on top of the stage.
 */
#include "Launcher.h"

#include "model/Language.h"
#include "platform/AppState.h"
#include "platform/MultitouchEvdev.h"
#include "platform/Pointer.h"
#include "platform/Screens.h"
#include "platform/SymbolicHotKeys.h"
#include "platform/X11HotKeys.h"
#include "settings/ProductInfo.h"
#include "settings/SettingsNavigation.h"
#include "shell/LauncherPanel.h"
#include "updater/UpdateController.h"
#include "updater/UpdateVersion.h"
#include "view/Motion.h"
#include "view/QueryBar.h"

#include <QCoreApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace tessera {

Launcher::Services Launcher::Services::running(const QString& storage, LaunchContext launch)
{
    Services services;
    services.library.storage = storage;
    services.launch = std::move(launch);
    services.workspace = Workspace::create();
    // The environment is built from the workspace object, so the workspace comes first. Moving
    // Services later moves only the owning pointer; the object keeps its address.
    services.updates = UpdateEnvironment::running(UpdateVersion::parse(ProductInfo::main().version), *services.workspace);
    return services;
}

// The zooms of present() and dismiss() both go under this one key.
const QString& Launcher::zoomKey()
{
    static const QString key = QStringLiteral("zoom");
    return key;
}

Launcher::Launcher(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_clock(m_services.clock ? *m_services.clock : Clock::system())
    , m_screens(m_services.screens ? *m_services.screens : Screens::system())
    , m_application(m_services.application ? *m_services.application : AppState::system())
{
    // Ownership passes on to the triggers, so the field in m_services is empty from here on.
    std::unique_ptr<HotKeys> hotKeys = std::move(m_services.hotKeys);
    if (!hotKeys)
        hotKeys = std::make_unique<X11HotKeys>();
    std::unique_ptr<Multitouch> multitouch = std::move(m_services.multitouch);
    if (!multitouch)
        multitouch = std::make_unique<MultitouchEvdev>();
    Triggers::SymbolicHotKeyProvider symbolicHotKeys = m_services.symbolicHotKeys;
    if (!symbolicHotKeys)
        symbolicHotKeys = &SymbolicHotKeys::copy;
    const Pointer& pointer = m_services.pointer ? *m_services.pointer : Pointer::system();
    m_triggers = std::make_unique<Triggers>(std::move(hotKeys), m_clock, std::move(symbolicHotKeys), pointer, m_screens,
                                            std::move(multitouch));
    m_navigation = std::make_unique<SettingsNavigation>();
    // The clocks are set before the updater and the library are built from these setups; the
    // stage's setup waits in m_services until stage() first runs.
    m_services.updates.clock = &m_clock;
    m_updater = std::make_unique<UpdateController>(m_services.updates);
    m_services.library.clock = &m_clock;
    m_services.stage.clock = &m_clock;
    m_library = std::make_unique<Library>(m_services.library);

    // The first run's language; once the library is initialised the argument changes nothing.
    if (!m_library->file().initialized && m_services.launch.chinese)
        m_library->configure([](Preferences& preferences) { preferences.language = Language::chinese; });

    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &Launcher::willTerminate);
}

Launcher::~Launcher()
{
    // Nothing calls back into a controller that is going.
    m_library->setOnChange({});
    m_library->setOnNotice({});
    m_library->setOnPreference({});
    m_triggers->setToggle({});
    m_triggers->setGesture({});
    m_updater->setHost(nullptr);
    // Nor do the desktop's events and the focus.
    m_events.reset();
    if (QCoreApplication* application = QCoreApplication::instance())
        disconnect(application, nullptr, this, nullptr);
    if (m_stage)
        m_stage->setHost(nullptr);
    m_panel.reset();
}

Stage& Launcher::stage()
{
    if (!m_stage)
        m_stage = std::make_unique<Stage>(*m_library, m_services.stage);
    return *m_stage;
}

LauncherPanel& Launcher::panel()
{
    if (!m_panel) {
        m_panel = std::make_unique<LauncherPanel>(stage(), m_services.frames);
        // The main menu's shortcuts work here too, after the view's own keys.
        if (m_mainMenu)
            m_mainMenu->attach(*m_panel);
    }
    return *m_panel;
}

void Launcher::willFinishLaunching()
{
    // The first scan reads the applications while the menus and the view are built. Its result
    // comes back through the event loop, so it is applied only after every step of the start,
    // as if started last.
    m_library->refresh(Library::Refresh::automatic);
    installMainMenu();
}

void Launcher::didFinishLaunching()
{
    // The callbacks below hold this guarded pointer, which turns null when the launcher is
    // destroyed, so a late call does nothing.
    const QPointer<Launcher> self(this);
    stage().setHost(this);
    m_updater->setHost(this);
    panel();
    subscribe();

    m_library->setOnChange([self] {
        if (self)
            self->libraryChanged();
    });
    m_library->setOnNotice([self](const QString& text) {
        if (self)
            self->libraryNotice(text);
    });
    m_library->setOnPreference([self](const Preferences& previous) {
        if (self)
            self->preferencesChanged(previous);
    });
    m_triggers->setToggle([self] {
        if (self)
            self->toggle();
    });
    m_triggers->setGesture([self](const PinchEvent& event) {
        if (self)
            self->gestured(event);
    });
    m_application.onActivated(*this, [self] {
        if (self)
            self->didBecomeActive();
    });

    // The callbacks are in place before this, so a trigger that fires at once finds its handler.
    // shortcutIssue() is read only afterwards.
    m_triggers->install(m_library->file().settings);

    // A fresh library whose standard shortcut is taken gets the other one, once.
    const bool standardTaken = m_triggers->shortcutIssue() && m_library->file().settings.shortcut == Shortcut::standard();
    if (standardTaken && !m_library->file().initialized)
        m_library->configure([](Preferences& preferences) { preferences.shortcut = Shortcut::fallback(); });

    // The first show waits for the library's first change.
    const bool show = !m_services.launch.loginItem && !m_services.launch.background;
    // One decision sets both flags: libraryChanged() reads m_wantVisible to present, and
    // afterFirstFrame() reads m_showingInitially to choose between waiting and running at once.
    m_wantVisible = show;
    m_showingInitially = show;

    refreshStatus();
    m_updater->start();
}

void Launcher::afterFirstFrame(std::function<void()> work)
{
    // The flag is true from construction and settled in didFinishLaunching(), so an earlier call
    // would wait for a frame even in a start that shows nothing. The first dismissal clears it,
    // and from then on work runs at once.
    if (m_showingInitially)
        panel().afterNextFrame(std::move(work));
    else
        work();
}

void Launcher::didBecomeActive()
{
    m_triggers->retry();
}

void Launcher::willTerminate()
{
    m_triggers->stop();
    m_library->flush();
    m_updater->finish();
}

void Launcher::libraryChanged()
{
    // The first change only ends the startup state and presents if wanted; present() fills the
    // stage, so no reload is needed. Later changes reload a visible stage, while a hidden one is
    // left until its next presentation.
    if (m_startup) {
        m_startup = false;
        if (m_wantVisible)
            present(Presentation::standard);
    } else if (m_visible) {
        stage().reload();
    }
    refreshStatus();
}

void Launcher::libraryNotice(const QString& text)
{
    // A notice while the launcher is hidden is not kept for later.
    if (m_visible)
        stage().notice(text);
}

void Launcher::preferencesChanged(const Preferences& previous)
{
    const Preferences& current = m_library->file().settings;
    // This runs on every preference change, not only when the shortcut differs.
    m_triggers->install(current);
    // The stored value: "system" and the language it resolves to are different choices.
    if (current.language == previous.language) {
        // A language change refreshes the status item in the other branch anyway, so menuBar needs
        // comparing only here.
        if (current.menuBar != previous.menuBar)
            refreshStatus();
    } else {
        installMainMenu();
        if (m_settingsWindow)
            m_settingsWindow->setWindowTitle(current.language(Message::settings));
        m_updater->updateTitle();
        refreshStatus();
    }
    // Not limited to a changed screen preference: reposition() also reloads the stage.
    if (m_visible)
        reposition();
}

std::optional<qsizetype> Launcher::chooseScreen(qint64 preference, const QList<QRect>& frames,
                                                std::optional<QPoint> pointer, std::optional<qsizetype> mainScreen)
{
    if (frames.isEmpty())
        return std::nullopt;
    // A missing main screen and an index outside the list both count as unknown, and the choice
    // falls back to 0.
    const bool mainKnown = mainScreen && *mainScreen >= 0 && *mainScreen < frames.size();
    if (preference == 1)
        return 0;
    if (preference == 2)
        return mainKnown ? *mainScreen : 0;
    // With frames 1920x1080 at (0,0) and 1280x1024 at (1920,0), a pointer at (2000,500) gives 1.
    // At (2000,1050) it lies below the second frame, so the main screen decides. Where frames
    // overlap, the lowest index wins.
    if (pointer) {
        for (qsizetype i = 0; i < frames.size(); ++i) {
            if (frames.at(i).contains(*pointer))
                return i;
        }
    }
    return mainKnown ? *mainScreen : 0;
}

std::optional<Launcher::Placement> Launcher::display() const
{
    const QList<QScreen*> screens = m_screens.screens();
    QList<QRect> frames = m_screens.frames();
    // Screens and frames are paired by index. Dropping surplus frames keeps any index from
    // chooseScreen() valid in both lists.
    frames.resize(std::min(frames.size(), screens.size()));
    // One screen is the choice whatever the setting: the window system is asked nothing.
    if (frames.size() == 1)
        return Placement{screens.first(), frames.first()};
    const qint64 preference = m_library->file().settings.screen;
    // Only what the choice looks at is asked of the window system: the main screen is the
    // pointer's fallback.
    std::optional<QPoint> pointer;
    if (preference != 1 && preference != 2)
        pointer = m_screens.pointer();
    // A pointer can lie outside every frame, as in the gap beside a smaller monitor. It then
    // decides nothing, and the main screen must still be asked for.
    const bool pointerDecides
        = pointer && std::any_of(frames.cbegin(), frames.cend(), [&](const QRect& frame) { return frame.contains(*pointer); });
    std::optional<qsizetype> mainScreen;
    if (preference != 1 && !pointerDecides)
        mainScreen = m_screens.mainScreen();
    const std::optional<qsizetype> chosen = chooseScreen(preference, frames, pointer, mainScreen);
    if (!chosen)
        return std::nullopt;
    return Placement{screens.at(*chosen), frames.at(*chosen)};
}

void Launcher::present(Presentation presentation)
{
    // Before the library is ready the request is only remembered. During startup the next library
    // change presents, and does so as standard even if this call was interactive.
    if (!m_library->ready()) {
        m_wantVisible = true;
        m_library->refresh(Library::Refresh::automatic);
        return;
    }
    if (m_visible)
        return;
    // The screen is settled before any state changes, so without one the launcher stays hidden and
    // m_transition keeps its value.
    const std::optional<Placement> placement = display();
    if (!placement)
        return;
    // This voids a finishDismissal() still waiting on its timer. The stage it would have cleared
    // is cleared below instead.
    ++m_transition;
    m_activationTime = m_clock.now();
    m_visible = true;

    Stage& stage = this->stage();
    LauncherPanel& panel = this->panel();
    // A fade-out still running is cut off.
    stage.layer()->removeAllAnimations();
    // The last dismissal has not finished.
    if (stage.live())
        stage.disappear();
    panel.cover(placement->screen, placement->frame);
    // Undoes what dismiss() set, or clicks would still be ignored.
    panel.setIgnoresMouse(false);
    const bool interactive = presentation == Presentation::interactive;
    // A pinch raises the panel's opacity itself, starting from 0. Otherwise the panel is opaque
    // and the fade runs on the stage's layer.
    panel.setAlpha(interactive ? 0 : 1);
    if (m_application.isHidden())
        m_application.unhide();
    // The window manager maps the panel while the stage is filled, so the panel is ordered front
    // first: nothing is drawn before this returns to the event loop.
    panel.orderFront(interactive ? LauncherPanel::Activation::none : LauncherPanel::Activation::allowed);
    panel.prepareSurface();
    stage.show(placement->screen);
    // No drawing happens before control returns to the event loop, so the next frame is the first
    // of this presentation.
    panel.reportNextFrame();

    if (!interactive) {
        Motion::fade(stage.layer(), 0, 1, kPresentFade);
        // The user's action's own time lets the window manager hand the focus over.
        if (QWindow* window = panel.windowHandle())
            m_application.activateWindow(*window, userTime());
        focusSearch();
        if (Motion::isOn()) {
            // The content shrinks from 1.095 times its size to its natural size, and at 0.25 this
            // outlasts the 0.17 of the fade.
            const LayerTransform from = LayerTransform::scaled(kPresentZoomFrom);
            stage.main()->addAnimation(zoomKey(), Animation::basic(LayerProperty::transform, from,
                                                                   LayerTransform::identity(), kPresentZoom, Motion::ease()));
        }
    }
    // The launcher shows what the library already holds; whatever the scan changes arrives through
    // libraryChanged(), which reloads the visible stage.
    if (!m_library->scanning())
        m_library->refresh(Library::Refresh::automatic);
}

void Launcher::focusSearch()
{
    Stage& stage = this->stage();
    QueryBar* search = stage.search();
    // A field that is already being edited is left as it is. The keyboard focus itself goes to the
    // stage, and the caret is updated last, once the focus has been set.
    if (!search->hasFieldEditor())
        search->focusField();
    stage.setFocus(Qt::OtherFocusReason);
    search->updateCaret();
}

void Launcher::dismiss(Dismissal dismissal)
{
    if (!m_visible)
        return;
    m_showingInitially = false;
    // The launcher counts as hidden from here, although the panel stays on screen until
    // finishDismissal(). A toggle() during the fade therefore presents again.
    m_visible = false;
    m_gestureInward.reset();
    panel().setIgnoresMouse(true);
    // The token ties the delayed finish to this dismissal. If it is 8 and a presentation raises
    // m_transition to 9 before the timer fires, the finish sees 9 and returns without hiding the
    // new presentation.
    const qint64 token = ++m_transition;
    if (dismissal == Dismissal::immediate || !Motion::isOn()) {
        finishDismissal(token);
        return;
    }
    Stage& stage = this->stage();
    const LayerTransform to = LayerTransform::scaled(kDismissZoomTo);
    stage.main()->addAnimation(
        zoomKey(), Animation::basic(LayerProperty::transform, LayerTransform::identity(), to, kDismissZoom, Motion::ease()));
    Motion::fade(stage.layer(), 1, 0, kDismissFade);
    const QPointer<Launcher> self(this);
    // The delay of 0.155 lies just past the fade's 0.15, so the content has already faded out when
    // the panel goes. The zoom, at 0.16, may be cut off unseen.
    m_finish = m_clock.after(
        kFinishDelay,
        [self, token] {
            if (self)
                self->finishDismissal(token);
        },
        Clock::Precision::precise);
}

void Launcher::finishDismissal(qint64 token)
{
    // A newer presentation or dismissal has begun.
    if (m_transition != token)
        return;
    Stage& stage = this->stage();
    // The panel leaves the screen first, so that emptying the stage is not seen.
    panel().orderOut();
    stage.layer()->removeAnimation(Motion::visibilityKey());
    stage.disappear();
    // Pending changes are saved each time the launcher goes, not only at quit.
    m_library->flush();
    // The focus goes back to the window the user had, unless another of our windows is up.
    const bool settingsShown = m_settingsWindow && m_settingsWindow->isVisible();
    // When the application is not active the focus is already elsewhere, and hiding it would gain
    // nothing.
    if (m_application.isActive() && !settingsShown && !m_updater->windowVisible() && !stage.dialog())
        m_application.hide();
}

void Launcher::toggle()
{
    if (stage().dialog() || m_application.hasModalWindow())
        return;
    if (m_visible)
        dismiss(Dismissal::animated);
    else
        present(Presentation::standard);
}

void Launcher::reposition()
{
    if (!m_visible)
        return;
    const std::optional<Placement> placement = display();
    if (!placement)
        return;
    // This is still the same presentation, so m_transition and m_activationTime stay unchanged.
    // The stage gets its new screen before prep() and reload(), which then work with that one.
    panel().cover(placement->screen, placement->frame);
    Stage& stage = this->stage();
    stage.setScreen(placement->screen);
    stage.prep();
    stage.reload();
}

bool Launcher::panelVisible() const
{
    // Unlike visible(), this asks the panel itself, so it stays true while a dismissal fades out.
    // It does not create a panel to answer.
    return m_panel && m_panel->isVisible();
}

bool Launcher::editingLayout() const
{
    if (m_application.hasModalWindow())
        return true;
    // The member is read directly, because stage() would create the view just to answer the
    // question.
    if (!m_stage)
        return false;
    return m_stage->drag() || m_stage->renaming() || m_stage->dialog() || m_stage->hasMenu();
}

void Launcher::setDialog(bool raised)
{
    stage().setDialog(raised);
}

void Launcher::dismiss(UpdateHost::Dismissal dismissal)
{
    // The two interfaces each have their own Dismissal type; whatever is not immediate becomes
    // animated.
    dismiss(dismissal == UpdateHost::Dismissal::immediate ? Dismissal::immediate : Dismissal::animated);
}

bool Launcher::hidden() const
{
    return m_application.isHidden();
}

void Launcher::unhideWithoutActivating()
{
    m_application.unhide();
}

void Launcher::activate()
{
    m_application.activate();
}

}
