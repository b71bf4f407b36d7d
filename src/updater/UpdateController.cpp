/*
 * Runs the update cycle from scheduled or requested check to installation, and feeds the window
 * that shows it. `start` begins the schedule, whose `tick` decides whether a check is due; `check`
 * and `install` are the window's actions. The work itself comes from the roads, loaded on first
 * need and handed this controller, and one piece of it is held at a time. State changes go through
 * setters that signal and then refresh the window. `finish` stops the schedule, drains the
 * preparation and verification pools and may install the pending update while the application
 * quits.
 */
#include "updater/UpdateController.h"

#include "library/Library.h"
#include "updater/UpdateCache.h"
#include "updater/UpdateHost.h"
#include "updater/UpdateRoads.h"
#include "updater/UpdateView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QThreadPool>

#include <cmath>

namespace tessera {
namespace {

using Kind = UpdateController::Stage::Kind;

// A stored number counts when it is a finite number, or a text that reads as one; anything else
// counts as absent, so that a stored "nan" cannot stop the schedule for good.
double storedSeconds(const QSettings& settings, const char* key)
{
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid())
        return 0;
    bool ok = false;
    double seconds = 0;
    // The accepted types are listed because QVariant would also convert others, such as a stored
    // true to 1.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        seconds = value.toDouble(&ok);
        break;
    case QMetaType::QString:
        seconds = value.toString().trimmed().toDouble(&ok);
        break;
    default:
        break;
    }
    return ok && std::isfinite(seconds) ? seconds : 0;
}

// A stored Bool counts only as a bool, or as the text "true" or "false" that a settings file
// holds; anything else gives the fallback.
bool storedBool(const QSettings& settings, const char* key, bool fallback)
{
    const QVariant value = settings.value(QLatin1String(key));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == u"true")
            return true;
        if (text == u"false")
            return false;
    }
    return fallback;
}

}

struct UpdateController::Private {
    explicit Private(UpdateEnvironment environment) : environment(std::move(environment)) {}

    UpdateEnvironment environment;
    // Where the pools' results arrive, on the main thread; it outlives the pools, whose
    // destruction waits for the work still running there.
    QObject receiver;
    QThreadPool preparation;
    QThreadPool verification;
    QThreadPool writing;
    // Loaded on the first check or installation; declared before the road, which uses them to its end.
    std::unique_ptr<UpdateRoads> roads;
    UpdateHost* host = nullptr;
    // Turns null when the host's object is destroyed; `host` asks it before giving out the raw
    // pointer.
    QPointer<QObject> hostObject;
    QMetaObject::Connection libraryConnection;

    double lastCheck = 0;
    std::unique_ptr<UpdateView> window;
    UpdateWorkPointer work;
    // Present once `start` has set up the schedule, also after `finish` stopped it.
    std::optional<Clock::Timer> timer;
    PreparedUpdatePointer pending;
    bool deferred = false;
    Stage stage;
    std::optional<UpdateVersion> availableVersion;
    bool automatic = true;
    bool onQuit = false;

    QSettings& settings() { return *environment.settings; }
    double now() const { return environment.calendar(); }

    void store(const char* key, const QVariant& value)
    {
        // The sync writes the value out now instead of at a later turn of the event loop, so it
        // outlasts a crash soon after.
        settings().setValue(QLatin1String(key), value);
        settings().sync();
    }

    void remove(const char* key)
    {
        settings().remove(QLatin1String(key));
        settings().sync();
    }
};

UpdateController::UpdateController(UpdateEnvironment environment, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(std::move(environment)))
{
    UpdateEnvironment& given = d->environment;
    if (!given.settings)
        given.settings = std::make_shared<QSettings>(QStringLiteral("Brenvale"), QStringLiteral("Tessera"));
    if (!given.clock)
        given.clock = &Clock::system();
    // Wall-clock seconds since 1970, with the milliseconds as a fraction. Stored times are
    // compared by this calendar, while the clock only drives the repeating timer.
    if (!given.calendar)
        given.calendar = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    d->lastCheck = storedSeconds(d->settings(), kLastCheckKey);
    d->automatic = storedBool(d->settings(), kAutomaticKey, true);
    d->onQuit = storedBool(d->settings(), kInstallOnQuitKey, false);
    // One thread for each pool: jobs of one kind run one after another, while different kinds may
    // overlap.
    d->preparation.setMaxThreadCount(1);
    d->verification.setMaxThreadCount(1);
    d->writing.setMaxThreadCount(1);
}

UpdateController::~UpdateController()
{
    if (d->work)
        d->work->cancel();
    // The window is destroyed only after this body, and events it receives until then must not
    // reach a controller that is being torn down.
    if (d->window)
        d->window->removeEventFilter(this);
}

UpdateHost* UpdateController::host() const
{
    return d->hostObject ? d->host : nullptr;
}

void UpdateController::setHost(UpdateHost* host)
{
    // Without this, changes in the former host's library would go on refreshing the window.
    QObject::disconnect(d->libraryConnection);
    d->host = host;
    d->hostObject = host ? host->hostObject() : nullptr;
    if (host)
        d->libraryConnection = connect(&host->library(), &Library::fileChanged, this, &UpdateController::refreshWindow);
    refreshWindow();
}

const UpdateController::Stage& UpdateController::stage() const
{
    return d->stage;
}

const std::optional<UpdateVersion>& UpdateController::availableVersion() const
{
    return d->availableVersion;
}

const PreparedUpdatePointer& UpdateController::pending() const
{
    return d->pending;
}

double UpdateController::lastCheck() const
{
    return d->lastCheck;
}

bool UpdateController::automatic() const
{
    return d->automatic;
}

bool UpdateController::onQuit() const
{
    return d->onQuit;
}

const std::optional<UpdateVersion>& UpdateController::current() const
{
    return d->environment.current;
}

bool UpdateController::deferred() const
{
    return d->deferred;
}

bool UpdateController::autoInstall() const
{
    // Tells whether quitting would install the pending update. `tick` also holds back while this
    // is true, because a new check starts by dropping what is pending.
    return d->automatic && d->onQuit && d->pending && d->pending->inPlace() && !d->deferred;
}

QWidget* UpdateController::window() const
{
    return d->window.get();
}

bool UpdateController::windowVisible() const
{
    return d->window && d->window->isVisible();
}

const UpdateWorkPointer& UpdateController::work() const
{
    return d->work;
}

void UpdateController::setAutomatic(bool automatic)
{
    const bool changed = automatic != d->automatic;
    d->automatic = automatic;
    d->store(kAutomaticKey, automatic);
    if (changed)
        emit automaticChanged();
    // Switching on may start a check at once. Switching off with no window in view stops the work
    // and, through `cancel`, postpones a pending update; a visible window keeps what the user is
    // following.
    if (automatic)
        tick();
    else if (!windowVisible())
        cancel();
}

void UpdateController::setOnQuit(bool onQuit)
{
    const bool changed = onQuit != d->onQuit;
    d->onQuit = onQuit;
    d->store(kInstallOnQuitKey, onQuit);
    if (changed)
        emit onQuitChanged();
}

void UpdateController::setStage(Stage stage)
{
    // Unlike the two setters below, this one signals even when the new stage equals the old.
    d->stage = stage;
    emit stageChanged();
    refreshWindow();
}

void UpdateController::setAvailableVersion(std::optional<UpdateVersion> version)
{
    if (version == d->availableVersion)
        return;
    d->availableVersion = version;
    emit availableVersionChanged();
    refreshWindow();
}

void UpdateController::setPending(PreparedUpdatePointer pending)
{
    if (pending == d->pending)
        return;
    d->pending = std::move(pending);
    emit pendingChanged();
    refreshWindow();
}

void UpdateController::start()
{
    if (d->timer || !d->environment.current)
        return;
    purge();
    // A check that is already due need not wait for the first interval to pass.
    tick();
    QPointer<UpdateController> self(this);
    d->timer = d->environment.clock->every(kInterval, [self] {
        if (self)
            self->tick();
    });
}

// Relies on `start` having made sure that the current version is present, as it is dereferenced
// below.
void UpdateController::purge()
{
    // A folder that is missing, a link or someone else's is not listed at all.
    const auto cache = UpdateCache::open(d->environment.cache, UpdateCache::Creation::existing);
    if (!cache)
        return;
    const QString prefix = QLatin1String(kImagePrefix);
    const QString suffix = QLatin1String(kImageSuffix);
    for (const QString& name : cache->names()) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        // Prefix and suffix may overlap in a short name: with "ab-" and "-x", the name "ab-x"
        // passes both tests though 4 is less than 5. `mid` would then get the length -1 and return
        // everything to the end.
        const QString text = name.size() >= prefix.size() + suffix.size()
                                 ? name.mid(prefix.size(), name.size() - prefix.size() - suffix.size())
                                 : QString();
        const auto version = UpdateVersion::parse(text);
        // Folders stay: only files and links are removed, whatever they are.
        if (version && *version <= *d->environment.current)
            cache->remove(name);
    }
}

void UpdateController::tick()
{
    if (!d->automatic || windowVisible() || d->work || autoInstall())
        return;
    const double now = d->now();
    const double last = storedSeconds(d->settings(), kLastCheckKey);
    const double until = storedSeconds(d->settings(), kDeferredUntilKey);
    // A last check in the future means the calendar was set back, and counts as due instead of
    // blocking until then. Likewise, a wait longer than `postpone` ever sets is ignored. With a
    // sample spacing of 100 and postponement of 50, at time 1090 a last check at 1000 is not due
    // but one at 2000 is; a wait until 1120 holds, one until 1200 does not.
    const bool due = last > now || now - last >= kCheckSpacing;
    const bool free = now >= until || until - now > kPostponement;
    if (due && free)
        begin();
}

void UpdateController::check()
{
    // Work under way is left alone and only shown. An update that is already prepared is offered
    // again instead of being prepared anew.
    if (!d->work) {
        if (d->pending)
            setStage(Stage::of(Kind::ready));
        else
            begin();
    }
    show(Activation::activate);
}

void UpdateController::begin()
{
    setAvailableVersion(std::nullopt);
    if (!d->environment.current) {
        setStage(Stage::failed(Message::versionError));
        return;
    }
    setPending(nullptr);
    d->deferred = false;
    setStage(Stage::of(Kind::checking));
    // The time is stored before the check runs, so one that fails or is cut off also counts and
    // the next `tick` does not repeat it.
    d->lastCheck = d->now();
    d->store(kLastCheckKey, d->lastCheck);
    emit lastCheckChanged();
    UpdateRoads* roads = this->roads();
    if (!roads) {
        setStage(Stage::failed(Message::installationError));
        return;
    }
    // Held before it starts, since `ended` recognises a road by the pointer kept here.
    d->work = roads->check(*this, *d->environment.current);
    d->work->start();
}

void UpdateController::install()
{
    if (!d->pending)
        return;
    cancelWork();
    setStage(Stage::of(Kind::waiting));
    UpdateRoads* roads = this->roads();
    if (!roads) {
        setPending(nullptr);
        setStage(Stage::failed(Message::installationError));
        return;
    }
    // The pending update stays set while the road works; `replace` clears it after a successful
    // swap.
    d->work = roads->install(*this, d->pending);
    d->work->start();
}

const UpdateEnvironment& UpdateController::environment() const
{
    return d->environment;
}

UpdateRoads* UpdateController::roads()
{
    // When the factory gives nothing, the pointer stays null and the next call tries again.
    if (!d->roads && d->environment.roads)
        d->roads = d->environment.roads();
    return d->roads.get();
}

UpdateTransport& UpdateController::session()
{
    // Only the roads ask, and they come from the loaded roads.
    return d->roads->session();
}

QThreadPool& UpdateController::preparationPool()
{
    return d->preparation;
}

QThreadPool& UpdateController::verificationPool()
{
    return d->verification;
}

QThreadPool& UpdateController::writingPool()
{
    return d->writing;
}

QObject& UpdateController::resultReceiver()
{
    return d->receiver;
}

void UpdateController::ended(const UpdateWork& road)
{
    // A road that was cancelled and has been succeeded by another must not clear its successor.
    if (d->work.get() == &road)
        d->work.reset();
}

void UpdateController::cancelWork()
{
    if (!d->work)
        return;
    d->work->cancel();
    d->work.reset();
}

void UpdateController::settle()
{
    // The results come back as calls on the receiver; delivered now, they find their roads
    // cancelled or gone, and the staged copies and mounts go with them.
    d->preparation.waitForDone();
    d->verification.waitForDone();
    // The event loop may not run again at quit, so the waiting calls are delivered by hand.
    QCoreApplication::sendPostedEvents(&d->receiver, QEvent::MetaCall);
}

void UpdateController::postpone()
{
    // The flag holds until the next `begin`; the stored time also holds back scheduled checks
    // after a relaunch.
    d->deferred = true;
    d->store(kDeferredUntilKey, d->now() + kPostponement);
}

void UpdateController::cancel()
{
    // An installation under way is not interrupted; stage, work and window stay as they are.
    if (d->stage.kind == Kind::installing)
        return;
    cancelWork();
    // Giving up a prepared update puts it off, so that `tick` does not fetch it again right away.
    // Cancelling a mere check stores no such delay. This has to come before the pending update is
    // cleared.
    if (d->pending)
        postpone();
    setPending(nullptr);
    setAvailableVersion(std::nullopt);
    setStage(Stage::of(Kind::idle));
    if (d->window)
        d->window->hide();
}

void UpdateController::finish()
{
    // The order matters: first no new tick, then no running work, then no late result, and only
    // then the swap. The pending update is released last, as `autoInstall` and `replace` still
    // need it.
    if (d->timer)
        d->timer->cancel();
    cancelWork();
    settle();
    if (autoInstall() && !hostEditing()) {
        // Without a relaunch: the application is ending anyway. A failure leaves only one trace,
        // a check at once on the next launch.
        if (!replace(d->pending))
            d->remove(kLastCheckKey);
    }
    setPending(nullptr);
}

UpdateResult<void> UpdateController::replace(PreparedUpdatePointer prepared)
{
    // Everything that can refuse comes before the swap, so up to that point a failure leaves the
    // installed application as it was.
    if (!prepared || !d->environment.current)
        return UpdateError::installation;
    UpdateHost* host = this->host();
    if (host && host->editingLayout())
        return UpdateError::installation;
    if (host) {
        // The library file is written before the application under it changes.
        host->library().flush();
        if (host->library().error())
            return UpdateError::installation;
    }
    UpdateRoads* roads = this->roads();
    if (!roads)
        return UpdateError::installation;
    const UpdateResult<void> installed = roads->swap(*prepared, *d->environment.current, d->environment.bundle, d->environment.package);
    if (!installed)
        return installed;
    // `prepared` is this method's own pointer, so the update outlives the clearing of the member
    // and its image path can still be read below.
    setPending(nullptr);
    QFile::remove(prepared->image);
    // The delay was meant for the update that is now installed.
    d->remove(kDeferredUntilKey);
    return {};
}

bool UpdateController::hostEditing() const
{
    const UpdateHost* host = this->host();
    return host && host->editingLayout();
}

Language UpdateController::language() const
{
    if (UpdateHost* host = this->host())
        return host->library().file().settings.language;
    return Language::system;
}

void UpdateController::updateTitle()
{
    if (d->window)
        d->window->setWindowTitle(language()(Message::softwareUpdate));
}

void UpdateController::buildWindow()
{
    QPointer<UpdateController> self(this);
    UpdateView::Actions actions;
    // The actions hold a guarded pointer, so one that is called after the controller is gone does
    // nothing.
    actions.cancel = [self] {
        if (self)
            self->cancel();
    };
    actions.check = [self] {
        if (self)
            self->check();
    };
    actions.install = [self] {
        if (self)
            self->install();
    };
    d->window = std::make_unique<UpdateView>(std::move(actions), d->environment.links);
    UpdateView& window = *d->window;
    // CustomizeWindowHint switches off the default decorations, which leaves the title and the
    // close button without minimise or maximise.
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window.installEventFilter(this);
    refreshWindow();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window.size());
        // In an available area of 1920 by 1080 at the origin, a window of 400 by 200 goes to (760,
        // 440).
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

void UpdateController::refreshWindow()
{
    if (!d->window)
        return;
    // The whole state is handed over each time, so a setter need not know which parts the window
    // shows. Changes made before the window exists are not lost, because `buildWindow` calls this
    // as well.
    UpdateView::State state;
    state.stage = d->stage;
    state.available = d->availableVersion;
    state.installed = d->environment.current;
    state.inPlace = d->pending && d->pending->inPlace();
    state.language = language();
    d->window->setState(state);
}

void UpdateController::show(Activation activation)
{
    UpdateHost* host = this->host();
    if (!host)
        return;
    if (!d->window)
        buildWindow();
    updateTitle();
    UpdateView& window = *d->window;
    if (activation == Activation::activate) {
        // With the dialog flag raised, dismissing the launcher leaves the application shown.
        host->setDialog(true);
        host->dismiss(UpdateHost::Dismissal::immediate);
        host->setDialog(false);
        host->unhideWithoutActivating();
        host->activate();
        // Set before each `show`, because the window is reused and would keep the value from the
        // last time.
        window.setAttribute(Qt::WA_ShowWithoutActivating, false);
        window.show();
        window.raise();
        window.activateWindow();
        return;
    }
    // From here the window appears and is raised without taking the focus from what the user is
    // doing.
    if (host->hidden())
        host->unhideWithoutActivating();
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.show();
    window.raise();
}

bool UpdateController::eventFilter(QObject* watched, QEvent* event)
{
    // Closing the window counts as the cancel action. The event is not consumed, so Qt still
    // handles the close itself.
    if (d->window && watched == d->window.get() && event->type() == QEvent::Close)
        cancel();
    return QObject::eventFilter(watched, event);
}

}
