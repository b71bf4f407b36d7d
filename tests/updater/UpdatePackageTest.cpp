/*
 * Tests the path of an update package from a signed disk image to the swapped application:
 * verifying the image, extracting and staging its bundle, installing it, and cleaning up. The
 * fixture sets up an installed 1.0.0 bundle and a context of tools and folders, and the tests
 * offer it images for 1.1.0, good or spoiled in one respect. A refusal is judged by its error and
 * by what remains on disk, since a failed step must leave the target as it was and no temporary
 * folder behind. The staged copy lives as long as the prepared update that owns it, so several
 * tests release that object before they look at the folders.
 */
#include "FileSizeLimit.h"
#include "ReleaseFixture.h"
#include "Rerun.h"

#include "platform/PropertyList.h"
#include "updater/BundleScan.h"
#include "updater/FileTree.h"
#include "updater/ReplacementFolder.h"
#include "updater/UpdatePackage.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tessera;
using tessera::test::ReleaseFixture;
using tessera::test::Rerun;
using tessera::test::TarWriter;

namespace {

// kNext has to stay newer than kInstalled: prepare refuses a release that is not newer before it
// reads the image, and the other tests would then fail for that reason.
const UpdateVersion kInstalled{1, 0, 0};
const UpdateVersion kNext{1, 1, 0};

// Gives nullopt when the property list cannot be read, which compares unequal to any expected
// version. A list that is read but lacks the key gives an empty string instead.
std::optional<QString> versionOf(const QString& bundle)
{
    const auto values = PropertyList::read(bundle + QStringLiteral("/Contents/Info.plist"));
    if (!values)
        return std::nullopt;
    return values->value(QStringLiteral("CFBundleShortVersionString")).toString();
}

// GoogleTest builds a new object and calls SetUp for each test, so every test begins with its own
// folders and a fresh 1.0.0 bundle at m_target, and may damage them freely.
class UpdatePackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fixture = std::make_unique<ReleaseFixture>();
        m_context = m_fixture->context();
        m_target = path(QStringLiteral("Applications/Tessera.app"));
        ReleaseFixture::Bundle installed;
        installed.version = kInstalled.description();
        ASSERT_TRUE(m_fixture->makeBundle(m_target, installed));
    }

    QString path(const QString& relative) const { return m_fixture->path(relative); }

    // A signed release bundle of its own folder.
    QString releaseBundle(const QString& name, const ReleaseFixture::Bundle& values = {})
    {
        // The bundle itself has to be called Tessera.app, so the given name goes into the folder
        // above it and keeps several releases of one test apart.
        const QString bundle = path(name + QStringLiteral("/Tessera.app"));
        // ASSERT macros need a function that returns void; helpers that return a value use EXPECT,
        // which records the failure and goes on.
        EXPECT_TRUE(m_fixture->makeBundle(bundle, values));
        return bundle;
    }

    QString imageOf(const QString& bundle, const QString& name)
    {
        const QString image = path(QStringLiteral("images/") + name + QStringLiteral(".dmg"));
        EXPECT_TRUE(m_fixture->makeImage(bundle, image));
        return image;
    }

    // Signs arbitrary bytes as an image. Payloads that no ordinary bundle would produce thus get
    // past the signature check and reach the later steps under test.
    QString signedImage(const QByteArray& payload, const QString& name)
    {
        const QString image = path(QStringLiteral("images/") + name + QStringLiteral(".dmg"));
        // mkpath also succeeds when the folder is already there, so repeated calls in one test are
        // fine.
        QDir().mkpath(path(QStringLiteral("images")));
        EXPECT_TRUE(m_fixture->signPayload(payload, image));
        return image;
    }

    // The release is derived from the image itself, so its byte check passes and a refusal has to
    // come from another step.
    UpdateResult<PreparedUpdatePointer> prepare(const QString& image, const UpdateVersion& current = kInstalled)
    {
        return UpdatePackage::prepare(image, ReleaseFixture::releaseOf(image, kNext), current, m_target, m_context);
    }

    // No mount folder and no staging folder is left anywhere.
    void expectNothingLeft(const QString& what, const QStringList& temporary = {})
    {
        // Entries that a test placed in the temporary folder itself are passed in as the exact
        // listing expected; by default the folder must be empty.
        EXPECT_EQ(ReleaseFixture::listing(m_context.temporary), temporary) << what.toStdString();
        EXPECT_TRUE(ReleaseFixture::listing(m_context.cache).isEmpty()) << what.toStdString();
        // Hidden entries are listed too, because a staging folder beside the target has a name
        // that begins with a dot and would otherwise go unnoticed.
        EXPECT_EQ(QDir(path(QStringLiteral("Applications"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Tessera.app")})
            << what.toStdString();
        EXPECT_EQ(versionOf(m_target), kInstalled.description()) << what.toStdString();
    }

    std::unique_ptr<ReleaseFixture> m_fixture;
    // Held by value: a test copies it and changes one field to spoil a single condition, while
    // m_context still describes the working set-up.
    PackageContext m_context;
    QString m_target;
};

}

TEST_F(UpdatePackageTest, HostileImagesAreStoppedByTheExtraction)
{
    const QString bundle = releaseBundle(QStringLiteral("release"));
    // The canary lies directly in the temporary folder, beside the folders that prepare creates
    // there, so an entry such as "../canary/evil" would land in it if the extraction followed the
    // path.
    const QString canary = m_context.temporary + QStringLiteral("/canary");
    ReleaseFixture::write(canary + QStringLiteral("/keep.txt"), "untouched");
    const QStringList canaryListing{QStringLiteral("canary"), QStringLiteral("canary/keep.txt")};
    using Build = std::function<void(TarWriter&)>;
    // Each row adds its entries behind a complete, valid bundle, so the refusal is due to them
    // alone. The cast in the sparse row is needed: 2 << 30 is 2147483648, one more than a 32-bit
    // int can hold.
    struct Case {
        const char* name;
        Build build;
    } cases[] = {
        {"parent component", [](TarWriter& t) { t.file(QStringLiteral("../canary/evil"), "x"); }},
        {"absolute path", [&](TarWriter& t) { t.file(canary + QStringLiteral("/evil"), "x"); }},
        {"link out, then a file through it", [&](TarWriter& t) { t.link(QStringLiteral("out"), canary).file(QStringLiteral("out/evil"), "x"); }},
        {"relative link out, then a file through it", [](TarWriter& t) {
             // A relative link is resolved from the folder that holds it, so "up" leads from the
             // top of the extracted tree to the neighbouring canary.
             t.link(QStringLiteral("up"), QStringLiteral("../canary")).file(QStringLiteral("up/evil"), "x");
         }},
        {"hard link", [&](TarWriter& t) { t.hardLink(QStringLiteral("Tessera.app/Contents/hard"), canary + QStringLiteral("/keep.txt")); }},
        {"FIFO", [](TarWriter& t) { t.fifo(QStringLiteral("pipe")); }},
        {"set-user file", [](TarWriter& t) { t.file(QStringLiteral("helper"), "#!/bin/sh\n", 04755); }},
        {"2 GiB sparse entry", [](TarWriter& t) { t.sparse(QStringLiteral("big"), qint64(2) << 30); }},
    };
    for (const Case& row : cases) {
        TarWriter payload;
        payload.tree(bundle, QStringLiteral("Tessera.app"));
        row.build(payload);
        const QString image = signedImage(payload.finish(), QStringLiteral("hostile"));
        // Everything before the extraction accepts the image.
        EXPECT_TRUE(UpdatePackage::verifyImage(image, ReleaseFixture::releaseOf(image, kNext), m_context).ok()) << row.name;
        const auto prepared = prepare(image);
        ASSERT_FALSE(prepared.ok()) << row.name;
        EXPECT_TRUE(prepared.error().is(UpdateError::invalidPackage)) << row.name;
        expectNothingLeft(QString::fromLatin1(row.name), canaryListing);
        // A file written through a path or link would show up as a second name here, even if the
        // extraction reported a failure afterwards.
        EXPECT_EQ(ReleaseFixture::listing(canary), QStringList{QStringLiteral("keep.txt")}) << row.name;
    }
    // The same bundle alone goes through.
    TarWriter payload;
    // This is the counterpart to the rows: without it, a set-up in which each image is refused
    // would pass the loop as well.
    payload.tree(bundle, QStringLiteral("Tessera.app"));
    const auto prepared = prepare(signedImage(payload.finish(), QStringLiteral("plain")));
    ASSERT_TRUE(prepared.ok());
    EXPECT_TRUE(prepared.value()->inPlace());
    EXPECT_EQ(ReleaseFixture::listing(m_context.temporary), canaryListing);
}

TEST_F(UpdatePackageTest, StagingRefusals)
{
    using Make = std::function<QString()>;
    // Starts from the default bundle and applies one change, so every row differs from an
    // acceptable release in a single respect.
    auto values = [](const std::function<void(ReleaseFixture::Bundle&)>& change) {
        ReleaseFixture::Bundle result;
        change(result);
        return result;
    };
    // The image is a function, so it is built only when its row runs. The context is a plain
    // value, settled while the table is built, which is why the last row calls its lambda on the
    // spot.
    struct Case {
        const char* name;
        Make image;
        PackageContext context;
    } cases[] = {
        {"another executable", [&] { return imageOf(releaseBundle(QStringLiteral("executable"), values([](auto& b) { b.executable = QStringLiteral("Other"); })), QStringLiteral("executable")); }, m_context},
        {"another team", [&] { return imageOf(releaseBundle(QStringLiteral("team"), values([](auto& b) { b.team = ReleaseFixture::kOtherTeam; })), QStringLiteral("team")); }, m_context},
        {"another identifier", [&] { return imageOf(releaseBundle(QStringLiteral("identifier"), values([](auto& b) { b.identifier = QStringLiteral("com.brenvale.other"); })), QStringLiteral("identifier")); }, m_context},
        {"a bundle of another version", [&] { return imageOf(releaseBundle(QStringLiteral("version"), values([](auto& b) { b.version = QStringLiteral("1.2.0"); })), QStringLiteral("version")); }, m_context},
        {"\"Tessera.app\" is a link", [&] {
             TarWriter payload;
             // The real bundle is stored as Real.app and only a link bears the expected name, so
             // following the link would find a properly signed bundle.
             payload.tree(releaseBundle(QStringLiteral("linked")), QStringLiteral("Real.app")).link(QStringLiteral("Tessera.app"), QStringLiteral("Real.app"));
             return signedImage(payload.finish(), QStringLiteral("linked"));
         }, m_context},
        {"a file changed after signing", [&] {
             const QString bundle = releaseBundle(QStringLiteral("changed"));
             // makeBundle has already signed the bundle, so this write breaks its signature. The
             // image is made and signed afterwards and is therefore valid itself; only the check
             // of the bundle can notice the change.
             ReleaseFixture::write(bundle + QStringLiteral("/Contents/MacOS/Tessera"), "#!/bin/sh\nexit 1\n", 0755);
             return imageOf(bundle, QStringLiteral("changed"));
         }, m_context},
        {"a running application without a team", [&] { return imageOf(releaseBundle(QStringLiteral("unteamed")), QStringLiteral("unteamed")); }, [&] {
             PackageContext context = m_context;
             // Without this entry there is no team to compare the new bundle with, and that has to
             // end in a refusal, not in a skipped comparison.
             context.information.remove(QStringLiteral("TesseraUpdateTeam"));
             return context;
         }()},
    };
    for (const Case& row : cases) {
        const QString image = row.image();
        // The prepare helper passes m_context, so rows with a context of their own call the
        // function directly.
        const auto prepared = UpdatePackage::prepare(image, ReleaseFixture::releaseOf(image, kNext), kInstalled, m_target, row.context);
        ASSERT_FALSE(prepared.ok()) << row.name;
        EXPECT_TRUE(prepared.error().is(UpdateError::invalidPackage)) << row.name;
        expectNothingLeft(QString::fromLatin1(row.name));
    }
}

TEST_F(UpdatePackageTest, AReleaseThatIsNotNewerFailsBeforeTheImageIsRead)
{
    // The file does not exist, which makes the order of steps visible: invalidPackage means the
    // version was compared first, while ENOENT means the image was opened.
    const QString missing = path(QStringLiteral("images/missing.dmg"));
    const UpdateRelease release{kNext, QString(64, u'0'), 1000};
    // Covers an installed version equal to the offered 1.1.0, one that is newer in the last part
    // and one that is newer in the first.
    for (const UpdateVersion& current : {kNext, UpdateVersion{1, 1, 1}, UpdateVersion{2, 0, 0}}) {
        const auto prepared = UpdatePackage::prepare(missing, release, current, m_target, m_context);
        ASSERT_FALSE(prepared.ok());
        EXPECT_TRUE(prepared.error().is(UpdateError::invalidPackage)) << current.description().toStdString();
    }
    // With 1.0.0 installed the version check passes, and the same missing path now yields the file
    // error.
    const auto newer = UpdatePackage::prepare(missing, release, kInstalled, m_target, m_context);
    ASSERT_FALSE(newer.ok());
    EXPECT_EQ(newer.error(), UpdateFailure::file(ENOENT));
}

TEST_F(UpdatePackageTest, AFailedAttachLeavesNoFolder)
{
    // The noise carries a valid signature, so it gets as far as the attach and fails there because
    // the bytes hold no image.
    const QString noise = signedImage(QByteArray(8192, '\x5a'), QStringLiteral("noise"));
    const auto refused = prepare(noise);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().is(UpdateError::invalidPackage));
    expectNothingLeft(QStringLiteral("noise"));

    const QString image = imageOf(releaseBundle(QStringLiteral("release")), QStringLiteral("release"));
    PackageContext context = m_context;
    context.imageTool = path(QStringLiteral("no-such-tool"));
    const auto missing = UpdatePackage::prepare(image, ReleaseFixture::releaseOf(image, kNext), kInstalled, m_target, context);
    ASSERT_FALSE(missing.ok());
    // A tool that cannot be started is reported as a process failure, apart from a tool that ran
    // and rejected the image, which gives invalidPackage.
    EXPECT_EQ(missing.error().origin, UpdateFailure::Origin::process);
    expectNothingLeft(QStringLiteral("missing tool"));

    // This context still names the missing tool. Getting ENOENT as a file error, not a process
    // failure, shows that the temporary folder is needed before the tool is started.
    context.temporary = path(QStringLiteral("no-such-folder"));
    const auto unplaced = UpdatePackage::prepare(image, ReleaseFixture::releaseOf(image, kNext), kInstalled, m_target, context);
    ASSERT_FALSE(unplaced.ok());
    EXPECT_EQ(unplaced.error(), UpdateFailure::file(ENOENT));
}

TEST_F(UpdatePackageTest, AFailedCopyRemovesTheStagingFolder)
{
    ReleaseFixture::Bundle large;
    // The file of 2 << 20 bytes, 2097152, is twice the limit of 1048576 set below, so the copy
    // breaks off in the middle of it.
    large.extra = [](const QString& bundle) { ReleaseFixture::write(bundle + QStringLiteral("/Contents/Resources/large.bin"), QByteArray(2 << 20, 'L')); };
    const QString source = releaseBundle(QStringLiteral("large"), large);
    // Files may grow to 1 MiB only while the bundle is copied.
    const auto staged = [&] {
        // The limit is local to the lambda and ends with it, so neither the making of the source
        // before nor the checks after run under it.
        const test::FileSizeLimit limit(1 << 20);
        // stage takes the bundle folder directly, so no image has to be written or attached; the
        // image path only names a file that this test does not create.
        return UpdatePackage::stage(source, path(QStringLiteral("images/large.dmg")), UpdateRelease{kNext, std::nullopt, std::nullopt},
                                    m_target, m_context);
    }();
    ASSERT_FALSE(staged.ok());
    EXPECT_EQ(staged.error(), UpdateFailure::file(EFBIG));
    expectNothingLeft(QStringLiteral("failed copy"));
    EXPECT_TRUE(QDir(m_context.cache).exists()); // It was used, and is empty again.
}

TEST_F(UpdatePackageTest, ToolVerdicts)
{
    const QString image = imageOf(releaseBundle(QStringLiteral("release")), QStringLiteral("release"));
    const UpdateRelease release = ReleaseFixture::releaseOf(image, kNext);
    EXPECT_TRUE(UpdatePackage::verifyImage(image, release, m_context).ok());
    // Whatever way the tool ends without success, by an exit code or by a signal, counts as a
    // verdict against the image. Only a tool that does not start at all, tested after the loop, is
    // a process failure.
    struct Case {
        const char* name;
        QByteArray script;
    } cases[] = {
        {"refusal", "#!/bin/sh\nexit 3\n"},
        {"crash", "#!/bin/sh\nkill -SEGV $$\n"},
        {"hang-up", "#!/bin/sh\nkill -HUP $$\n"},
    };
    for (const Case& row : cases) {
        PackageContext context = m_context;
        context.assessmentTool = path(QStringLiteral("tools/") + QLatin1String(row.name));
        ReleaseFixture::write(context.assessmentTool, row.script, 0755);
        const auto result = UpdatePackage::verifyImage(image, release, context);
        ASSERT_FALSE(result.ok()) << row.name;
        EXPECT_TRUE(result.error().is(UpdateError::invalidPackage)) << row.name;
    }
    PackageContext context = m_context;
    context.assessmentTool = path(QStringLiteral("tools/missing"));
    const auto missing = UpdatePackage::verifyImage(image, release, context);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().origin, UpdateFailure::Origin::process);
    // The byte check and the image's signature come before the tool.
    UpdateRelease other = release;
    // One byte more than the real size is enough for a mismatch. The tool of m_context accepts
    // this image, as the first check showed, so the refusal comes from the size.
    other.size = *release.size + 1;
    EXPECT_TRUE(UpdatePackage::verifyImage(image, other, m_context).error().is(UpdateError::invalidPackage));
    // With no anchor left, the image's signature cannot be accepted. The working tool is put back
    // as well, so that the missing one cannot be the cause of the failure.
    context.anchors.clear();
    context.assessmentTool = m_context.assessmentTool;
    EXPECT_TRUE(UpdatePackage::verifyImage(image, release, context).error().is(UpdateError::invalidPackage));
}

TEST_F(UpdatePackageTest, PrepareInstallAndRelease)
{
    if (!Rerun::unprivileged())
        return;
    const QString source = releaseBundle(QStringLiteral("release"));
    // Scans of the new and the installed bundle are kept from before the update; after the swap
    // each must be found unchanged in the other's place.
    const auto expected = BundleScan::of(source);
    ASSERT_TRUE(expected.ok());
    const auto installedScan = BundleScan::of(m_target);
    auto prepared = prepare(imageOf(source, QStringLiteral("release")));
    ASSERT_TRUE(prepared.ok());
    PreparedUpdatePointer update = prepared.value();
    ASSERT_TRUE(update->inPlace());
    // The cache and the target share a file system here, so staging takes place directly inside
    // the cache folder.
    EXPECT_EQ(QFileInfo(*update->scratch).path(), m_context.cache);
    struct stat status {};
    // lstat does not follow links, so a link in place of the folder would show its own mode and
    // fail the comparison.
    ASSERT_EQ(lstat(QFile::encodeName(*update->scratch).constData(), &status), 0);
    // The mask drops the file type but keeps the special bits: exactly 0700 means access for the
    // owner alone and no set-user, set-group or sticky bit.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(BundleScan::of(update->staged()).value(), expected.value());
    EXPECT_EQ(ReleaseFixture::listing(m_context.temporary), QStringList());

    ASSERT_TRUE(UpdatePackage::install(*update, kInstalled, m_target, m_context).ok());
    EXPECT_EQ(versionOf(m_target), kNext.description());
    EXPECT_EQ(BundleScan::of(m_target).value(), expected.value());
    // Installing exchanges the two bundles, so the staging folder now holds the old version until
    // the prepared update is released.
    EXPECT_EQ(versionOf(update->staged()), kInstalled.description());
    EXPECT_EQ(BundleScan::of(update->staged()).value(), installedScan.value());
    // A second swap is refused: the installed version is no longer the one given.
    EXPECT_FALSE(UpdatePackage::install(*update, kInstalled, m_target, m_context).ok());

    // The path is copied because the object that holds it is about to go. Both update and prepared
    // refer to that object, so the folder disappears only after the reset and the assignment of a
    // failure.
    const QString scratch = *update->scratch;
    update.reset();
    prepared = UpdateFailure::of(UpdateError::installation);
    EXPECT_FALSE(QFileInfo::exists(scratch));
    EXPECT_TRUE(ReleaseFixture::listing(m_context.cache).isEmpty());
    EXPECT_EQ(versionOf(m_target), kNext.description());
}

TEST_F(UpdatePackageTest, AChangedInstallationMovesNothing)
{
    const QString image = imageOf(releaseBundle(QStringLiteral("release")), QStringLiteral("release"));
    // Each change is made between prepare and install, the time in which a user or another program
    // could touch either copy. The expected failure tells a copy that no longer matches from one
    // that is gone.
    struct Case {
        const char* name;
        std::function<void(const PreparedUpdate&)> change;
        UpdateFailure failure;
    } cases[] = {
        {"installed version changed", [&](const PreparedUpdate&) {
             QFile file(m_target + QStringLiteral("/Contents/Info.plist"));
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             // Only the version string changes, from 1.0.0 to 1.0.5, while install is still told
             // that 1.0.0 is installed.
             const QByteArray text = file.readAll().replace("<string>1.0.0</string>", "<string>1.0.5</string>");
             file.close();
             ReleaseFixture::write(file.fileName(), text);
         }, UpdateFailure::of(UpdateError::invalidPackage)},
        {"staged copy changed", [](const PreparedUpdate& update) {
             ReleaseFixture::write(update.staged() + QStringLiteral("/Contents/Resources/extra.txt"), "added");
         }, UpdateFailure::of(UpdateError::invalidPackage)},
        {"staged copy removed", [](const PreparedUpdate& update) { ASSERT_TRUE(FileTree::remove(update.staged())); }, UpdateFailure::file(ENOENT)},
    };
    for (const Case& row : cases) {
        const auto prepared = prepare(image);
        ASSERT_TRUE(prepared.ok()) << row.name;
        // The reference points into the object owned by prepared, which lives until the end of
        // this round; its staging folder goes with it before the next row prepares again.
        const PreparedUpdate& update = *prepared.value();
        row.change(update);
        // The state is recorded after the change and before install, so the comparisons below show
        // what install did and not what the row did.
        const QStringList target = ReleaseFixture::listing(m_target);
        const auto targetScan = BundleScan::of(m_target);
        const QStringList staged = ReleaseFixture::listing(update.staged());
        const auto result = UpdatePackage::install(update, kInstalled, m_target, m_context);
        ASSERT_FALSE(result.ok()) << row.name;
        EXPECT_EQ(result.error(), row.failure) << row.name;
        EXPECT_EQ(ReleaseFixture::listing(m_target), target) << row.name;
        // The listing compares names only; the scan also catches a bundle whose names are the same
        // but whose content was swapped.
        EXPECT_EQ(BundleScan::of(m_target), targetScan) << row.name;
        EXPECT_EQ(ReleaseFixture::listing(update.staged()), staged) << row.name;
        // Back to the installed application of the set-up.
        ASSERT_TRUE(FileTree::remove(m_target).ok());
        ReleaseFixture::Bundle installed;
        installed.version = kInstalled.description();
        ASSERT_TRUE(m_fixture->makeBundle(m_target, installed));
    }
}

TEST_F(UpdatePackageTest, InstallRefusals)
{
    const QString image = imageOf(releaseBundle(QStringLiteral("release")), QStringLiteral("release"));
    const auto prepared = prepare(image);
    ASSERT_TRUE(prepared.ok());
    // An update without a scratch folder is one the user installs by hand, so inPlace is false and
    // install has nothing to swap.
    const PreparedUpdate manual(prepared.value()->release, image, std::nullopt);
    EXPECT_FALSE(manual.inPlace());
    EXPECT_EQ(UpdatePackage::install(manual, kInstalled, m_target, m_context).error(), UpdateFailure::of(UpdateError::installation));
    // The prepared release is 1.1.0, so 1.1.0 and 1.2.0 as the current version both mean that it
    // is not newer. Here the error is installation, whereas prepare reports invalidPackage for the
    // same condition.
    for (const UpdateVersion& current : {kNext, UpdateVersion{1, 2, 0}})
        EXPECT_EQ(UpdatePackage::install(*prepared.value(), current, m_target, m_context).error(), UpdateFailure::of(UpdateError::installation));
    EXPECT_EQ(versionOf(m_target), kInstalled.description());
    // The refusals do not use up the staged copy: it is still there for a later install with the
    // right version.
    EXPECT_TRUE(QFileInfo(prepared.value()->staged()).isDir());
}

TEST_F(UpdatePackageTest, StagingBesideTheTargetWhenTheCacheIsElsewhere)
{
    // A bundle cannot be renamed from one file system to another, so a cache on a different mount
    // is no place to stage for a swap. The test needs a real second mount and is skipped where
    // there is none.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tessera-cache-XXXXXX"));
    if (!elsewhere.isValid() || ReplacementFolder::sameMount(elsewhere.path(), m_target))
        GTEST_SKIP() << "no second file system at /dev/shm";
    m_context.cache = elsewhere.filePath(QStringLiteral("com.brenvale.tessera"));
    auto prepared = prepare(imageOf(releaseBundle(QStringLiteral("release")), QStringLiteral("release")));
    ASSERT_TRUE(prepared.ok());
    ASSERT_TRUE(prepared.value()->inPlace());
    const QFileInfo scratch(*prepared.value()->scratch);
    // The staging folder is a sibling of the target, which puts both on one file system; its
    // leading dot keeps it out of ordinary listings.
    EXPECT_EQ(scratch.path(), QFileInfo(m_target).path());
    EXPECT_TRUE(scratch.fileName().startsWith(QStringLiteral(".Tessera-update-"))) << scratch.fileName().toStdString();
    ASSERT_TRUE(UpdatePackage::install(*prepared.value(), kInstalled, m_target, m_context).ok());
    EXPECT_EQ(versionOf(m_target), kNext.description());
    // prepared holds the last reference to the update, so giving it a failure removes the staging
    // folder.
    prepared = UpdateFailure::of(UpdateError::installation);
    // QFileInfo remembers what it has read from disk. The calls above only took the path apart, so
    // this is the first real look and its answer is current.
    EXPECT_FALSE(scratch.exists());
    EXPECT_TRUE(ReleaseFixture::listing(m_context.cache).isEmpty());
}

TEST_F(UpdatePackageTest, ManualWhenTheTargetCannotBeReplaced)
{
    const QString image = imageOf(releaseBundle(QStringLiteral("release")), QStringLiteral("release"));
    // A build tree holds the application.
    ReleaseFixture::write(path(QStringLiteral("CMakeCache.txt")), "# CMake\n");
    // The cache file lies in the folder above Applications, so the search for a build tree has to
    // go beyond the bundle's direct parent.
    ASSERT_FALSE(UpdatePackage::canReplace(m_target));
    const auto prepared = prepare(image);
    // A target that cannot be replaced is no error: prepare succeeds and hands back the image and
    // its release, without a staged copy.
    ASSERT_TRUE(prepared.ok());
    EXPECT_FALSE(prepared.value()->inPlace());
    EXPECT_EQ(prepared.value()->image, image);
    EXPECT_EQ(prepared.value()->release, ReleaseFixture::releaseOf(image, kNext));
    EXPECT_EQ(UpdatePackage::install(*prepared.value(), kInstalled, m_target, m_context).error(), UpdateFailure::of(UpdateError::installation));
    expectNothingLeft(QStringLiteral("manual"));
}

TEST(PackageContext, OfTheRunningApplication)
{
    const PackageContext context = PackageContext::running();
    // The expected paths are built from the test's own bundle folder, so the test holds only where
    // running() takes that bundle for the application.
    const QString macOS = tessera::test::bundleFolder() + QStringLiteral("/Contents/MacOS/");
    EXPECT_EQ(context.assessmentTool, macOS + QStringLiteral("tessera-spctl"));
    EXPECT_EQ(context.imageTool, macOS + QStringLiteral("tessera-hdiutil"));
    EXPECT_TRUE(QFileInfo(context.imageTool).isExecutable());
    EXPECT_TRUE(QFileInfo(macOS + QStringLiteral("tessera-open")).isExecutable());
    EXPECT_EQ(context.information.value(QStringLiteral("CFBundleIdentifier")).toString(), QStringLiteral("com.brenvale.tessera"));
    // Preparation refuses each package when this entry is missing, so the built bundle has to
    // carry it.
    EXPECT_TRUE(context.information.contains(QStringLiteral("TesseraUpdateTeam")));
    EXPECT_EQ(context.temporary, QDir::tempPath());
    // XDG_CACHE_HOME has to be set for this test; unset, it reads as an empty string and the
    // expected path would start at the root folder.
    EXPECT_EQ(context.cache, qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/com.brenvale.tessera"));
    // The build's bundle lies in a build tree, so it is never replaced in place.
    EXPECT_FALSE(UpdatePackage::canReplace(tessera::test::bundleFolder()));
}
