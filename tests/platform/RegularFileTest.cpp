/*
 * Checks bounded reading of regular files against real ones: plain files, links, folders, a pipe
 * and a /proc entry. Reads by path return either the bytes or a failure kind. Reads by descriptor
 * share one open file that grows in the middle of the first of them, so the later expectations in
 * that test need the appended bytes to be there.
 */
#include "platform/RegularFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <cerrno>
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
    // Nothing opens the pipe for writing, so a plain blocking open for reading would wait here
    // forever instead of reporting notRegular.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe").constData(), 0600), 0);

    struct Case {
        const char* name;
        qint64 limit;
        std::variant<QByteArray, Failure> expected;
    };
    // The limit is inclusive: ten bytes pass at 10 and fail at 9, and an empty file passes at 0.
    // The link is refused although its target would fit, since links are followed only on request.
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

TEST(RegularFile, OneBoundHoldsWhileTheFileIsRead)
{
    QTemporaryDir folder;
    const QString path = folder.path() + "/growing";
    writeFile(path, QByteArray(70 * 1024, 'a'));
    using Error = RegularFile::Error;
    auto opened = RegularFile::open(path);
    ASSERT_TRUE(std::holds_alternative<tessera::FileDescriptor>(opened));
    const int file = std::get<tessera::FileDescriptor>(opened).get();
    QFile appending(path);
    ASSERT_TRUE(appending.open(QIODevice::Append));

    // Within the bound when opened, past it by the time the read ends: refused, never cut short.
    qint64 taken = 0;
    const auto grown = RegularFile::readPieces(file, 100 * 1024, [&](QByteArrayView piece) {
        // Appends during the first piece only, while taken is still 0. The flush hands over what
        // QFile still buffers, so the file holds 70 + 64 = 134 KiB, past the 100 KiB bound, before
        // the read goes on.
        if (taken == 0 && (appending.write(QByteArray(64 * 1024, 'b')) < 0 || !appending.flush()))
            ADD_FAILURE() << "cannot append";
        taken += piece.size();
        return true;
    });
    EXPECT_EQ(grown, (Error{RegularFile::Failure::tooLarge, 0}));
    EXPECT_EQ(RegularFile::readAll(file, 100 * 1024), (std::variant<QByteArray, Error>(Error{RegularFile::Failure::tooLarge, 0})));
    // The earlier reads through this descriptor do not shift the start: the content comes back
    // from its first byte, and a bound equal to the size is enough.
    EXPECT_EQ(RegularFile::readAll(file, 134 * 1024), (std::variant<QByteArray, Error>(QByteArray(70 * 1024, 'a') + QByteArray(64 * 1024, 'b'))));

    // A reader asked for a part stops at its end; one that must reach the end refuses more.
    RegularFile::Reader part(file, 6, RegularFile::Beyond::unread, 70 * 1024 - 3);
    // The part starts three bytes before the appended ones, hence aaabbb. The buffer has room for
    // 16, so the reader's own limit of 6 ends the read, and 0 then marks the end.
    char buffer[16];
    EXPECT_EQ(part.next(buffer, sizeof buffer), (std::variant<qsizetype, Error>(qsizetype(6))));
    EXPECT_EQ(QByteArrayView(buffer, 6), "aaabbb");
    EXPECT_EQ(part.next(buffer, sizeof buffer), (std::variant<qsizetype, Error>(qsizetype(0))));
    RegularFile::Reader whole(file, 10);
    EXPECT_EQ(whole.next(buffer, sizeof buffer), (std::variant<qsizetype, Error>(Error{RegularFile::Failure::tooLarge, 0})));
    EXPECT_EQ(RegularFile::readAt(file, 70 * 1024 - 1, 2), (std::variant<QByteArray, Error>(QByteArray("ab"))));
    // One byte is left at this offset, so asking for two fails with EIO rather than giving a
    // shorter array.
    EXPECT_EQ(RegularFile::readAt(file, 134 * 1024 - 1, 2), (std::variant<QByteArray, Error>(Error{RegularFile::Failure::unreadable, EIO})));

    // A taker may stop early without a failure.
    qsizetype pieces = 0;
    // The taker accepts the first piece and declines the second; the 1 MiB bound is above the
    // file's 134 KiB and plays no part.
    EXPECT_EQ(RegularFile::readPieces(file, 1 << 20, [&](QByteArrayView) { return ++pieces < 2; }), std::nullopt);
    EXPECT_EQ(pieces, 2);
}

TEST(RegularFile, FilesWhoseSizeReadsZeroAreHeldToTheBoundByWhatTheyHold)
{
    // /proc files say 0 bytes and hold more.
    struct stat status {};
    ASSERT_EQ(::stat("/proc/self/status", &status), 0);
    ASSERT_EQ(status.st_size, 0);
    using Result = std::variant<QByteArray, Failure>;
    EXPECT_EQ(RegularFile::read("/proc/self/status", 16), Result(Failure::tooLarge));
    const Result whole = RegularFile::read("/proc/self/status", 1 << 20);
    ASSERT_TRUE(std::holds_alternative<QByteArray>(whole));
    EXPECT_TRUE(std::get<QByteArray>(whole).startsWith("Name:"));
}
