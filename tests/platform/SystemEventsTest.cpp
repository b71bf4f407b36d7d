// The desktop's events over a private bus that stands in for both the session and the system
// bus, with a test peer in the roles of logind, the screen savers and the settings portal.
#include "platform/SystemEvents.h"

#include "support/BusPeer.h"
#include "support/DBusDaemon.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tessera {
namespace {

// The upper bound for waiting on a condition. A wait ends as soon as its condition holds, so only
// a failure costs the full five seconds.
constexpr int kPatienceMs = 5000;
// The peer names this path in its answer to GetSession, and the tests send the session's own
// signals from it.
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// The six signals, counted.
struct Counts {
    // The spies count from here on and miss what was emitted earlier. They watch the given object,
    // so the fixture destroys them before it.
    explicit Counts(SystemEvents& events)
        : woke(&events, &SystemEvents::woke)
        , screensSlept(&events, &SystemEvents::screensSlept)
        , sessionResigned(&events, &SystemEvents::sessionResigned)
        , volumesChanged(&events, &SystemEvents::volumesChanged)
        , screensChanged(&events, &SystemEvents::screensChanged)
        , themeChanged(&events, &SystemEvents::themeChanged)
    {
    }

    // The order is that of the expected lists in the tests, so a signal added or moved here
    // changes the meaning of each of those lists.
    QList<qsizetype> all() const
    {
        return {woke.size(), screensSlept.size(), sessionResigned.size(), volumesChanged.size(), screensChanged.size(),
                themeChanged.size()};
    }

    QSignalSpy woke, screensSlept, sessionResigned, volumesChanged, screensChanged, themeChanged;
};

// Gives each test a private bus, a peer on it that answers calls and sends signals, and a
// SystemEvents that listens through two connections of its own. A test emits through m_peer, waits
// with sentinel() and then reads m_counts.
class SystemEventsTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_daemon = test::DBusDaemon::start(&error);
        ASSERT_TRUE(m_daemon) << error;
        m_peer = std::make_unique<test::BusPeer>(m_daemon->address(), "events-peer");
        ASSERT_TRUE(m_peer->connected());
        // The service names are claimed before SystemEvents is created, so that its first calls
        // find an owner on the bus.
        ASSERT_TRUE(m_peer->serve("org.freedesktop.login1", "/org/freedesktop/login1"));
        ASSERT_TRUE(m_peer->serve("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"));
        ASSERT_TRUE(m_peer->serve("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"));
        ASSERT_TRUE(m_peer->serve("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop"));
        // Get answers false whatever property is asked for, which reads as an inactive session
        // when the property is Active. Calls other than these two get an empty reply.
        m_peer->setAnswer([](const QDBusMessage& call) -> QVariantList {
            if (call.member() == "GetSession")
                return {QVariant::fromValue(QDBusObjectPath(kSessionPath))};
            if (call.member() == "Get")
                return {QVariant::fromValue(QDBusVariant(false))};
            return {};
        });
        SystemEvents::Sources sources;
        // Both connections lead to the same daemon but carry different names, because Qt would
        // hand back the first connection if a name were used twice.
        sources.session = QDBusConnection::connectToBus(m_daemon->address(), "events-session");
        sources.system = QDBusConnection::connectToBus(m_daemon->address(), "events-system");
        // No mount table is named here, and the bus cases expect no volume changes; the table has
        // a test of its own below.
        sources.mountTable = QString();
        sources.sessionId = "31";
        m_events = std::make_unique<SystemEvents>(sources);
        m_counts = std::make_unique<Counts>(*m_events);
        // The session is followed once logind has named it.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // The first GetSession call decides. If it carries anything but "31", the condition
            // stays false and the setup fails when the time is up.
            for (const QDBusMessage& call : m_peer->calls()) {
                if (call.member() == "GetSession")
                    return call.arguments() == QVariantList{"31"};
            }
            return false;
        }, kPatienceMs));
        // The recorded call only shows that the peer was asked. The reply still has to travel back
        // before SystemEvents knows which path to follow.
        QTest::qWait(50);
    }

    // The spies go before the object they watch, and SystemEvents goes before its connections are
    // closed. Connection names belong to the whole process, so without the two disconnects the
    // next test would get connections to this test's daemon. The daemon itself ends with the
    // fixture, after all of these.
    void TearDown() override
    {
        m_counts.reset();
        m_events.reset();
        m_peer.reset();
        QDBusConnection::disconnectFromBus("events-session");
        QDBusConnection::disconnectFromBus("events-system");
    }

    // Waking is the sentinel: what the peer sent before it has arrived once it has.
    void sentinel()
    {
        // Taken before the signal is sent, so that the wait sees this wake and not an earlier one.
        // Each use raises the woke count by one, which the caller has to subtract or expect.
        const qsizetype before = m_counts->woke.size();
        // The value false tells of waking, true of going to sleep. The bus keeps the order of one
        // sender's messages, so this covers what m_peer sent earlier but not what another
        // connection sent.
        m_peer->emitSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {false});
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_counts->woke.size() > before; }, kPatienceMs));
    }

    std::unique_ptr<test::DBusDaemon> m_daemon;
    std::unique_ptr<test::BusPeer> m_peer;
    std::unique_ptr<SystemEvents> m_events;
    std::unique_ptr<Counts> m_counts;
};

TEST_F(SystemEventsTest, EachSignalReachesItsHandler)
{
    const QString sessionInterface = "org.freedesktop.login1.Session";
    struct Case {
        const char* name;
        QString path, interface, member;
        QVariantList arguments;
        QList<qsizetype> counts; // woke, screensSlept, sessionResigned, volumes, screens, theme
    };
    // Near misses stand beside the signals that count: the opposite value, another session's path,
    // another property, another setting. They expect zeros throughout, so a handler that ignored
    // its path or arguments would fail here.
    const Case cases[] = {
        {"waking", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {false}, {1, 0, 0, 0, 0, 0}},
        {"going to sleep", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {true}, {0, 0, 0, 0, 0, 0}},
        {"screen saver on", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true}, {0, 1, 0, 0, 0, 0}},
        {"screen saver off", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {false}, {0, 0, 0, 0, 0, 0}},
        {"KDE's screen saver path", "/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true}, {0, 1, 0, 0, 0, 0}},
        {"GNOME's screen saver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", {true}, {0, 1, 0, 0, 0, 0}},
        {"our session locked", kSessionPath, sessionInterface, "Lock", {}, {0, 0, 1, 0, 0, 0}},
        {"another session locked", "/org/freedesktop/login1/session/_32", sessionInterface, "Lock", {}, {0, 0, 0, 0, 0, 0}},
        {"our session inactive", kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
         {sessionInterface, QVariantMap{{"Active", false}}, QStringList{}}, {0, 0, 1, 0, 0, 0}},
        {"our session active", kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
         {sessionInterface, QVariantMap{{"Active", true}}, QStringList{}}, {0, 0, 0, 0, 0, 0}},
        {"another property", kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
         {sessionInterface, QVariantMap{{"IdleHint", true}}, QStringList{}}, {0, 0, 0, 0, 0, 0}},
        {"the color scheme", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
         {"org.freedesktop.appearance", "color-scheme", QVariant::fromValue(QDBusVariant(1u))}, {0, 0, 0, 0, 0, 1}},
        {"another setting", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
         {"org.freedesktop.appearance", "accent-color", QVariant::fromValue(QDBusVariant(1u))}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts grow over the whole table, so each case is measured as a difference. For
        // "waking" the woke count rises by 2, and taking off the sentinel leaves the expected 1.
        const QList<qsizetype> before = m_counts->all();
        m_peer->emitSignal(c.path, c.interface, c.member, c.arguments);
        sentinel();
        // The theme is announced on the next turn of the loop.
        QTest::qWait(20);
        QList<qsizetype> counts = m_counts->all();
        for (qsizetype i = 0; i < counts.size(); ++i)
            counts[i] -= before.at(i);
        counts[0] -= 1; // the sentinel
        EXPECT_EQ(counts, c.counts);
    }
}

TEST_F(SystemEventsTest, AnActiveStateThatIsOnlyInvalidatedIsAskedFor)
{
    // The map of changed values is empty and Active is only in the invalidated list, so the signal
    // carries no value. SystemEvents has to ask for it, and the peer's answer of false then counts
    // as the session resigning.
    m_peer->emitSignal(kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                       {"org.freedesktop.login1.Session", QVariantMap{}, QStringList{"Active"}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_counts->sessionResigned.size() == 1; }, kPatienceMs));
    // Read after the signal has come, when the question that led to it is expected to be the
    // peer's latest call.
    const QDBusMessage asked = m_peer->calls().last();
    EXPECT_EQ(asked.path(), kSessionPath);
    EXPECT_EQ(asked.member(), "Get");
    EXPECT_EQ(asked.arguments(), (QVariantList{"org.freedesktop.login1.Session", "Active"}));
}

TEST_F(SystemEventsTest, OnlyTheServicesOwnSignalsCount)
{
    // This peer serves no name. Its signals have the right path, interface and member, but their
    // sender does not own the service.
    test::BusPeer stranger(m_daemon->address(), "events-stranger");
    stranger.emitSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {false});
    stranger.emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true});
    // A call after them returns once the bus has passed them on.
    QDBusConnection connection = QDBusConnection(QStringLiteral("events-stranger"));
    // Nothing fixes the order between two senders, so the sentinel from m_peer alone would not
    // show that the stranger's signals had already passed.
    connection.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus.Peer", "Ping"));
    sentinel();
    QTest::qWait(20);
    // The single wake is the sentinel's own. A stranger that was listened to would add a second
    // wake or a screensSlept.
    EXPECT_EQ(m_counts->all(), (QList<qsizetype>{1, 0, 0, 0, 0, 0}));
}

TEST(SystemEventsAlone, WithoutABusNothingComesAndTheThemeIsStillSeenOnce)
{
    SystemEvents::Sources sources;
    // No connection was opened under this name, so Qt gives a disconnected one.
    sources.session = QDBusConnection(QStringLiteral("none"));
    sources.system = QDBusConnection(QStringLiteral("none"));
    sources.mountTable = "/nonexistent/mountinfo";
    SystemEvents events(sources);
    Counts counts(events);
    QWidget first;
    QWidget second;
    QEvent change(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&first, &change);
    QCoreApplication::sendEvent(&second, &change);
    // sendEvent delivers at once, so a count of 0 here shows that the announcement waits for the
    // event loop, where the events of both widgets become one.
    EXPECT_EQ(counts.themeChanged.size(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counts.themeChanged.size() == 1; }, kPatienceMs));
    // Leaves time for a second announcement, which would turn the count into 2.
    QTest::qWait(50);
    EXPECT_EQ(counts.all(), (QList<qsizetype>{0, 0, 0, 0, 0, 1}));
}

TEST(SystemEventsAlone, MountsAndUnmountsAreSeenInTheMountTable)
{
    // A mount namespace of its own, where an ordinary user may mount, stands in for the machine.
    QTemporaryDir folder;
    QProcess process;
    // The folder reaches the script as $0. Each read waits for a newline from the test, which
    // paces the steps: mount, unmount, end. The last read keeps the process alive while its mount
    // table is still being watched.
    process.start("unshare", {"--user", "--map-root-user", "--mount", "sh", "-c",
                              "echo ready; read a; mount -t tmpfs none \"$0\" || exit 1; read b; umount \"$0\" || exit 1; read c",
                              folder.path()});
    // The word "ready" comes from inside the new namespace, so the mount table is not opened too
    // early. Where the system refuses such a namespace the word does not come, and the test is
    // skipped instead of failing.
    if (!process.waitForReadyRead(kPatienceMs) || !process.readLine().startsWith("ready"))
        GTEST_SKIP() << "no mount namespace here: " << process.readAllStandardError().toStdString();
    SystemEvents::Sources sources;
    sources.session = QDBusConnection(QStringLiteral("none"));
    sources.system = QDBusConnection(QStringLiteral("none"));
    // unshare replaces itself with the shell, so this process ID is the shell's and its table is
    // that of the new namespace.
    sources.mountTable = QStringLiteral("/proc/%1/mountinfo").arg(process.processId());
    SystemEvents events(sources);
    Counts counts(events);
    // The first round mounts and the second unmounts. The count has to equal the round, so each
    // change is waited for before the next newline goes out.
    for (int change = 1; change <= 2; ++change) {
        SCOPED_TRACE(change);
        process.write("\n");
        EXPECT_TRUE(QTest::qWaitFor([&] { return counts.volumesChanged.size() == change; }, kPatienceMs));
    }
    process.write("\n");
    EXPECT_TRUE(process.waitForFinished(kPatienceMs));
    // The script exits with 1 when mount or umount fails, so 0 confirms that both changes really
    // took place.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

}
}
