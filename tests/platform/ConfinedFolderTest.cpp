/*
 * Builds small app-like folder trees in a temporary directory and checks which paths
 * ConfinedFolder will look up, read, descend into or open, and how it refuses the rest. The
 * parameterised tests run twice, once for each value of the static forceComponentWalk switch, so
 * both settings have to give identical answers. One test uses a folder that refuses links, the
 * next compares it with one opened for links that stay inside, and the last checks the exact error
 * pairs of openPlain and openFile. The switch has to be set before a folder is opened, which the
 * fixture takes care of.
 */
#include "platform/ConfinedFolder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <cerrno>
#include <sys/stat.h>

using tessera::ConfinedFolder;
using Kind = tessera::ConfinedFolder::Kind;
using Failure = tessera::RegularFile::Failure;

namespace {

using tessera::test::writeFile;

}

class ConfinedFolderTest : public testing::TestWithParam<bool> {
protected:
    // gtest calls this before the test body, so the folders opened in the body are opened and
    // queried under the chosen setting.
    void SetUp() override { ConfinedFolder::forceComponentWalk(GetParam()); }
    // The switch is static and outlives the fixture. Left at true, it would carry over into tests
    // that do not use this fixture, such as the plain TEST at the end.
    void TearDown() override { ConfinedFolder::forceComponentWalk(false); }
};

INSTANTIATE_TEST_SUITE_P(KernelAndWalk, ConfinedFolderTest, testing::Values(false, true));

TEST_P(ConfinedFolderTest, ReachesOnlyWhatLiesInsideWithoutLinks)
{
    QTemporaryDir temporary;
    const QString root = temporary.path() + "/Tool.app";
    const QString outside = temporary.path() + "/outside";
    writeFile(outside + "/secret", "secret");
    writeFile(root + "/Contents/Info.plist", "info");
    writeFile(root + "/Contents/MacOS/Tool", "#!/bin/sh\n");
    // The mode is set after writing, because the owner has no write permission from here on.
    QFile::setPermissions(root + "/Contents/MacOS/Tool", QFile::ReadOwner | QFile::ExeOwner);
    writeFile(root + "/Contents/MacOS/Plain", "text");
    // Readable but without an execute bit, so this file differs from Tool in its mode as well as
    // its text.
    QFile::setPermissions(root + "/Contents/MacOS/Plain", QFile::ReadOwner);
    QFile::link(outside + "/secret", root + "/Contents/Linked");
    QFile::link(outside, root + "/Contents/Out");
    QFile::link("/bin/sh", root + "/Contents/MacOS/Shell");
    // Nothing ever writes to this pipe. A plain blocking open for reading would wait forever, so a
    // hang here means the pipe was opened without checking or without a non-blocking flag.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/Contents/Pipe").constData(), 0600), 0);
    // The folder itself may be reached through a link; what lies below it may not.
    QFile::link(root, temporary.path() + "/Alias.app");

    // Every lookup below goes through the alias, so the table also shows that a link in the path
    // given to open does not count as a link inside the folder.
    const auto folder = ConfinedFolder::open(temporary.path() + "/Alias.app");
    ASSERT_TRUE(folder);

    struct Case {
        const char* path;
        Kind kind;
        std::variant<QByteArray, Failure> read;
        bool executable;
    };
    // A link is refused wherever it stands: Contents/Linked is one itself, Contents/Out/secret
    // only passes through one. A path that is absolute, empty or contains ".." is kind other but
    // reads as unreadable, even Contents/../Contents/Info.plist, which would end up inside. A name
    // below a regular file counts as missing.
    const Case cases[] = {
        {"Contents/Info.plist", Kind::regular, QByteArray("info"), false},
        {"Contents", Kind::folder, Failure::notRegular, false},
        {"Contents/MacOS/Tool", Kind::regular, QByteArray("#!/bin/sh\n"), true},
        {"Contents/MacOS/Plain", Kind::regular, QByteArray("text"), false},
        {"Contents/MacOS/Shell", Kind::other, Failure::notRegular, false},
        {"Contents/Linked", Kind::other, Failure::notRegular, false},
        {"Contents/Out/secret", Kind::other, Failure::notRegular, false},
        {"Contents/Pipe", Kind::other, Failure::notRegular, false},
        {"Contents/Missing", Kind::missing, Failure::unreadable, false},
        {"Contents/Info.plist/below", Kind::missing, Failure::unreadable, false},
        {"../outside/secret", Kind::other, Failure::unreadable, false},
        {"Contents/../Contents/Info.plist", Kind::other, Failure::unreadable, false},
        {"/etc/passwd", Kind::other, Failure::unreadable, false},
        {"", Kind::other, Failure::unreadable, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folder->kind(QString(c.path)), c.kind) << c.path;
        EXPECT_EQ(folder->read(QString(c.path), 100), c.read) << c.path;
        EXPECT_EQ(folder->isExecutable(QString(c.path)), c.executable) << c.path;
    }
    // The file holds 4 bytes and the limit is 3, so the read fails as a whole instead of returning
    // "inf".
    EXPECT_EQ(folder->read(u"Contents/Info.plist", 3), (std::variant<QByteArray, Failure>(Failure::tooLarge)));

    // A subfolder is a ConfinedFolder of its own, and paths given to it start at Contents.
    const auto contents = folder->folder(u"Contents");
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->read(u"MacOS/Plain", 100), (std::variant<QByteArray, Failure>(QByteArray("text"))));
    EXPECT_FALSE(folder->folder(u"Contents/Out"));
    EXPECT_FALSE(folder->folder(u"Contents/Info.plist"));
    EXPECT_FALSE(ConfinedFolder::open(root + "/Contents/Info.plist"));
    // Opening has to fail at once here too, without waiting for a writer on the pipe.
    EXPECT_FALSE(ConfinedFolder::open(root + "/Contents/Pipe"));
    EXPECT_FALSE(ConfinedFolder::open(temporary.path() + "/missing"));
}

TEST_P(ConfinedFolderTest, FollowsLinksInsideOnlyWhenAsked)
{
    QTemporaryDir temporary;
    const QString root = temporary.path() + "/Tool.app";
    // This lies beside the root, exactly one level above it, where the link Contents/Out will
    // point.
    writeFile(temporary.path() + "/secret", "secret");
    writeFile(root + "/Contents/Shared/Info.plist", "info");
    writeFile(root + "/Contents/Shared/Tool", "#!/bin/sh\n");
    QFile::setPermissions(root + "/Contents/Shared/Tool", QFile::ReadOwner | QFile::ExeOwner);
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/Contents/Pipe").constData(), 0600), 0);
    // A relative target is stored as written and resolved from the folder that holds the link, not
    // from the root. The ASSERT leaves only the lambda, so the test goes on after a failed link.
    const auto link = [&](const QString& target, const QString& at) { ASSERT_TRUE(QFile::link(target, root + "/" + at)) << at.toStdString(); };
    link("Shared/Info.plist", "Contents/Info.plist");
    QDir(root).mkpath("Contents/MacOS");
    link("../Shared/Tool", "Contents/MacOS/Tool");
    link("Contents", "Same");                     // a folder on the way
    link("Contents/../Contents/Shared", "Up");    // ".." that stays inside
    link("Up/Info.plist", "Chained");             // a link through a link
    link(".", "Here");                            // the folder itself
    link("Pipe", "Contents/ToPipe");
    link("/dev/zero", "Contents/Zero");
    // The target lies inside the root, yet the table expects a refusal: an absolute target is not
    // followed wherever it leads.
    link(root + "/Contents/Shared/Info.plist", "Contents/Absolute");
    // From Contents, the first ".." reaches the root and the second leaves it.
    link("../../secret", "Contents/Out");
    // At the top of the file system ".." stays put, so surplus steps do no harm and the link ends
    // at /dev/zero unless the temporary folder lies deeper than the climb.
    link("../../../../../../../../../../../../dev/zero", "Contents/UpToZero");
    link("Loop", "Contents/Loop");
    link("Missing", "Contents/Dangling");

    const auto inside = ConfinedFolder::open(root, ConfinedFolder::Links::inside);
    // Without the second argument links are refused, so the same tree is seen under both policies.
    const auto refusing = ConfinedFolder::open(root);
    ASSERT_TRUE(inside && refusing);
    using Read = std::variant<QByteArray, Failure>;
    struct Case {
        const char* path;
        Read inside;
        Kind kind;
        bool executable;
    };
    // Chained goes to Up/Info.plist, and Up goes through Contents/../Contents/Shared, so ".."
    // inside a link target is accepted while it stays below the root. The last case shows that
    // ".." in the requested path is still refused. A loop is kind other, but a dangling link takes
    // the kind of its absent target, missing.
    const Case cases[] = {
        {"Contents/Info.plist", QByteArray("info"), Kind::regular, false},
        {"Contents/MacOS/Tool", QByteArray("#!/bin/sh\n"), Kind::regular, true},
        {"Same/Shared/Info.plist", QByteArray("info"), Kind::regular, false},
        {"Up/Info.plist", QByteArray("info"), Kind::regular, false},
        {"Chained", QByteArray("info"), Kind::regular, false},
        {"Here/Contents/Info.plist", QByteArray("info"), Kind::regular, false},
        {"Here", Failure::notRegular, Kind::folder, false},
        {"Contents/ToPipe", Failure::notRegular, Kind::other, false},
        {"Contents/Zero", Failure::notRegular, Kind::other, false},
        {"Contents/Absolute", Failure::notRegular, Kind::other, false},
        {"Contents/Out", Failure::notRegular, Kind::other, false},
        {"Contents/UpToZero", Failure::notRegular, Kind::other, false},
        {"Contents/Loop", Failure::notRegular, Kind::other, false},
        {"Contents/Dangling", Failure::unreadable, Kind::missing, false},
        {"Same/../Contents/Info.plist", Failure::unreadable, Kind::other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(inside->read(QString(c.path), 100), c.inside);
        EXPECT_EQ(inside->kind(QString(c.path)), c.kind);
        EXPECT_EQ(inside->isExecutable(QString(c.path)), c.executable);
        // Refusing links, everything but the plain folder below is out of reach.
        if (std::holds_alternative<QByteArray>(c.inside)) {
            EXPECT_EQ(refusing->read(QString(c.path), 100), Read(Failure::notRegular));
        }
    }
    const auto shared = inside->folder(u"Up");
    ASSERT_TRUE(shared);
    // The link policy passes on to a subfolder, even one that was itself reached through a link.
    EXPECT_EQ(shared->links(), ConfinedFolder::Links::inside);
    EXPECT_EQ(shared->read(u"Info.plist", 100), Read(QByteArray("info")));
    EXPECT_FALSE(refusing->folder(u"Up"));
    EXPECT_FALSE(inside->folder(u"Contents/Out"));
}

TEST(ConfinedFolder, OpensPlainFoldersWithTheReason)
{
    QTemporaryDir temporary;
    writeFile(temporary.path() + "/Tool.app/Contents/Info.plist", "info");
    QFile::link(temporary.path() + "/Tool.app", temporary.path() + "/Alias.app");
    using Error = tessera::RegularFile::Error;
    // A success becomes a value-initialised Error, so the comparisons below never call std::get on
    // the wrong alternative.
    const auto error = [](const std::variant<ConfinedFolder, Error>& opened) {
        return std::holds_alternative<Error>(opened) ? std::get<Error>(opened) : Error{};
    };
    EXPECT_TRUE(std::holds_alternative<ConfinedFolder>(ConfinedFolder::openPlain(temporary.path() + "/Tool.app")));
    // Unlike open, openPlain refuses a link as the last part of the path. The second member is 0
    // here and an errno value in the unreadable cases.
    EXPECT_EQ(error(ConfinedFolder::openPlain(temporary.path() + "/Alias.app")), (Error{Failure::notRegular, 0}));
    EXPECT_EQ(error(ConfinedFolder::openPlain(temporary.path() + "/Tool.app/Contents/Info.plist")), (Error{Failure::unreadable, ENOTDIR}));
    EXPECT_EQ(error(ConfinedFolder::openPlain(temporary.path() + "/Missing.app")), (Error{Failure::unreadable, ENOENT}));

    const auto folder = std::get<ConfinedFolder>(ConfinedFolder::openPlain(temporary.path() + "/Tool.app"));
    using Opened = std::variant<tessera::FileDescriptor, Error>;
    const auto openError = [](const Opened& opened) { return std::holds_alternative<Error>(opened) ? std::get<Error>(opened) : Error{}; };
    EXPECT_TRUE(std::holds_alternative<tessera::FileDescriptor>(folder.openFile(u"Contents/Info.plist")));
    // A folder where a file is wanted is notRegular, while a file where a folder is wanted was
    // unreadable with ENOTDIR above.
    EXPECT_EQ(openError(folder.openFile(u"Contents")), (Error{Failure::notRegular, 0}));
    EXPECT_EQ(openError(folder.openFile(u"Contents/Missing")), (Error{Failure::unreadable, ENOENT}));
    // The ".." is rejected with EINVAL although the file it leads to exists.
    EXPECT_EQ(openError(folder.openFile(u"Contents/../Contents/Info.plist")), (Error{Failure::unreadable, EINVAL}));
}
