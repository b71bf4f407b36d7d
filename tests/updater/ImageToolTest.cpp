/*
 * These tests run the disk image tool as a separate process and judge it by its exit code and by
 * what it leaves on disk. Most payloads are tar archives built in memory, and writeImage turns
 * them into images by adding a placeholder byte and a footer. attach then unpacks such an image
 * into a mount point, which is an ordinary folder, and detach empties that folder again. The exit
 * codes tell three outcomes apart: 0 for done, 1 for a refused image or mount point, 2 for a
 * malformed command line. A canary folder beside the mount point shows whether anything was
 * written or deleted outside it.
 */
#include "ReleaseFixture.h"
#include "Rerun.h"

#include "hdiutil/Extraction.h"
#include "updater/BundleScan.h"
#include "updater/SignedImage.h"

#include "support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessera;
using tessera::hdiutil::Extraction;
using tessera::test::ReleaseFixture;
using tessera::test::Rerun;
using tessera::test::TarWriter;

namespace {

const QString kTool = QStringLiteral(TESSERA_HDIUTIL_TOOL);

// The tool takes these flags in exactly this order. ArgumentsAndMountPoints swaps the first two
// and expects exit code 2, so a reordering here would break the other tests before an image is
// looked at.
int attach(const QString& mount, const QString& image)
{
    return ReleaseFixture::run(kTool, {QStringLiteral("attach"), QStringLiteral("-nobrowse"), QStringLiteral("-readonly"),
                                       QStringLiteral("-noautoopen"), QStringLiteral("-mountpoint"), mount, image});
}

// The -force at the end is part of the accepted form: the same call without it ends with 2.
int detach(const QString& mount)
{
    return ReleaseFixture::run(kTool, {QStringLiteral("detach"), mount, QStringLiteral("-force")});
}

// An image of any payload; the tool reads only its layout, never its signature.
void writeImage(const QString& path, const QByteArray& payload)
{
    // The layout is payload, one byte in the signature's place, footer. The 1 given to SignedImage
    // is the length of that "x", so the two have to change together.
    ReleaseFixture::write(path, payload + QByteArray("x") + SignedImage{payload.size(), 1}.footer());
}

mode_t modeOf(const QString& path)
{
    // lstat describes a link itself and not its target. If it fails, the zeroed struct yields mode
    // 0, which then fails the comparison with 0555 instead of passing on stale data.
    struct stat status {};
    lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode;
}

class ImageTool : public ::testing::Test {
protected:
    QString folder(const QString& name)
    {
        // mkpath also succeeds when the folder exists, so a loop can ask for the same mount point
        // in every round and get it back with whatever the last round left inside.
        const QString path = m_folder.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    void makeCanary()
    {
        ReleaseFixture::write(m_folder.filePath(QStringLiteral("canary/keep.txt")), "untouched");
    }
    // An added file such as canary/evil changes this listing just as a deleted keep.txt does, so
    // one comparison covers both writing and deleting outside the mount point.
    bool canaryIntact() const { return ReleaseFixture::listing(m_folder.filePath(QStringLiteral("canary"))) == QStringList{QStringLiteral("keep.txt")}; }

    // GoogleTest constructs a new fixture object for each test, so each one starts with an empty
    // folder that goes away with the object.
    QTemporaryDir m_folder;
};

}

TEST_F(ImageTool, AttachGivesTheBundleAndDetachRemovesIt)
{
    if (!Rerun::unprivileged())
        return;
    ReleaseFixture fixture;
    const QString bundle = fixture.path(QStringLiteral("release/Tessera.app"));
    ASSERT_TRUE(fixture.makeBundle(bundle, {}));
    const QString image = fixture.path(QStringLiteral("release.dmg"));
    ASSERT_TRUE(fixture.makeImage(bundle, image));
    const QString mount = folder(QStringLiteral("mount"));
    ASSERT_EQ(attach(mount, image), 0);
    // The expected list puts the bundle folder first and then the source bundle's own listing with
    // "Tessera.app/" in front of each entry. A file that is missing, extra or renamed in the mount
    // point makes the lists differ.
    EXPECT_EQ(ReleaseFixture::listing(mount), QStringList{QStringLiteral("Tessera.app")} + [&] {
        QStringList inside;
        for (const QString& entry : ReleaseFixture::listing(bundle))
            inside.append(QStringLiteral("Tessera.app/") + entry);
        return inside;
    }());
    const auto original = BundleScan::of(bundle);
    const auto extracted = BundleScan::of(mount + QStringLiteral("/Tessera.app"));
    ASSERT_TRUE(original.ok() && extracted.ok());
    EXPECT_EQ(extracted.value(), original.value());
    // The mask 07777 drops the file type and keeps the permission and special bits. The folder has
    // no write bit even for its owner, so an ordinary user cannot delete what lies inside until
    // the mode is changed, which is what makes the detach below a real test.
    EXPECT_EQ(modeOf(mount + QStringLiteral("/Tessera.app/Contents/Resources/Locked")) & 07777, 0555u);

    // Detaching neither follows a link out nor stops at a read-only folder; the mount point stays.
    makeCanary();
    // The link is planted after attaching, so it is not part of the image. A detach that descended
    // through it would delete keep.txt in the canary folder; removing the link itself leaves that
    // file alone.
    ASSERT_EQ(symlink(QFile::encodeName(m_folder.filePath(QStringLiteral("canary"))).constData(),
                      QFile::encodeName(mount + QStringLiteral("/out")).constData()),
              0);
    EXPECT_EQ(detach(mount), 0);
    EXPECT_TRUE(QFileInfo(mount).isDir());
    EXPECT_TRUE(ReleaseFixture::listing(mount).isEmpty());
    EXPECT_TRUE(canaryIntact());
}

TEST_F(ImageTool, ModesWithoutSpecialBitsAndOwnersOfTheCaller)
{
    TarWriter payload;
    // The archive names 4321 as owner and group, yet the checks below expect the ids of the
    // running process. The sticky bit goes as well: 01777 in the archive becomes 0777 on disk.
    payload.owner(4321, 4321).folder(QStringLiteral("shared"), 01777).file(QStringLiteral("shared/run"), "#!/bin/sh\n", 0750);
    // An ordinary user cannot create a file in a folder of mode 0500, so this pair passes there if
    // the folder gets its final mode after its contents are written.
    payload.folder(QStringLiteral("closed"), 0500).file(QStringLiteral("closed/inside"), "x", 0400);
    const QString image = m_folder.filePath(QStringLiteral("modes.dmg"));
    writeImage(image, payload.finish());
    const QString mount = folder(QStringLiteral("mount"));
    ASSERT_EQ(attach(mount, image), 0);
    struct Case {
        const char* path;
        mode_t mode;
    } cases[] = {{"shared", 0777}, {"shared/run", 0750}, {"closed", 0500}, {"closed/inside", 0400}};
    for (const Case& row : cases) {
        struct stat status {};
        // A missing entry ends the test here, since the three comparisons after it would otherwise
        // read a zeroed struct.
        ASSERT_EQ(lstat(QFile::encodeName(mount + u'/' + QLatin1String(row.path)).constData(), &status), 0) << row.path;
        EXPECT_EQ(status.st_mode & 07777, row.mode) << row.path;
        EXPECT_EQ(status.st_uid, geteuid()) << row.path;
        EXPECT_EQ(status.st_gid, getegid()) << row.path;
    }
    EXPECT_EQ(detach(mount), 0);
    EXPECT_TRUE(ReleaseFixture::listing(mount).isEmpty());
}

TEST_F(ImageTool, RefusedImagesLeaveTheMountPointEmpty)
{
    makeCanary();
    const QString canary = m_folder.filePath(QStringLiteral("canary"));
    using Build = std::function<void(TarWriter&)>;
    const QByteArray plist = "<plist><dict/></plist>\n";
    // Each row adds its entries behind a harmless bundle. The row with x and y shows why links
    // cannot be judged one at a time: "y/.." stays inside as long as y is an ordinary folder, but
    // once y points to "." the same path leads to the parent of the mount point.
    struct Case {
        const char* name;
        Build build;
    } cases[] = {
        {"parent component", [](TarWriter& t) { t.file(QStringLiteral("../canary/evil"), "x"); }},
        {"absolute path", [&](TarWriter& t) { t.file(canary + QStringLiteral("/evil"), "x"); }},
        {"dot component", [](TarWriter& t) { t.folder(QStringLiteral("a")).file(QStringLiteral("a/./b"), "x"); }},
        {"empty component", [](TarWriter& t) { t.folder(QStringLiteral("a")).file(QStringLiteral("a//b"), "x"); }},
        {"absolute link", [&](TarWriter& t) { t.link(QStringLiteral("out"), canary).file(QStringLiteral("out/evil"), "x"); }},
        {"link climbing out", [](TarWriter& t) { t.link(QStringLiteral("up"), QStringLiteral("../canary")).file(QStringLiteral("up/evil"), "x"); }},
        {"link a later link turns outward", [](TarWriter& t) { t.link(QStringLiteral("x"), QStringLiteral("y/..")).link(QStringLiteral("y"), QStringLiteral(".")); }},
        {"file through an inner link", [](TarWriter& t) {
             // The link b leads to a folder inside the image and would be harmless by itself. What
             // is refused is a later entry whose path passes through it.
             t.folder(QStringLiteral("a")).link(QStringLiteral("b"), QStringLiteral("a")).file(QStringLiteral("b/evil"), "x");
         }},
        {"file below a missing folder", [](TarWriter& t) { t.file(QStringLiteral("nowhere/evil"), "x"); }},
        {"file below a file", [](TarWriter& t) { t.file(QStringLiteral("a"), "x").file(QStringLiteral("a/b"), "x"); }},
        {"repeated name", [&](TarWriter& t) { t.file(QStringLiteral("Info.plist"), plist).file(QStringLiteral("Info.plist"), "<plist/>"); }},
        {"repeated folder", [](TarWriter& t) { t.folder(QStringLiteral("a")).folder(QStringLiteral("a/")); }},
        {"hard link", [&](TarWriter& t) { t.file(QStringLiteral("a"), "x").hardLink(QStringLiteral("b"), canary + QStringLiteral("/keep.txt")); }},
        {"FIFO", [](TarWriter& t) { t.fifo(QStringLiteral("pipe")); }},
        {"device", [](TarWriter& t) { t.device(QStringLiteral("null")); }},
        {"set-user file", [](TarWriter& t) { t.file(QStringLiteral("helper"), "#!/bin/sh\n", 04755); }},
        {"set-group folder", [](TarWriter& t) { t.folder(QStringLiteral("group"), 02755); }},
        {"2 GiB sparse entry", [](TarWriter& t) { t.sparse(QStringLiteral("big"), qint64(2) << 30); }},
        {"more than 1 GiB in all", [](TarWriter& t) {
             // Neither file breaks the limit alone: 600 MiB is below 1 GiB, while the sum of 1200
             // MiB is above it. The row therefore tests the running total and not the size of one
             // entry.
             t.sparse(QStringLiteral("first"), qint64(600) << 20).sparse(QStringLiteral("second"), qint64(600) << 20);
         }},
        {"name longer than a file system allows", [](TarWriter& t) { t.file(QString(256, u'n'), "x"); }},
        {"link target longer than a link can be", [](TarWriter& t) { t.link(QStringLiteral("l"), QStringLiteral("a/").repeated(2048)); }},
        {"too deep", [](TarWriter& t) {
             // The loop adds 66 folders, from "d" down to a path of 66 components. Parents come
             // before children, so the refusal cannot come from a missing folder.
             QString path = QStringLiteral("d");
             for (int depth = 0; depth < 66; ++depth, path += QStringLiteral("/d"))
                 t.folder(path);
         }},
    };
    for (const Case& row : cases) {
        TarWriter payload;
        // These valid entries come first in the archive, so a tool that wrote while still checking
        // would leave Tessera.app behind and fail the empty listing below.
        payload.folder(QStringLiteral("Tessera.app")).file(QStringLiteral("Tessera.app/kept"), "fine");
        row.build(payload);
        const QByteArray bytes = payload.finish();
        // The checks before anything is written refuse it already, in memory as on disk.
        EXPECT_FALSE(Extraction::check(bytes).isEmpty()) << row.name;
        // Image and mount point keep their names from row to row. The image is overwritten, and
        // the mount point has to be empty again, or the next row would be refused for the wrong
        // reason.
        const QString image = m_folder.filePath(QStringLiteral("refused.dmg"));
        writeImage(image, bytes);
        const QString mount = folder(QStringLiteral("mount"));
        EXPECT_EQ(attach(mount, image), 1) << row.name;
        EXPECT_TRUE(ReleaseFixture::listing(mount).isEmpty()) << row.name;
        EXPECT_TRUE(canaryIntact()) << row.name;
        // Listing the whole temporary folder also catches a file written beside the mount point,
        // where neither the canary nor the mount point's own listing would show it.
        EXPECT_EQ(ReleaseFixture::listing(m_folder.path()), (QStringList{QStringLiteral("canary"), QStringLiteral("canary/keep.txt"), QStringLiteral("mount"),
                                                                        QStringLiteral("refused.dmg")}))
            << row.name;
    }
    // 1 GiB in all is still taken.
    TarWriter payload;
    // Twice 512 MiB is exactly 1024 MiB, so this pins the limit as inclusive, against the 1200 MiB
    // refused above.
    payload.sparse(QStringLiteral("first"), qint64(512) << 20).sparse(QStringLiteral("second"), qint64(512) << 20);
    const QByteArray bytes = payload.finish();
    // check returns the reason for a refusal, so an empty string means that the payload is
    // accepted.
    EXPECT_EQ(Extraction::check(bytes), QString());
    writeImage(m_folder.filePath(QStringLiteral("limit.dmg")), bytes);
    const QString mount = folder(QStringLiteral("limit"));
    EXPECT_EQ(attach(mount, m_folder.filePath(QStringLiteral("limit.dmg"))), 0);
    EXPECT_EQ(QFileInfo(mount + QStringLiteral("/second")).size(), qint64(512) << 20);
    EXPECT_EQ(detach(mount), 0);
}

TEST_F(ImageTool, EntryLimit)
{
    // A hundred thousand files are made much faster in memory, where there is one.
    QTemporaryDir memory(QStringLiteral("/dev/shm/tessera-entries-XXXXXX"));
    // QTemporaryDir is invalid where /dev/shm does not exist, and an ordinary folder takes its
    // place. Either way the mount point starts out empty, as attach demands.
    const QString mount = memory.isValid() ? memory.path() : folder(QStringLiteral("mount"));
    auto image = [&](int entries) {
        TarWriter payload;
        payload.folder(QStringLiteral("a"));
        // The count starts at 1 because the folder "a" is itself an entry: for 100000 the archive
        // holds that folder and 99999 files.
        for (int index = 1; index < entries; ++index)
            payload.file(QStringLiteral("a/%1").arg(index), {});
        const QString path = m_folder.filePath(QStringLiteral("%1.dmg").arg(entries));
        writeImage(path, payload.finish());
        return path;
    };
    EXPECT_EQ(attach(mount, image(100000)), 0);
    // The mount point has to be emptied before the second attach. Otherwise the exit code 1
    // expected there could come from a folder in use and would say nothing about the limit.
    EXPECT_EQ(detach(mount), 0);
    EXPECT_EQ(attach(mount, image(100001)), 1);
    EXPECT_TRUE(ReleaseFixture::listing(mount).isEmpty());
}

TEST_F(ImageTool, ArgumentsAndMountPoints)
{
    TarWriter payload;
    payload.file(QStringLiteral("a"), "x");
    const QString image = m_folder.filePath(QStringLiteral("a.dmg"));
    writeImage(image, payload.finish());
    const QString mount = folder(QStringLiteral("mount"));
    // Among these are an attach without -mountpoint, one with two flags swapped, and a detach
    // without -force or with another flag in its place. The image and mount point named are
    // usable, so the arguments themselves are what is wrong.
    const QStringList wrong[] = {
        {},
        {QStringLiteral("attach"), mount, image},
        {QStringLiteral("attach"), QStringLiteral("-nobrowse"), QStringLiteral("-readonly"), QStringLiteral("-noautoopen"), mount, image},
        {QStringLiteral("attach"), QStringLiteral("-readonly"), QStringLiteral("-nobrowse"), QStringLiteral("-noautoopen"), QStringLiteral("-mountpoint"), mount, image},
        {QStringLiteral("detach"), mount},
        {QStringLiteral("detach"), mount, QStringLiteral("-quiet")},
        {QStringLiteral("eject"), mount, QStringLiteral("-force")},
    };
    for (const QStringList& arguments : wrong)
        EXPECT_EQ(ReleaseFixture::run(kTool, arguments), 2) << arguments.join(u' ').toStdString();

    // A mount point that is not an empty folder is refused and left as it was.
    ReleaseFixture::write(mount + QStringLiteral("/present"), "mine");
    EXPECT_EQ(attach(mount, image), 1);
    EXPECT_EQ(ReleaseFixture::listing(mount), QStringList{QStringLiteral("present")});
    // The first path does not exist and the next is a file, not a folder. The link further down
    // points to an empty folder that would be accepted under its own name, but is refused through
    // the link by attach and detach alike.
    EXPECT_EQ(attach(m_folder.filePath(QStringLiteral("missing")), image), 1);
    EXPECT_EQ(attach(mount + QStringLiteral("/present"), image), 1);
    QFile::link(folder(QStringLiteral("real")), m_folder.filePath(QStringLiteral("linked")));
    EXPECT_EQ(attach(m_folder.filePath(QStringLiteral("linked")), image), 1);
    EXPECT_EQ(detach(m_folder.filePath(QStringLiteral("linked"))), 1);
    // Not an image: no footer, or a payload that is no archive.
    ReleaseFixture::write(m_folder.filePath(QStringLiteral("plain.dmg")), "not an image");
    // writeImage gives this file a proper footer around 4096 bytes that are no tar archive, so it
    // gets past the point where plain.dmg fails and is refused for its payload.
    writeImage(m_folder.filePath(QStringLiteral("noise.dmg")), QByteArray(4096, '\x5a'));
    const QString empty = folder(QStringLiteral("empty"));
    EXPECT_EQ(attach(empty, m_folder.filePath(QStringLiteral("plain.dmg"))), 1);
    EXPECT_EQ(attach(empty, m_folder.filePath(QStringLiteral("noise.dmg"))), 1);
    EXPECT_TRUE(ReleaseFixture::listing(empty).isEmpty());
}
