/*
 * Checks which apps count as part of the system and which may be removed, and then the disk
 * queries behind those answers. The first two tests pass a StatedFacts to isSystem and removable,
 * so home folder, links and permissions are given values and no real app is needed. The last test
 * asks FileFacts::disk about files it creates in a temporary folder.
 */
#include "support/TestEnvironment.h"

#include "model/AppEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace tessera;

namespace {

// A disk on which everything named is deletable unless listed otherwise, with stated links.
class StatedFacts : public FileFacts {
public:
    QString home = QStringLiteral("/Users/ada");
    QSet<QString> undeletable;
    QHash<QString, QString> links;

    QString homePath() const override { return home; }
    bool isDeletable(const QString& path) const override { return !undeletable.contains(path); }
    // Looks up the whole path once: a link in a parent folder is not followed, and a path without
    // an entry stands for itself.
    QString resolvingSymlinks(const QString& path) const override { return links.value(path, path); }
};

AppEntry entryAt(const QString& id, const QStringList& paths)
{
    AppEntry entry;
    entry.id = id;
    entry.name = id;
    for (const QString& path : paths)
        entry.copies.append(AppCopy{QUrl::fromLocalFile(path), QString(), 0});
    return entry;
}

}

TEST(AppEntry, SystemAndRemovable)
{
    StatedFacts facts;
    facts.undeletable = {QStringLiteral("/Applications/Locked.app")};
    facts.links = {{QStringLiteral("/Applications/Link.app"), QStringLiteral("/System/Applications/Chess.app")}};
    struct Case {
        const char* id;
        QStringList paths;
        bool system;
        bool removable;
    };
    // Removable needs exactly one copy, below /Applications or the home folder's Applications.
    // Paths are compared after cleaning and by whole components:
    // "/Applications/./Sub/../Dotted.app" becomes /Applications/Dotted.app and passes,
    // "/Applications/../Library/Dots.app" becomes /Library/Dots.app and fails, and
    // /ApplicationsOld is a different folder. Likewise /Users/adam does not lie inside /Users/ada.
    // Link.app fails because its target lies elsewhere.
    const Case cases[] = {
        {"com.apple.calculator", {"/System/Applications/Calculator.app"}, true, false},
        {"com.apple.safari", {"/Applications/Safari.app"}, true, false},
        {"com.example.tool", {"/Applications/Utilities/Tool.app"}, false, true},
        {"com.example.tool", {"/Applications/Utilities/Tool.app", "/Users/ada/Applications/Tool.app"}, false, false},
        {"com.example.deep", {"/Users/ada/Applications/Games/Deep.app"}, false, true},
        {"com.example.other", {"/Users/bob/Applications/Other.app"}, false, false},
        {"com.example.link", {"/Applications/Link.app"}, false, false},
        {"com.example.volume", {"/Volumes/Disk/Applications/Volume.app"}, false, false},
        {"com.example.locked", {"/Applications/Locked.app"}, false, false},
        {"com.example.near", {"/ApplicationsOld/Near.app"}, false, false},
        {"com.example.dots", {"/Applications/../Library/Dots.app"}, false, false},
        {"com.example.dotted", {"/Applications/./Sub/../Dotted.app"}, false, true},
        {"com.example.folder", {"/Applications"}, false, false},
        {"com.example.none", {}, false, false},
        // Desktop entries: the system's data folders lie outside the home folder; none is removable.
        {"org.gnome.calculator.desktop", {"/usr/share/applications/org.gnome.Calculator.desktop"}, true, false},
        {"org.example.flat.desktop", {"/var/lib/flatpak/exports/share/applications/org.example.Flat.desktop"}, true, false},
        {"mine.desktop", {"/Users/ada/.local/share/applications/mine.desktop"}, false, false},
        {"org.example.own.desktop", {"/Users/ada/.local/share/flatpak/exports/share/applications/org.example.Own.desktop"}, false, false},
        {"odd.desktop", {"/Applications/odd.desktop"}, true, false},
        {"near.desktop", {"/Users/adam/.local/share/applications/near.desktop"}, true, false},
    };
    for (const Case& c : cases) {
        const AppEntry entry = entryAt(QString::fromLatin1(c.id), c.paths);
        // Names the failing row by its paths, since several rows share the same id.
        SCOPED_TRACE(c.paths.join(u',').toStdString());
        EXPECT_EQ(entry.isSystem(facts), c.system);
        EXPECT_EQ(entry.removable(facts), c.removable);
    }
}

TEST(AppEntry, HomeFolderWithTrailingSlash)
{
    StatedFacts facts;
    // Appending "/Applications" to this home gives a double slash, which must not keep the app's
    // path from matching.
    facts.home = QStringLiteral("/Users/ada/");
    EXPECT_TRUE(entryAt(QStringLiteral("a"), {QStringLiteral("/Users/ada/Applications/A.app")}).removable(facts));
}

TEST(FileFacts, DiskAnswersForRealFiles)
{
    // The X's are replaced by a unique suffix, and the folder is deleted with everything in it
    // when root goes out of scope.
    QTemporaryDir root(test::home() + QStringLiteral("/facts-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString open = root.filePath(QStringLiteral("open"));
    const QString closed = root.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(open + QStringLiteral("/A.app")));
    ASSERT_TRUE(QDir().mkpath(closed + QStringLiteral("/B.app")));
    ASSERT_TRUE(QFile::link(open + QStringLiteral("/A.app"), open + QStringLiteral("/Link.app")));
    // Deleting an entry takes write permission on the folder that holds it, not on the entry.
    // Without it B.app must count as not deletable, although B.app itself is writable.
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner);

    const FileFacts& disk = FileFacts::disk();
    EXPECT_EQ(disk.homePath(), QDir::homePath());
    EXPECT_TRUE(disk.isDeletable(open + QStringLiteral("/A.app")));
    EXPECT_TRUE(disk.isDeletable(open + QStringLiteral("/Link.app")));
    EXPECT_FALSE(disk.isDeletable(open + QStringLiteral("/Missing.app")));
    // The superuser is not bound by permission bits, so the expectation would fail when the tests
    // run as root.
    if (geteuid() != 0) {
        EXPECT_FALSE(disk.isDeletable(closed + QStringLiteral("/B.app")));
    }
    // The canonical path is expected, not the one built above, because the temporary folder may
    // itself be reached through a link.
    EXPECT_EQ(disk.resolvingSymlinks(open + QStringLiteral("/Link.app")), QFileInfo(open + QStringLiteral("/A.app")).canonicalFilePath());
    // A path that does not exist cannot be resolved and comes back unchanged instead of empty.
    EXPECT_EQ(disk.resolvingSymlinks(QStringLiteral("/nowhere/X.app")), QStringLiteral("/nowhere/X.app"));

    // Gives back the write permission, without which the temporary folder could not remove B.app
    // on its way out.
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
