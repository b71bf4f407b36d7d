#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QScreen;
class QSocketNotifier;

namespace tessera {

// What the desktop tells the launcher about the machine: it woke up, the screens went to sleep,
// the user's session was locked or left, a volume was mounted or unmounted, the screens changed,
// the theme changed. Each arrives as a signal on the main thread. Events of a bus that is not
// there never come, and nothing waits for one.
class SystemEvents final : public QObject {
    Q_OBJECT

public:
    // Where the events come from; tests give private buses and another process's mount table.
    struct Sources {
        QDBusConnection session = QDBusConnection::sessionBus();
        QDBusConnection system = QDBusConnection::systemBus();
        QString mountTable = QStringLiteral("/proc/self/mountinfo");
        // The login session to follow: XDG_SESSION_ID, else logind's own choice for us.
        QString sessionId = qEnvironmentVariable("XDG_SESSION_ID", QStringLiteral("auto"));
    };

    // The user's buses and our own mount table.
    explicit SystemEvents(QObject* parent = nullptr);
    explicit SystemEvents(Sources sources, QObject* parent = nullptr);
    ~SystemEvents() override;

signals:
    // logind's PrepareForSleep(false).
    void woke();
    // The screen saver's ActiveChanged(true), under the freedesktop or the GNOME name.
    void screensSlept();
    // logind locked our session, or it stopped being the active one.
    void sessionResigned();
    // The mount table changed.
    void volumesChanged();
    // A screen was added or removed, or one changed its geometry.
    void screensChanged();
    // The settings portal's color-scheme changed, or Qt's theme did; once per turn of the loop.
    void themeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void prepareForSleep(bool starting);
    void screenSaverActive(bool active);
    void sessionLocked();
    void sessionProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void portalSetting(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void followSession(const QString& path);
    void askSessionActive();
    void watchScreen(QScreen* screen);
    void announceTheme();

    Sources m_sources;
    QString m_sessionPath;
    int m_mountTable = -1;
    std::unique_ptr<QSocketNotifier> m_mounts;
    bool m_themePending = false;
};

}
