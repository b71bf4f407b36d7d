/*
 * Checks how a release is read from a feed manifest, turned into an image address and used to
 * judge a downloaded file. Manifests are written as raw JSON text, so wrong types and odd number
 * spellings reach the parser unchanged. A release may carry a digest and a size, as one from a
 * manifest does, or leave both empty, and checkBytes is run on real files in a temporary folder
 * with both kinds. The last test shortens a file while it is being hashed, and passes only if the
 * process survives and the check ends in a plain result.
 */
#include "updater/Sha256.h"
#include "updater/UpdateProgress.h"
#include "updater/UpdateRelease.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tessera;

namespace {

// 64 lower-case hex digits, the form a manifest must use. The manifest tests never hash anything,
// so only the form counts here, and the refused rows are derived from it.
const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// The size goes in without quotes, so a row can pass -1, 1e2 or a quoted "100". Version and digest
// are always quoted, which is why the rows with a missing or numeric version spell out their JSON
// themselves.
QByteArray manifest(const QByteArray& version, const QByteArray& sha256, const QByteArray& size)
{
    return R"({"version": ")" + version + R"(", "sha256": ")" + sha256 + R"(", "size": )" + size + "}";
}

// A valid manifest padded with white space to exactly `length` bytes.
QByteArray padded(qsizetype length)
{
    QByteArray document = manifest("1.2.3", kDigest.toLatin1(), "100");
    // The spaces go just after the opening brace, where JSON allows them, so only the length
    // changes. The bare document has 111 bytes, so 4096 takes 3985 spaces; `length` must not be
    // below the bare size.
    document.insert(1, QByteArray(length - document.size(), ' '));
    return document;
}

using tessera::test::writeFile;

}

TEST(UpdateRelease, ManifestRules)
{
    const QByteArray digest = kDigest.toLatin1();
    // Limits come in pairs, the last accepted value and the first refused one: 4096 and 4097 bytes
    // of document, 268435456 (256 MiB) and 268435457 for the size. 100.0 and 1e2 are whole numbers
    // but still refused, so the size must be spelled as a plain integer.
    struct Case {
        const char* name;
        QByteArray document;
        bool valid;
    } cases[] = {
        {"valid", manifest("1.2.3", digest, "100"), true},
        {"other keys ignored", R"({"note": [1, 2], "version": "1.2.3", "sha256": ")" + digest + R"(", "size": 5})", true},
        {"exactly 4096 bytes", padded(4096), true},
        {"4097 bytes", padded(4097), false},
        {"size 0", manifest("1.2.3", digest, "0"), false},
        {"size 268435457", manifest("1.2.3", digest, "268435457"), false},
        {"size 268435456", manifest("1.2.3", digest, "268435456"), true},
        {"size negative", manifest("1.2.3", digest, "-1"), false},
        {"size float", manifest("1.2.3", digest, "100.0"), false},
        {"size exponent", manifest("1.2.3", digest, "1e2"), false},
        {"size text", manifest("1.2.3", digest, "\"100\""), false},
        {"size too big for 64 bits", manifest("1.2.3", digest, "18446744073709551616"), false},
        {"digest upper case", manifest("1.2.3", kDigest.toUpper().toLatin1(), "100"), false},
        {"digest 63 digits", manifest("1.2.3", digest.chopped(1), "100"), false},
        {"digest 65 digits", manifest("1.2.3", digest + "0", "100"), false},
        {"version loose", manifest("1.02.3", digest, "100"), false},
        {"version missing", R"({"sha256": ")" + digest + R"(", "size": 5})", false},
        {"version number", R"({"version": 1, "sha256": ")" + digest + R"(", "size": 5})", false},
        {"not an object", "[]", false},
        {"not JSON", "version=1.2.3", false},
        {"empty", "", false},
    };
    for (const Case& row : cases) {
        const auto release = UpdateRelease::fromManifest(row.document);
        EXPECT_EQ(release.ok(), row.valid) << row.name;
        if (!row.valid) {
            EXPECT_TRUE(release.error().is(UpdateError::invalidFeed)) << row.name;
        }
    }
    // Acceptance alone does not show that the fields arrive intact, so one release is compared
    // whole, with the size at its upper limit.
    const auto release = UpdateRelease::fromManifest(manifest("1.4.12", digest, "268435456"));
    ASSERT_TRUE(release.ok());
    EXPECT_EQ(release.value(), (UpdateRelease{{1, 4, 12}, kDigest, 268435456}));
}

TEST(UpdateRelease, ImageAddressInTheReleaseFolder)
{
    // The address depends on the version alone, so a release without digest and size has one too.
    const UpdateRelease release{{1, 4, 12}, std::nullopt, std::nullopt};
    EXPECT_EQ(release.url(QUrl(QStringLiteral("https://host.example/x/tessera/"))).toString(),
              u"https://host.example/x/tessera/Tessera-v1.4.12-macos-universal.dmg");
    EXPECT_EQ(UpdateRelease::base().scheme(), u"https");
    EXPECT_TRUE(UpdateRelease::base().host().endsWith(u".invalid"));
    // The closing slash lets the file name follow the base directly, as in the explicit root
    // above.
    EXPECT_TRUE(UpdateRelease::base().path().endsWith(u"tessera/"));
    EXPECT_TRUE(release.url().toString().startsWith(UpdateRelease::base().toString()));
}

TEST(UpdateRelease, DigestText)
{
    // A fixed expected text is needed here: the file checks below compute their digests with
    // Sha256 itself and would agree with a wrong hash.
    EXPECT_EQ(Sha256::text(Sha256::of("abc")), u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(UpdateRelease, CheckBytes)
{
    QTemporaryDir folder;
    const QByteArray content(100000, 'i');
    const QString digest = Sha256::text(Sha256::of(content));
    QByteArray off = content;
    // One changed byte keeps the length at 100000, so only the digest can tell this file from the
    // good one.
    off[50000] = 'j';
    writeFile(folder.filePath(QStringLiteral("good.dmg")), content);
    writeFile(folder.filePath(QStringLiteral("off.dmg")), off);
    writeFile(folder.filePath(QStringLiteral("short.dmg")), content.chopped(1));
    writeFile(folder.filePath(QStringLiteral("empty.dmg")), {});
    // The target holds the right bytes, so a refusal can only come from the path being a link.
    QFile::link(folder.filePath(QStringLiteral("good.dmg")), folder.filePath(QStringLiteral("link.dmg")));
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // check that waited would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("fifo.dmg"))).constData(), 0600), 0);
    QDir(folder.path()).mkdir(QStringLiteral("folder.dmg"));

    const UpdateRelease feed{{1, 2, 3}, digest, content.size()};
    const UpdateRelease probed{{1, 2, 3}, std::nullopt, std::nullopt};
    const auto package = UpdateFailure::of(UpdateError::invalidPackage);
    // Without a digest and size, changed or shortened bytes pass, but an empty file, a link and a
    // FIFO are still refused. The good file with a size of 100001 fails although its digest
    // matches, so the size counts by itself. A missing file is reported as a file error with
    // ENOENT, not as a bad package.
    struct Case {
        const char* file;
        UpdateRelease release;
        UpdateResult<void> result;
    } cases[] = {
        {"good.dmg", feed, {}},
        {"off.dmg", feed, package},
        {"short.dmg", feed, package},
        {"empty.dmg", feed, package},
        {"link.dmg", feed, package},
        {"fifo.dmg", feed, package},
        {"folder.dmg", feed, package},
        {"missing.dmg", feed, UpdateFailure::file(ENOENT)},
        {"good.dmg", UpdateRelease{{1, 2, 3}, digest, content.size() + 1}, package},
        {"off.dmg", probed, {}},
        {"short.dmg", probed, {}},
        {"empty.dmg", probed, package},
        {"link.dmg", probed, package},
        {"fifo.dmg", probed, package},
    };
    for (const Case& row : cases) {
        const auto result = row.release.checkBytes(folder.filePath(QString::fromLatin1(row.file)));
        EXPECT_EQ(result, row.result) << row.file << (row.release.sha256 ? " (feed)" : " (probed)");
    }
}

TEST(UpdateRelease, ProgressRule)
{
    using Action = UpdateProgress::Action;
    // A total of 0 or -1 gives no fraction to report, while 50 of 200 gives 0.25. The 268435456
    // limit holds for both numbers: 300000000 received bytes cancel even without a usable total,
    // and a total one over the limit cancels after only 10 bytes.
    struct Case {
        qint64 received;
        qint64 total;
        UpdateProgress progress;
    } cases[] = {
        {50, 0, {Action::none, 0}},
        {50, -1, {Action::none, 0}},
        {50, 200, {Action::report, 0.25}},
        {268435456, 268435456, {Action::report, 1}},
        {300000000, 0, {Action::cancel, 0}},
        {300000000, -1, {Action::cancel, 0}},
        {10, 268435457, {Action::cancel, 0}},
    };
    for (const Case& row : cases)
        EXPECT_EQ(UpdateProgress::of(row.received, row.total), row.progress) << row.received << "/" << row.total;
}

TEST(UpdateRelease, AnImageCutShortWhileItIsHashedFailsTheCheck)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("image.dmg"));
    // 64 MiB keep the hashing busy long enough for a cut to land in the middle of it.
    QByteArray content(64 << 20, '\0');
    for (qsizetype i = 0; i < content.size(); i += 4096)
        content[i] = char(i / 4096);
    const UpdateRelease release{{1, 2, 3}, Sha256::text(Sha256::of(content)), content.size()};

    // The hash of a file that holds less than it held when it was looked at fails, as a mapping
    // of it would have stopped the process.
    writeFile(path, content);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file is opened first and cut afterwards, so the handle stays valid while the size
        // passed on is out of date: 64 MiB expected, 32 MiB left.
        ASSERT_EQ(truncate(QFile::encodeName(path).constData(), content.size() / 2), 0);
        EXPECT_EQ(Sha256::ofFile(file.handle(), content.size()), UpdateResult<Sha256::Digest>(UpdateError::invalidPackage));
        // A size below what the file holds, 16 MiB of 32 MiB, is an error too; no digest of a
        // leading part is returned.
        EXPECT_EQ(Sha256::ofFile(file.handle(), content.size() / 4), UpdateResult<Sha256::Digest>(UpdateError::invalidPackage));
    }

    // The same while checkBytes reads: whatever the moment of the cut, the check fails (or it
    // had read every byte before the cut), and this process goes on.
    int failed = 0;
    for (int round = 0; round < 4; ++round) {
        // The round before left the file cut, so the full content is written again.
        writeFile(path, content);
        std::atomic<bool> started{false};
        std::thread cutter([&] {
            // Waiting for the flag keeps the cut from happening while the thread is still
            // starting, before checkBytes is about to run.
            while (!started.load())
                std::this_thread::yield();
            EXPECT_EQ(truncate(QFile::encodeName(path).constData(), content.size() / (2 + round)), 0);
        });
        started = true;
        const UpdateResult<void> result = release.checkBytes(path);
        // The thread uses `started` and `round` by reference, so it must end before the round
        // does.
        cutter.join();
        EXPECT_TRUE(result.ok() || result == UpdateResult<void>(UpdateError::invalidPackage)) << round;
        failed += result.ok() ? 0 : 1;
    }
    // No thread is running now and the file is down to a fifth of its size, so here failure is the
    // only right result.
    EXPECT_EQ(release.checkBytes(path), UpdateResult<void>(UpdateError::invalidPackage));
    // The count depends on timing, so it is recorded and not tested.
    RecordProperty("failedWhileCut", failed);
}
