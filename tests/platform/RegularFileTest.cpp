#include "platform/RegularFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using tessera::RegularFile;
using Failure = tessera::RegularFile::Failure;

namespace {

using tessera::test::writeFile;

}

TEST(RegularFile, ReadsRegularFilesUpToTheLimitAndRefusesEverythingElse)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dir = folder.path();
    writeFile(dir + "/ten", "0123456789");
    writeFile(dir + "/empty", "");
    QFile::link(dir + "/ten", dir + "/link");
    QDir(dir).mkdir("folder");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe").constData(), 0600), 0);

    struct Case {
        const char* name;
        qint64 limit;
        std::variant<QByteArray, Failure> expected;
    };
    const Case cases[] = {
        {"ten", 10, QByteArray("0123456789")},
        {"ten", 9, Failure::tooLarge},
        {"empty", 0, QByteArray()},
        {"link", 100, Failure::notRegular},
        {"folder", 100, Failure::notRegular},
        {"pipe", 100, Failure::notRegular},
        {"missing", 100, Failure::unreadable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegularFile::read(dir + "/" + c.name, c.limit), c.expected) << c.name;

    // Followed links reach the file they name, which must still be regular.
    QFile::link(dir + "/pipe", dir + "/pipe-link");
    QFile::link(dir + "/folder", dir + "/folder-link");
    using Result = std::variant<QByteArray, Failure>;
    const auto follow = [&](const char* name) { return RegularFile::read(dir + "/" + name, 100, RegularFile::Links::follow); };
    EXPECT_EQ(follow("link"), Result(QByteArray("0123456789")));
    EXPECT_EQ(follow("pipe-link"), Result(Failure::notRegular));
    EXPECT_EQ(follow("folder-link"), Result(Failure::notRegular));
    EXPECT_EQ(follow("missing"), Result(Failure::unreadable));
    EXPECT_EQ(RegularFile::read(QString(), 10), (std::variant<QByteArray, Failure>(Failure::unreadable)));
}
