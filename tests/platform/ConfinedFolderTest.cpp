#include "platform/ConfinedFolder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using tessera::ConfinedFolder;
using Kind = tessera::ConfinedFolder::Kind;
using Failure = tessera::RegularFile::Failure;

namespace {

using tessera::test::writeFile;

}

class ConfinedFolderTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { ConfinedFolder::forceComponentWalk(GetParam()); }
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
    QFile::setPermissions(root + "/Contents/MacOS/Tool", QFile::ReadOwner | QFile::ExeOwner);
    writeFile(root + "/Contents/MacOS/Plain", "text");
    QFile::setPermissions(root + "/Contents/MacOS/Plain", QFile::ReadOwner);
    QFile::link(outside + "/secret", root + "/Contents/Linked");
    QFile::link(outside, root + "/Contents/Out");
    QFile::link("/bin/sh", root + "/Contents/MacOS/Shell");
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/Contents/Pipe").constData(), 0600), 0);
    // The folder itself may be reached through a link; what lies below it may not.
    QFile::link(root, temporary.path() + "/Alias.app");

    const auto folder = ConfinedFolder::open(temporary.path() + "/Alias.app");
    ASSERT_TRUE(folder);

    struct Case {
        const char* path;
        Kind kind;
        std::variant<QByteArray, Failure> read;
        bool executable;
    };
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
    EXPECT_EQ(folder->read(u"Contents/Info.plist", 3), (std::variant<QByteArray, Failure>(Failure::tooLarge)));

    const auto contents = folder->folder(u"Contents");
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->read(u"MacOS/Plain", 100), (std::variant<QByteArray, Failure>(QByteArray("text"))));
    EXPECT_FALSE(folder->folder(u"Contents/Out"));
    EXPECT_FALSE(folder->folder(u"Contents/Info.plist"));
    EXPECT_FALSE(ConfinedFolder::open(root + "/Contents/Info.plist"));
    EXPECT_FALSE(ConfinedFolder::open(root + "/Contents/Pipe"));
    EXPECT_FALSE(ConfinedFolder::open(temporary.path() + "/missing"));
}
