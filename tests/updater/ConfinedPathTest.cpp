/*
 * Checks that a path relative to an opened bundle folder is accepted only when plain names lead,
 * through no symbolic link, to a regular file. One table of paths goes through both the reading
 * and the opening call on the same root, so the two must agree on what they accept. The size limit
 * of a read and the refusals when opening the root itself follow.
 */
#include "updater/ConfinedPath.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace tessera;

TEST(ConfinedPath, OpensOnlyPlainNamesBelowTheBundle)
{
    QTemporaryDir folder;
    const QString bundle = folder.filePath(QStringLiteral("Tessera.app"));
    test::writeFile(bundle + QStringLiteral("/Contents/Info.plist"), "info");
    // This file exists, so the rows that climb out to it are refused for their path and not for a
    // missing target.
    test::writeFile(folder.filePath(QStringLiteral("x")), "outside");
    QFile::link(QStringLiteral("Info.plist"), bundle + QStringLiteral("/Contents/Linked.plist"));
    // A plain blocking open of a pipe waits for a writer, and none ever comes here, so such an
    // open would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(bundle + QStringLiteral("/Contents/Pipe")).constData(), 0600), 0);
    const auto root = ConfinedPath::openFolder(bundle);
    ASSERT_TRUE(root.ok());

    const UpdateFailure package = UpdateError::invalidPackage;
    struct Case {
        const char* relative;
        UpdateResult<QByteArray> read;
    } cases[] = {
        {"Contents/Info.plist", QByteArray("info")},
        {"Contents/../../x", package},
        {"Contents/../Contents/Info.plist", package},
        {"../x", package},
        {"..", package},
        {"./Contents/Info.plist", package},
        {"Contents/./Info.plist", package},
        {".", package},
        {"Contents//Info.plist", package},
        {"/Contents/Info.plist", package},
        {"Contents/Info.plist/", package},
        {"", package},
        {"Contents/Linked.plist", package},
        {"Contents/Pipe", package},
        {"Contents", package},
        {"Contents/Info.plist/more", package},
        {"Contents/Missing", UpdateFailure::file(ENOENT)},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(ConfinedPath::read(root.value(), QString::fromLatin1(row.relative), 100), row.read) << row.relative;
        EXPECT_EQ(ConfinedPath::openFile(root.value(), QString::fromLatin1(row.relative)).ok(), row.read.ok()) << row.relative;
    }
    // The content is four bytes long; a limit of 3 must fail the read, not return "inf".
    EXPECT_EQ(ConfinedPath::read(root.value(), QStringLiteral("Contents/Info.plist"), 3), UpdateResult<QByteArray>(package));

    QFile::link(bundle, folder.filePath(QStringLiteral("Alias.app")));
    EXPECT_EQ(ConfinedPath::openFolder(folder.filePath(QStringLiteral("Alias.app"))).error(), package);
    EXPECT_EQ(ConfinedPath::openFolder(bundle + QStringLiteral("/Contents/Info.plist")).error(), package);
    EXPECT_EQ(ConfinedPath::openFolder(folder.filePath(QStringLiteral("Missing.app"))).error(), UpdateFailure::file(ENOENT));
}
