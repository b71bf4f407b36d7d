/*
 * Turns notices from the system bus, the session bus, the kernel's mount table and Qt into a few
 * signals about waking, sleeping screens, a resigned session, volumes, screens and the theme. The
 * constructor sets up the subscriptions, and a source that is not available is left out while the
 * others go on. The login session takes two steps: its object path is asked for by id, and only
 * the answer lets its lock and activity be followed. Theme notices from Qt and from the portal
 * meet in one function that merges them.
 */
#include "SystemEvents.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace tessera {
namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLoginSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Where the desktops' screen savers announce themselves.
struct ScreenSaver {
    const char* service;
    const char* path;
    const char* interface;
};
// Each row is subscribed to, whichever saver is running. One that announces itself on both paths
// of the first service is heard twice, so screensSlept may come more than once for the same event.
constexpr ScreenSaver kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};

// A D-Bus call's answer, long enough for a service the bus starts first.
constexpr int kCallTimeoutMs = 10000;

}

SystemEvents::SystemEvents(QObject* parent)
    : SystemEvents(Sources{}, parent)
{
}

SystemEvents::SystemEvents(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    QDBusConnection& system = m_sources.system;
    if (system.isConnected()) {
        system.connect(kLogin, kLoginPath, kLoginManager, QStringLiteral("PrepareForSleep"), this,
                       SLOT(prepareForSleep(bool)));
        QDBusMessage call = QDBusMessage::createMethodCall(kLogin, kLoginPath, kLoginManager, QStringLiteral("GetSession"));
        call << m_sources.sessionId;
        // The call does not block the constructor; the answer arrives through the event loop. As a
        // child of this object, the watcher goes away with it if no answer has come by then.
        auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call, kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<QDBusObjectPath> reply = *finished;
            // On an error the session is not followed, so neither its lock nor its activity is
            // reported; the other sources are unaffected.
            if (!reply.isError())
                followSession(reply.value().path());
            // The watcher is still emitting its signal here, so it must not be deleted at once.
            finished->deleteLater();
        });
    }

    QDBusConnection& session = m_sources.session;
    if (session.isConnected()) {
        for (const ScreenSaver& saver : kScreenSavers) {
            session.connect(QLatin1String(saver.service), QLatin1String(saver.path), QLatin1String(saver.interface),
                            QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActive(bool)));
        }
        // The bus finds the slot's argument types by name, which needs this one made known first.
        qRegisterMetaType<QDBusVariant>();
        // This brings the changes of all the portal's settings; portalSetting picks out the one
        // that matters.
        session.connect(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"), this,
                        SLOT(portalSetting(QString, QString, QDBusVariant)));
    }

    // The kernel marks the mount table "exceptional" after each change, once for each change
    // seen; nothing is read from it.
    m_mountTable = ::open(QFile::encodeName(m_sources.mountTable).constData(), O_RDONLY | O_CLOEXEC);
    if (m_mountTable >= 0) {
        m_mounts = std::make_unique<QSocketNotifier>(m_mountTable, QSocketNotifier::Exception);
        connect(m_mounts.get(), &QSocketNotifier::activated, this, &SystemEvents::volumesChanged);
    }

    // Without a GUI application, as in a console program, there are no screens or theme to watch
    // and the cast gives null.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watchScreen(screen);
            emit screensChanged();
        });
        connect(application, &QGuiApplication::screenRemoved, this, &SystemEvents::screensChanged);
        // Screens present at the start never come through screenAdded, so they are watched here. A
        // removed screen needs no counterpart, since Qt drops the connections of a destroyed
        // object.
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        // Qt's theme changes reach every window; the filter sees them all and says so once.
        application->installEventFilter(this);
    }
}

SystemEvents::~SystemEvents()
{
    // The notifier must go before its descriptor is closed, or it would go on watching a number
    // that the system may already have given to another file.
    m_mounts.reset();
    if (m_mountTable >= 0)
        ::close(m_mountTable);
}

// Sees the events of all objects in the application's main thread, so it does little beyond
// comparing the type, and it passes each event on. With five windows one theme change may arrive
// five times; announceTheme makes one signal of them.
bool SystemEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ThemeChange)
        announceTheme();
    return QObject::eventFilter(watched, event);
}

void SystemEvents::prepareForSleep(bool starting)
{
    // The login manager sends true before the machine sleeps and false after it wakes; only the
    // second is passed on.
    if (!starting)
        emit woke();
}

void SystemEvents::screenSaverActive(bool active)
{
    if (active)
        emit screensSlept();
}

void SystemEvents::sessionLocked()
{
    emit sessionResigned();
}

void SystemEvents::sessionProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    // The session's path carries this signal for its other interfaces too.
    if (interface != kLoginSession)
        return;
    // A change comes either with its new value or, in the invalidated list, by name alone. A given
    // value settles the matter; becoming active is not announced.
    if (const auto active = changed.constFind(QStringLiteral("Active")); active != changed.constEnd()) {
        if (!active->toBool())
            emit sessionResigned();
        return;
    }
    // Only the name came, so the value has to be asked for.
    if (invalidated.contains(QStringLiteral("Active")))
        askSessionActive();
}

void SystemEvents::portalSetting(const QString& group, const QString& key, const QDBusVariant&)
{
    if (group == u"org.freedesktop.appearance" && key == u"color-scheme")
        announceTheme();
}

void SystemEvents::followSession(const QString& path)
{
    // Only the first path that is not empty is taken; a second round would double the
    // subscriptions and with them the signals.
    if (path.isEmpty() || !m_sessionPath.isEmpty())
        return;
    m_sessionPath = path;
    QDBusConnection& system = m_sources.system;
    system.connect(kLogin, path, kLoginSession, QStringLiteral("Lock"), this, SLOT(sessionLocked()));
    system.connect(kLogin, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                   SLOT(sessionProperties(QString, QVariantMap, QStringList)));
}

// Needs m_sessionPath, which is set by the time sessionProperties calls this, because
// followSession stores it before it subscribes.
void SystemEvents::askSessionActive()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin, m_sessionPath, kProperties, QStringLiteral("Get"));
    call << kLoginSession << QStringLiteral("Active");
    auto* watcher = new QDBusPendingCallWatcher(m_sources.system.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // A failed call is not taken for an inactive session: nothing is emitted.
        if (!reply.isError() && !reply.value().variant().toBool())
            emit sessionResigned();
        finished->deleteLater();
    });
}

// Call once for each screen; a second connection would announce each change of geometry twice.
void SystemEvents::watchScreen(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &SystemEvents::screensChanged);
}

void SystemEvents::announceTheme()
{
    if (m_themePending)
        return;
    m_themePending = true;
    // The signal waits until control is back in the event loop, and calls made until then are
    // merged into it. The timer is bound to this object, so it does nothing once the object is
    // gone.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so that a theme change caused by a receiver is announced in a
        // round of its own.
        m_themePending = false;
        emit themeChanged();
    });
}

}
