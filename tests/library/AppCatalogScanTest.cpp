/*
 * Builds small trees of application bundles on disk, runs AppCatalog::scan over them and compares
 * the entries, walked directories and inaccessible paths that come back. The scan helper feeds it
 * the base directories and places of one Fixtures tree, so the expected results depend on that
 * tree alone. Where a bundle is given no identifier, the expectations count on "com.example." plus
 * the bundle name in lower case. Two tests change state shared by the whole process, the preferred
 * languages and the global thread pool, and put it back before their first check can end the test.
 */
#include "Fixtures.h"

#include "library/AppCatalog.h"
#include "platform/System.h"
#include "support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using tessera::AppCatalog;
using tessera::Language;
using tessera::ScanResult;
using tessera::samples::SampleBundle;
using tessera::test::Fixtures;
using Keychain = AppCatalog::Keychain;

namespace {

// The defaults leave the keychain out and fix the language to English, so a test passes only what
// it is about. The places go in twice: once for the base directories to walk and once as the
// scan's own view of the system.
ScanResult scan(const Fixtures& fixtures, const QList<QUrl>& extra = {}, Keychain keychain = Keychain::skip,
                Language language = Language::english)
{
    return AppCatalog::scan(fixtures.places().baseDirectories(), extra, keychain, language, fixtures.places());
}

// Keeps the order of the copies, which the ordering test depends on. An id that was not found
// gives a default entry and so an empty list, and the comparison fails instead of the test
// crashing.
QStringList copyPaths(const ScanResult& result, const QString& id)
{
    QStringList paths;
    // The range is a member of the temporary entry that value() returns, so the loop keeps that
    // entry alive to its end. Going through a function that returns a reference into it would not
    // give that guarantee.
    for (const tessera::AppCopy& copy : result.entries.value(id).copies)
        paths.append(copy.url.toLocalFile());
    return paths;
}

// Sets access and modification time alike, in whole seconds. The assertion returns from this
// helper only: a failure is recorded, but the calling test carries on.
void setModified(const QUrl& url, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(url.toLocalFile()).constData(), times, 0), 0);
}

}

TEST(CatalogScan, OrdersTheCopiesOfOneApplicationByPlaceVersionDateAndPath)
{
    Fixtures fixtures;
    // Versions must be compared by number: as plain text "9.2" would sort after "10.0" and win.
    const QVariantMap newer = {{"CFBundleIdentifier", QStringLiteral("com.example.pages")}, {"CFBundleShortVersionString", QStringLiteral("10.0")}};
    const QVariantMap older = {{"CFBundleIdentifier", QStringLiteral("com.example.pages")}, {"CFBundleShortVersionString", QStringLiteral("9.2")}};
    // The highest version sits in the home folder on purpose. It still comes last, which shows
    // that place is weighed before version.
    fixtures.app("home/Applications/Pages.app", {{"CFBundleIdentifier", QStringLiteral("com.example.pages")}, {"CFBundleShortVersionString", QStringLiteral("99")}});
    fixtures.app("Applications/Old/Pages.app", older);
    fixtures.app("Applications/New/Pages.app", newer);

    // Equal versions: the later change first; equal times too: the path that sorts first.
    const QVariantMap same = {{"CFBundleIdentifier", QStringLiteral("com.example.same")}};
    // The time is set once the bundle is complete, because creating files in a folder renews its
    // modification time. Path order alone would give A, B, C; with B and C at 2000 and A at 1000
    // the result is B, C, A.
    setModified(fixtures.app("Applications/B/Same.app", same), 2000);
    setModified(fixtures.app("Applications/A/Same.app", same), 1000);
    setModified(fixtures.app("Applications/C/Same.app", same), 2000);

    const ScanResult result = scan(fixtures);
    EXPECT_EQ(copyPaths(result, "com.example.pages"),
              QStringList({fixtures.path("Applications/New/Pages.app"), fixtures.path("Applications/Old/Pages.app"),
                           fixtures.path("home/Applications/Pages.app")}));
    EXPECT_EQ(copyPaths(result, "com.example.same"),
              QStringList({fixtures.path("Applications/B/Same.app"), fixtures.path("Applications/C/Same.app"),
                           fixtures.path("Applications/A/Same.app")}));
    EXPECT_EQ(result.entries.value("com.example.pages").copies.first().version, "10.0");
    // Six bundles with two identifiers make two entries.
    EXPECT_EQ(result.entries.size(), 2);
}

TEST(CatalogScan, TheEntryIsThePreferredCopy)
{
    Fixtures fixtures;
    const QString id = QStringLiteral("com.example.tool");
    fixtures.app("home/Applications/Tool.app", {{"CFBundleIdentifier", id}, {"LSApplicationCategoryType", QStringLiteral("public.app-category.games")}});
    fixtures.app("Applications/Utilities/Toolbox.app", {{"CFBundleIdentifier", id}}, [](SampleBundle& bundle) {
        // Only a Chinese display name is given, so the English scan still names the entry Toolbox
        // and the translation goes into localizedNames.
        bundle.localizations = {{"zh-Hans", {{"CFBundleDisplayName", "工具"}}}};
    });
    const tessera::AppEntry entry = scan(fixtures).entries.value(id);
    EXPECT_EQ(entry.id, id);
    EXPECT_EQ(entry.name, "Toolbox");
    EXPECT_EQ(entry.localizedNames, (QHash<Language, QString>{{Language::chinese, "工具"}}));
    // Only the home copy declares a category. An empty value here shows that fields are taken from
    // the preferred copy and not filled in from the others.
    EXPECT_EQ(entry.category, "");
    EXPECT_TRUE(entry.utility);
    // Asserted, not just expected, because the next line indexes the list and must not run on an
    // empty one.
    ASSERT_EQ(entry.copies.size(), 2);
    EXPECT_EQ(entry.copies[0].url, fixtures.url("Applications/Utilities/Toolbox.app"));
}

TEST(CatalogScan, CountsABundleReachedByTwoRoutesOnce)
{
    Fixtures fixtures;
    const QUrl real = fixtures.app("Applications/Real.app");
    // Real.app can be reached by its own path, by this link, through the extra folder and as an
    // extra bundle. The path kept is the bundle's own, not the link's.
    fixtures.link("home/Applications/Real.app", real.toLocalFile());
    // A link that sorts before the bundle in the same folder is still read after it.
    const QUrl beside = fixtures.app("Applications/Zeta.app");
    fixtures.link("Applications/Alpha.app", beside.toLocalFile());
    // A user source inside a base folder adds nothing new.
    const ScanResult result = scan(fixtures, {fixtures.url("Applications"), real});

    EXPECT_EQ(copyPaths(result, "com.example.real"), QStringList{real.toLocalFile()});
    EXPECT_EQ(copyPaths(result, "com.example.zeta"), QStringList{beside.toLocalFile()});
    EXPECT_EQ(result.entries.size(), 2);
}

TEST(CatalogScan, WalksTenLevelsAndSkipsLinksPackagesAndBuildFolders)
{
    Fixtures fixtures;
    // With Applications as level zero, L9 is level nine and its contents are level ten. Deep.app
    // is therefore just within reach, while L10 is not listed and Deeper.app stays unseen.
    QString nine = "Applications";
    for (int level = 1; level <= 9; ++level)
        nine += QStringLiteral("/L%1").arg(level);
    fixtures.app(nine + "/Deep.app");
    fixtures.app(nine + "/L10/Deeper.app");
    fixtures.app("Applications/node_modules/Npm.app");
    fixtures.app("Applications/build/Built.app");
    // Differs from the skipped folder only in case, so the test needs a file system that tells the
    // two apart.
    fixtures.app("Applications/Build/Capital.app");
    fixtures.app("Applications/Contents/Inner.app");
    fixtures.app("Applications/Kit.framework/Framework.app");
    fixtures.app("Applications/Lib.Framework/Odd.app");
    fixtures.app("Applications/Doc.rtfd/Package.app");
    fixtures.app("Applications/.hidden/Secret.app");
    fixtures.app("elsewhere/Linked.app");
    // A link to a folder is not followed, unlike a link to a bundle, so Linked.app must not turn
    // up.
    fixtures.link("Applications/Shortcut", fixtures.path("elsewhere"));

    const ScanResult result = scan(fixtures);
    QStringList ids = result.entries.keys();
    // Sorting makes the comparison independent of the order in which the container hands out its
    // keys.
    ids.sort();
    // A folder named with a skipped extension in another case is a folder like any other.
    EXPECT_EQ(ids, QStringList({"com.example.capital", "com.example.deep", "com.example.odd"}));
    EXPECT_TRUE(result.directories.contains(fixtures.url(nine)));
    EXPECT_FALSE(result.directories.contains(fixtures.url(nine + "/L10")));
    EXPECT_FALSE(result.directories.contains(fixtures.url("Applications/Shortcut")));
}

TEST(CatalogScan, ReportsWhatCouldNotBeReadAndGoesOn)
{
    Fixtures fixtures;
    fixtures.app("Applications/Good.app");
    fixtures.app("Applications/Stuck.app");
    // Opening a named pipe for ordinary reading blocks until a writer appears, so a careless
    // reader would hang here. The bundle is expected in neither the entries nor the inaccessible
    // set.
    fixtures.pipe("Applications/Stuck.app/Contents/Info.plist");
    // A background-only application named directly as a source still gets an entry.
    fixtures.app("Sources/Agent.app", {{"LSBackgroundOnly", true}});
    fixtures.app("Sources/Framework.app", {{"CFBundlePackageType", QStringLiteral("FMWK")}});
    fixtures.app("Sources/Folder/InFolder.app");
    fixtures.file("Sources/NotAFolder", "plain file");

    const QList<QUrl> sources = {
        fixtures.url("Sources/Agent.app"),   fixtures.url("Sources/Framework.app"), fixtures.url("Sources/Gone.app"),
        fixtures.url("Sources/Folder"),      fixtures.url("Sources/Missing"),       fixtures.url("Sources/NotAFolder"),
    };
    const ScanResult result = scan(fixtures, sources);
    QStringList ids = result.entries.keys();
    ids.sort();
    EXPECT_EQ(ids, QStringList({"com.example.agent", "com.example.good", "com.example.infolder"}));
    // Framework.app is missing from this set as well as from the entries: it can be read, but its
    // package type is not that of an application.
    const QSet<QUrl> inaccessible = {fixtures.url("Sources/Gone.app"), fixtures.url("Sources/Missing"), fixtures.url("Sources/NotAFolder")};
    EXPECT_EQ(result.inaccessible, inaccessible);
    // The missing Applications folders of the system and the home folder are in neither set.
    const QSet<QUrl> directories = {fixtures.url("Applications"), fixtures.url("Sources/Folder")};
    EXPECT_EQ(result.directories, directories);
}

TEST(CatalogScan, AFolderThatRefusesItsListingIsInaccessible)
{
    // Permission bits do not stop the superuser from listing a folder, so the refusal could not be
    // produced.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser lists every folder";
    Fixtures fixtures;
    fixtures.app("Applications/Closed/Hidden.app");
    fixtures.app("Applications/Open.app");
    // With the execute bit alone a folder can be entered but not listed, which is the failure
    // wanted here.
    ASSERT_TRUE(QFile::setPermissions(fixtures.path("Applications/Closed"), QFile::ExeOwner));
    const ScanResult result = scan(fixtures);
    // The rights come back before the tree goes out of use, since removing a folder's contents
    // requires listing it.
    QFile::setPermissions(fixtures.path("Applications/Closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(result.inaccessible.contains(fixtures.url("Applications/Closed")));
    EXPECT_FALSE(result.directories.contains(fixtures.url("Applications/Closed")));
    EXPECT_TRUE(result.entries.contains("com.example.open"));
}

TEST(CatalogScan, ReadsTheKeychainAndSafariBesidesTheWalk)
{
    Fixtures fixtures;
    fixtures.app("System/Library/CoreServices/Applications/Keychain Access.app", {{"CFBundleIdentifier", QStringLiteral("com.apple.keychainaccess")}});
    fixtures.app("Applications/Safari.app", {{"CFBundleIdentifier", QStringLiteral("com.apple.Safari")}});
    fixtures.app("Other/Applications/Safari.app", {{"CFBundleIdentifier", QStringLiteral("com.example.notsafari")}});

    const ScanResult withKeychain = scan(fixtures, {}, Keychain::include);
    ASSERT_TRUE(withKeychain.entries.contains("com.apple.keychainaccess"));
    EXPECT_TRUE(withKeychain.entries.value("com.apple.keychainaccess").utility);
    // Without the option the same tree gives no keychain entry, so the walk does not reach that
    // bundle by itself.
    EXPECT_FALSE(scan(fixtures).entries.contains("com.apple.keychainaccess"));

    // Fill the folder limit with a first root, so that the Applications folder is not listed:
    // Safari is read all the same, and a root that merely ends in /Applications reads nothing.
    const QString crowd = fixtures.folder("Crowd");
    // Crowd and its 8000 children are 8001 folders, one more than the limit, so nothing is left
    // for the roots after it.
    for (int i = 0; i < 8000; ++i)
        QDir(crowd).mkdir(QString::number(i));
    const auto places = fixtures.places();
    // Crowd has to come first, or the other roots would be walked before the limit is reached.
    const ScanResult limited = AppCatalog::scan({fixtures.url("Crowd"), fixtures.url("Other/Applications"), fixtures.url("Applications")},
                                                {}, Keychain::skip, Language::english, places);
    EXPECT_EQ(limited.directories.size(), 8000);
    EXPECT_FALSE(limited.directories.contains(fixtures.url("Applications")));
    // The key is in lower case although the bundle declares "com.apple.Safari", so lookups need
    // the lower-case form.
    EXPECT_EQ(limited.entries.keys(), QStringList{"com.apple.safari"});
    std::filesystem::remove_all(crowd.toStdString());
}

TEST(CatalogScan, NoApplicationsGiveAnEmptyCatalogWithTheWalkedFolders)
{
    Fixtures fixtures;
    fixtures.folder("Applications/Empty");
    const ScanResult result = scan(fixtures);
    EXPECT_TRUE(result.entries.isEmpty());
    EXPECT_EQ(result.directories, (QSet<QUrl>{fixtures.url("Applications"), fixtures.url("Applications/Empty")}));
    // The home Applications folder does not exist in this tree, and a missing base folder is not
    // reported.
    EXPECT_TRUE(result.inaccessible.isEmpty());
}

TEST(CatalogScan, ReadsNamesInTheSystemLanguageAndAgreesWithSingleReads)
{
    Fixtures fixtures;
    for (int i = 0; i < 60; ++i)
        fixtures.app(QStringLiteral("Applications/App%1.app").arg(i), {}, [i](SampleBundle& bundle) {
            bundle.localizations = {{"de", {{"CFBundleDisplayName", QStringLiteral("Programm %1").arg(i)}}},
                                    {"zh-Hans", {{"CFBundleName", QStringLiteral("程序 %1").arg(i)}}}};
        });
    // The override holds for the whole process, so it is lifted right after the scan, ahead of
    // assertions that could leave the test early.
    tessera::System::overridePreferredLanguages(QStringList{"de-CH", "en"});
    const ScanResult result = scan(fixtures, {}, Keychain::skip, Language::system);
    tessera::System::overridePreferredLanguages(std::nullopt);

    ASSERT_EQ(result.entries.size(), 60);
    // The identifiers all differ, so each entry has one copy, and reading that bundle alone in
    // German must give the same names and copy. This also shows that "de-CH" resolves to German.
    for (const tessera::AppEntry& entry : result.entries) {
        const auto single = AppCatalog::metadata(entry.copies.first().url, AppCatalog::Reading::scanned, Language::german, fixtures.places());
        ASSERT_TRUE(single);
        EXPECT_EQ(entry.localizedNames, single->localizedNames);
        EXPECT_EQ(entry.name, single->name);
        EXPECT_EQ(entry.copies, QList<tessera::AppCopy>{single->copy});
    }
    // Checks against a literal, because the comparisons above would also pass if both ways of
    // reading lost the names.
    EXPECT_EQ(result.entries.value("com.example.app7").localizedNames.value(Language::german), "Programm 7");
}

TEST(CatalogScan, RunsAsABackgroundTaskEvenWhenThePoolHasOneWorker)
{
    Fixtures fixtures;
    for (int i = 0; i < 20; ++i)
        fixtures.app(QStringLiteral("Applications/Task%1.app").arg(i));
    QThreadPool* pool = QThreadPool::globalInstance();
    const int workers = pool->maxThreadCount();
    // The scan occupies the only worker. If it waited for work queued on this same pool, that work
    // could never start and the test would hang.
    pool->setMaxThreadCount(1);
    const auto places = fixtures.places();
    // The places are captured by value, so the task holds its own copy and does not reach into the
    // test's variables.
    QFuture<ScanResult> task = QtConcurrent::run([places] {
        return AppCatalog::scan(places.baseDirectories(), {}, Keychain::skip, Language::english, places);
    });
    task.waitForFinished();
    // The pool is shared with the other tests, so its size is restored once the task is done and
    // before the check.
    pool->setMaxThreadCount(workers);
    EXPECT_EQ(task.result().entries.size(), 20);
}

// The start makes the reading threads ahead, from a worker, while its first scan may already
// be under way.
TEST(CatalogScan, ReadingThreadsMadeAheadLeaveTheScanWhole)
{
    Fixtures fixtures;
    for (int i = 0; i < 40; ++i)
        fixtures.app(QStringLiteral("Applications/Ahead%1.app").arg(i));
    // The call from the worker and the one below may overlap, so preparing must stand being run
    // twice and at the same time.
    QFuture<void> ahead = QtConcurrent::run(&AppCatalog::prepareReaders);
    AppCatalog::prepareReaders();
    EXPECT_EQ(scan(fixtures).entries.size(), 40);
    // The first scan ran before this wait and may have met the preparation halfway; the second
    // runs when it is surely over. Both must find all 40.
    ahead.waitForFinished();
    EXPECT_EQ(scan(fixtures).entries.size(), 40);
}

TEST(CatalogScan, CataloguesBundlesWithIntegersAboveTheSignedRangeInEitherFormat)
{
    Fixtures fixtures;
    // The value is 2^63 + 44, while a signed 64-bit integer ends at 2^63 - 1. The key has no
    // bearing on the catalog, so a number that does not fit must not cost the bundle its entry.
    const QVariantMap large = {{"UnusedCounter", QVariant((quint64(1) << 63) + 44)}};
    fixtures.app("Applications/Wide.app", large);
    fixtures.app("Applications/WideBinary.app", large,
                 [](SampleBundle& bundle) { bundle.infoFormat = tessera::samples::PlistFormat::binary; });
    const ScanResult result = scan(fixtures);
    EXPECT_TRUE(result.entries.contains("com.example.wide"));
    EXPECT_TRUE(result.entries.contains("com.example.widebinary"));
}
