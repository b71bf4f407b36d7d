// Started from PREFIX/bin/tessera on a private X server, the installed program's window carries
// the class that the installed desktop entry names as StartupWMClass, so docks and panels group
// the running program with its entry. Tessera's own start shows no window yet, so the installed
// executable is swapped for a stand-in that names itself with the same code and shows one.
#include "InstallTesting.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tessera {
namespace {

// The two parts of a window's WM_CLASS, instance first; nothing without the property.
std::optional<QStringList> windowClass(xcb_window_t window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::optional<QStringList> parts;
    if (!xcb_connection_has_error(connection)) {
        auto* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        if (reply && reply->type == XCB_ATOM_STRING) {
            const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
            QStringList names;
            for (const QByteArray& name : value.split('\0'))
                if (!name.isEmpty())
                    names.append(QString::fromLatin1(name));
            parts = names;
        }
        std::free(reply);
    }
    xcb_disconnect(connection);
    return parts;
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
    ASSERT_TRUE(QFile::remove(tree.executable()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSERA_WINDOW_PROBE), tree.executable()));

    struct Row {
        const char* name;
        QStringList arguments;
        bool matches;
    };
    const Row rows[] = {
        {"named as Tessera's start names it", {}, true},
        // Without the naming, Qt takes the class from the link's name, and no dock would match it.
        {"unnamed", {QStringLiteral("--unnamed")}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QProcess program;
        program.start(tree.link(), row.arguments);
        ASSERT_TRUE(program.waitForReadyRead(30000)) << program.readAllStandardError().toStdString();
        bool ok = false;
        const auto window = static_cast<xcb_window_t>(program.readLine().trimmed().toULongLong(&ok));
        ASSERT_TRUE(ok);
        const auto parts = windowClass(window);
        program.closeWriteChannel();
        EXPECT_TRUE(program.waitForFinished(30000));
        ASSERT_TRUE(parts);
        ASSERT_EQ(parts->size(), 2);
        EXPECT_EQ(parts->at(0), QStringLiteral("tessera")) << "the instance is the name it was started by";
        EXPECT_EQ(parts->at(1) == *startupClass, row.matches) << parts->at(1).toStdString();
    }
}

}
}
