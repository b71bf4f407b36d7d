/*
 * Exercises copying, emptying and removing of folder trees on a real file system, with read-only
 * folders and links that point inside, outside and nowhere. The trees that the copy and removal
 * tests share come from one builder, and a canary folder beside them shows whether an operation
 * went through a link to something outside. Expectations are read with calls that look at a link
 * itself, so a link turned into a copy of its target does not pass.
 */
#include "ReleaseFixture.h"
#include "Rerun.h"

#include "updater/FileTree.h"

#include "support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tessera;
using tessera::test::ReleaseFixture;
using tessera::test::Rerun;

namespace {

namespace fs = std::filesystem;

// The target is stored as given and not looked up, so it may be relative or lead nowhere. A
// failure throws and so fails the test.
void link(const QString& path, const QString& target)
{
    fs::create_symlink(target.toStdString(), path.toStdString());
}

// Uses lstat so that a link reports its own type and mode. If the path is missing the result stays
// 0, which equals the mode of no existing entry.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode;
}

// A file that cannot be opened gives a marker text and not empty bytes, so a lost file is not
// mistaken for an empty one such as .hidden.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A canary beside the tree: a folder with one file that nothing may touch.
struct Canary {
    explicit Canary(const QString& folder) : path(folder + QStringLiteral("/canary"))
    {
        ReleaseFixture::write(path + QStringLiteral("/keep.txt"), "untouched");
    }
    // Compares the whole listing and the content, so an added, removed or rewritten file in the
    // canary all count as damage.
    bool intact() const
    {
        return ReleaseFixture::listing(path) == QStringList{QStringLiteral("keep.txt")} && contentOf(path + QStringLiteral("/keep.txt")) == "untouched";
    }
    QString path;
};

// A tree with read-only folders, files of several modes and links of every kind.
QString makeTree(const QString& root, const Canary& canary)
{
    ReleaseFixture::write(root + QStringLiteral("/tool"), "#!/bin/sh\n", 0755);
    ReleaseFixture::write(root + QStringLiteral("/private/secret"), "s", 0600);
    ReleaseFixture::write(root + QStringLiteral("/locked/inner/deep.txt"), "deep", 0444);
    ReleaseFixture::write(root + QStringLiteral("/empty/.hidden"), "", 0644);
    link(root + QStringLiteral("/inward"), QStringLiteral("locked/inner"));
    link(root + QStringLiteral("/dangling"), QStringLiteral("nowhere"));
    link(root + QStringLiteral("/outward"), canary.path);
    // This link sits one folder below the root, so the path needs one more step up: from
    // source/locked, "../../canary" reaches the canary where "../canary" would do from source.
    link(root + QStringLiteral("/locked/up"), QStringLiteral("../") + QDir(root).relativeFilePath(canary.path));
    // The modes come last, because a folder without its write bit takes no new entries from an
    // ordinary user, and the files and links above could no longer be made.
    chmod(QFile::encodeName(root + QStringLiteral("/locked/inner")).constData(), 0500);
    chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0555);
    chmod(QFile::encodeName(root + QStringLiteral("/private")).constData(), 0700);
    return root;
}

}

TEST(FileTree, CopyKeepsLinksAndModes)
{
    // Root is not held back by permission bits, so the read-only folders would put nothing to the
    // test under it.
    if (!Rerun::unprivileged())
        return;
    QTemporaryDir folder;
    const Canary canary(folder.path());
    const QString source = makeTree(folder.filePath(QStringLiteral("source")), canary);
    const QString copy = folder.filePath(QStringLiteral("copy"));
    ASSERT_TRUE(FileTree::copy(source, copy).ok());
    const QStringList entries = ReleaseFixture::listing(source);
    EXPECT_EQ(ReleaseFixture::listing(copy), entries);
    for (const QString& entry : entries) {
        const QString from = source + u'/' + entry;
        const QString to = copy + u'/' + entry;
        // The mode includes the file type, so a link that was replaced by a copy of its target
        // fails here already.
        EXPECT_EQ(modeOf(to), modeOf(from)) << entry.toStdString();
        if (S_ISLNK(modeOf(from))) {
            // The link texts are compared without resolving them: a relative or dangling target
            // must arrive unchanged, not rewritten for the new place.
            EXPECT_EQ(fs::read_symlink(to.toStdString()), fs::read_symlink(from.toStdString())) << entry.toStdString();
        } else if (S_ISREG(modeOf(from))) {
            EXPECT_EQ(contentOf(to), contentOf(from)) << entry.toStdString();
        }
    }
    EXPECT_TRUE(canary.intact());
    EXPECT_TRUE(FileTree::remove(copy).ok());
    EXPECT_TRUE(FileTree::remove(source).ok());
    EXPECT_TRUE(canary.intact());
}

TEST(FileTree, CopyRefusesWhatIsNoFileFolderOrLink)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source"));
    ReleaseFixture::write(source + QStringLiteral("/a.txt"), "a");
    ASSERT_EQ(mkfifo(QFile::encodeName(source + QStringLiteral("/pipe")).constData(), 0600), 0);
    const auto fifo = FileTree::copy(source, folder.filePath(QStringLiteral("copy")));
    ASSERT_FALSE(fifo.ok());
    EXPECT_TRUE(fifo.error().is(UpdateError::invalidPackage));

    // The source is now a link to a folder. It must be refused itself rather than followed, and
    // the refusal must leave no destination behind.
    link(folder.filePath(QStringLiteral("linked")), source);
    const auto linked = FileTree::copy(folder.filePath(QStringLiteral("linked")), folder.filePath(QStringLiteral("other")));
    ASSERT_FALSE(linked.ok());
    EXPECT_TRUE(linked.error().is(UpdateError::invalidPackage));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("other"))));

    const auto existing = FileTree::copy(folder.filePath(QStringLiteral("copy")), folder.filePath(QStringLiteral("source")));
    ASSERT_FALSE(existing.ok());
}

TEST(FileTree, RemovesReadOnlyTreesWithoutFollowingLinks)
{
    if (!Rerun::unprivileged())
        return;
    QTemporaryDir folder;
    const Canary canary(folder.path());
    const QString root = makeTree(folder.filePath(QStringLiteral("tree")), canary);
    // Without write permission on the top folder its entries cannot be unlinked, so removal has to
    // deal with the mode of the root as well as of the folders inside.
    chmod(QFile::encodeName(root).constData(), 0500);
    ASSERT_TRUE(FileTree::remove(root).ok());
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(canary.intact());

    // Emptying keeps the folder; a link given as the tree is removed itself.
    const QString kept = makeTree(folder.filePath(QStringLiteral("kept")), canary);
    ASSERT_TRUE(FileTree::empty(kept).ok());
    EXPECT_TRUE(ReleaseFixture::listing(kept).isEmpty());
    const QString pointer = folder.filePath(QStringLiteral("pointer"));
    link(pointer, canary.path);
    // Emptying through a link would clear the canary, so it must fail, while remove below takes
    // away just the link.
    EXPECT_FALSE(FileTree::empty(pointer).ok());
    EXPECT_TRUE(FileTree::remove(pointer).ok());
    EXPECT_FALSE(QFileInfo(pointer).isSymLink());
    EXPECT_TRUE(canary.intact());
    // A path that does not exist counts as removed, so callers may clean up without checking
    // first.
    EXPECT_TRUE(FileTree::remove(folder.filePath(QStringLiteral("missing"))).ok());
}
