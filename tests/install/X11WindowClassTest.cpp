// Started from PREFIX/bin/tessera on a private X server, the installed program's window carries
// the class that the installed desktop entry names as StartupWMClass, so docks and panels group
// the running program with its entry. A Qt program that does not name itself shows why the
// naming matters: its class comes from the link's name.
#include "InstallTesting.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tessera {
namespace {

struct ConnectionEnd {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionEnd>;

struct ReplyEnd {
    void operator()(void* reply) const { std::free(reply); }
};
template<typename T>
using Reply = std::unique_ptr<T, ReplyEnd>;

std::optional<QByteArray> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 256), nullptr));
    if (!reply || reply->type != type)
        return std::nullopt;
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// The mapped top-level window of the process, or 0. Without a window manager, top-level windows
// are the root's children, and Qt marks each with its process id.
xcb_window_t shownWindow(qint64 pid)
{
    const Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()))
        return 0;
    const Reply<xcb_intern_atom_reply_t> pidAtom(xcb_intern_atom_reply(
        connection.get(), xcb_intern_atom(connection.get(), 1, 11, "_NET_WM_PID"), nullptr));
    if (!pidAtom || pidAtom->atom == XCB_ATOM_NONE)
        return 0;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection.get(), xcb_query_tree(connection.get(), root), nullptr));
    if (!tree)
        return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection.get(), xcb_get_window_attributes(connection.get(), children[i]), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const std::optional<QByteArray> value = property(connection.get(), children[i], pidAtom->atom, XCB_ATOM_CARDINAL);
        quint32 owner = 0;
        if (!value || value->size() != sizeof owner)
            continue;
        std::memcpy(&owner, value->constData(), sizeof owner);
        if (owner == quint32(pid))
            return children[i];
    }
    return 0;
}

// The two parts of a window's WM_CLASS, instance first; nothing without the property.
std::optional<QStringList> windowClass(xcb_window_t window)
{
    const Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    const std::optional<QByteArray> value = property(connection.get(), window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!value)
        return std::nullopt;
    QStringList names;
    for (const QByteArray& name : value->split('\0'))
        if (!name.isEmpty())
            names.append(QString::fromLatin1(name));
    return names;
}

// Polls the X server, which the test does not otherwise wait on.
xcb_window_t waitForWindow(const QProcess& program, int milliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (program.state() == QProcess::Running && elapsed.elapsed() < milliseconds) {
        if (const xcb_window_t window = shownWindow(program.processId()))
            return window;
        QThread::msleep(50);
    }
    return 0;
}

TEST(X11InstalledWindow, ItsClassIsTheStartupWMClassOfTheInstalledEntry)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs the X server that CTest starts (TESSERA_TEST_DISPLAY=xvfb)";
    const test::InstalledTree tree{test::home() + QStringLiteral("/window-class")};
    ASSERT_TRUE(test::install(tree.prefix));
    const auto entry = test::readEntry(tree.entry());
    ASSERT_TRUE(entry);
    const auto startupClass = entry->value(QStringLiteral("StartupWMClass"));
    ASSERT_TRUE(startupClass);
    // The installed program starts over the test's home: it never checks for updates by itself there.
    QSettings(test::home() + QStringLiteral("/.config/Brenvale/Tessera.conf"), QSettings::NativeFormat)
        .setValue(QStringLiteral("updates.automatic"), false);
    // The stand-in goes beside the installed program, under the same link name.
    const QString unnamed = tree.prefix + QStringLiteral("/unnamed/tessera");
    ASSERT_TRUE(QDir().mkpath(tree.prefix + QStringLiteral("/unnamed")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSERA_WINDOW_PROBE), unnamed));

    struct Row {
        const char* name;
        QString program;
        bool matches;
    };
    const Row rows[] = {
        {"the installed Tessera", tree.link(), true},
        // Without the naming, Qt takes the class from the link's name, and no dock would match it.
        {"a Qt program that does not name itself", unnamed, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(row.program, {});
        ASSERT_TRUE(program.waitForStarted(30000));
        const xcb_window_t window = waitForWindow(program, 30000);
        const auto parts = window ? windowClass(window) : std::nullopt;
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(30000));
        ASSERT_NE(window, 0u) << program.readAll().toStdString();
        ASSERT_TRUE(parts);
        ASSERT_EQ(parts->size(), 2);
        EXPECT_EQ(parts->at(0), QStringLiteral("tessera")) << "the instance is the name it was started by";
        EXPECT_EQ(parts->at(1) == *startupClass, row.matches) << parts->at(1).toStdString();
    }
}

}
}
