/*
 * Writes a desktop entry for a given executable path, parses it back with AutostartEntry, and
 * checks that the path survives unchanged as a single argument. It also checks which paths get no
 * entry and which names are set on the running application.
 */
#include "platform/AutostartEntry.h"
#include "platform/DesktopIdentity.h"
#include "support/QtPrinting.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(DesktopIdentity, TheEntryStartsItsExecutableWhateverThePathHolds)
{
    // Spaces would split the command, a percent sign starts a field code, quotes, dollar signs,
    // backticks and backslashes need escaping, and the last path is not ASCII.
    const char* const paths[] = {
        "/usr/local/lib/tessera/Tessera.app/Contents/MacOS/Tessera",
        "/home/ana/My Programs/lib/tessera/Tessera.app/Contents/MacOS/Tessera",
        "/opt/100% sure/Tessera",
        "/opt/\"quoted\" $HOME `date` back\\slash/Tessera",
        "/opt/Tëssera/Ünïcode/Tessera",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const auto text = DesktopIdentity::entryText(QString::fromUtf8(path));
        ASSERT_TRUE(text);
        const auto entry = AutostartEntry::parse(*text);
        ASSERT_TRUE(entry);
        const auto exec = entry->value(QStringLiteral("Exec"));
        ASSERT_TRUE(exec);
        // Comparing with a one-element list catches both a path split into words and one altered
        // by escaping.
        EXPECT_EQ(AutostartEntry::arguments(*exec), QStringList{QString::fromUtf8(path)});
        EXPECT_EQ(entry->value(QStringLiteral("Type")), QStringLiteral("Application"));
        EXPECT_EQ(entry->value(QStringLiteral("Name")), QStringLiteral("Tessera"));
        EXPECT_EQ(entry->value(QStringLiteral("Icon")), QString::fromLatin1(DesktopIdentity::kDesktopFileName));
        EXPECT_EQ(entry->value(QStringLiteral("Categories")), QStringLiteral("Utility;"));
        EXPECT_EQ(entry->value(QStringLiteral("StartupWMClass")), QString::fromLatin1(DesktopIdentity::kWindowClass));
    }
}

TEST(DesktopIdentity, NoEntryForAPathThatNoEntryCanCarry)
{
    // A line break would end the Exec line early. A tab is refused as well.
    EXPECT_FALSE(DesktopIdentity::entryText(QStringLiteral("/opt/two\nlines/Tessera")));
    EXPECT_FALSE(DesktopIdentity::entryText(QStringLiteral("/opt/tab\there/Tessera")));
}

TEST(DesktopIdentity, NamesTheApplicationAsTheEntryExpects)
{
    const QString name = QCoreApplication::applicationName();
    const QString desktopFile = QGuiApplication::desktopFileName();
    DesktopIdentity::apply();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Tessera"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("com.brenvale.tessera"));
    // Both names are process-wide, so they are put back for the tests that follow.
    QCoreApplication::setApplicationName(name);
    QGuiApplication::setDesktopFileName(desktopFile);
}

}
}
