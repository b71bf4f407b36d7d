/*
 * Runs the reading of desktop entries over real files that a fixture writes, from the walk through
 * the folders to a complete scan and the library built on it. Tests write their entries first,
 * then scan and look the results up by lower-case ID. Some call the walk, the candidates or the
 * metadata directly, or scan with a memory and compare with a scan that has none. The library
 * tests at the end add folder watching and a clock moved by hand, where events must be processed
 * before the clock advances.
 */
#include "DesktopFixtures.h"
#include "Fixtures.h"

#include "library/AppCatalog.h"
#include "library/DesktopCatalog.h"
#include "library/DesktopMemory.h"
#include "library/Library.h"
#include "model/ArrangementState.h"
#include "platform/ManualClock.h"
#include "platform/System.h"
#include "support/QtPrinting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {
namespace {

using test::DesktopFixtures;
using Place = DesktopFixtures::Place;

// One value of the places serves both as the source of the base folders and as the scan's own
// argument, so the two agree. The fixture builds it from the environment of the moment and must
// therefore be alive.
ScanResult scan(const DesktopFixtures& fixtures, Language language = Language::english)
{
    const AppCatalog::Places places = fixtures.places();
    return AppCatalog::scan(places.baseDirectories(), {}, AppCatalog::Keychain::skip, language, places);
}

// Sorted so that a comparison with a list does not depend on the order in which the catalog yields
// its keys.
QStringList sortedIds(const Catalog& catalog)
{
    QStringList ids = catalog.keys();
    ids.sort();
    return ids;
}

QSet<QUrl> urls(const QStringList& paths)
{
    QSet<QUrl> result;
    for (const QString& path : paths)
        result.insert(QUrl::fromLocalFile(path));
    return result;
}

// Asks the file system directly, so that the expected time does not come from the code under test.
// Seconds and nanoseconds join in one number: 5 s and 250,000,000 ns give 5.25. A failed stat
// gives -1, which matches no freshly written file.
double modifiedOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9;
}

TEST(DesktopCatalog, TheScanTakesExactlyTheEntriesTheDesktopShows)
{
    DesktopFixtures fixtures;
    // The user's entry masks the system's of the same ID; the first system folder masks the next.
    fixtures.entry(Place::user, "org.example.Editor.desktop", "Name=My Editor\n");
    fixtures.entry(Place::system, "org.example.Editor.desktop", "Name=System Editor\n");
    fixtures.entry(Place::system, "names.desktop",
                   "Name=Names\nName[en]=Names (English)\nName[de]=Namen\nName[zh_CN]=名字\nName[fr]=Noms\n");
    fixtures.entry(Place::otherSystem, "names.desktop", "Name=Masked Names\n");
    fixtures.entry(Place::otherSystem, "plain.desktop", "Name=Plain\n");
    // A subfolder joins the ID.
    fixtures.entry(Place::user, "kde/Konsole.desktop", "Name=Konsole\n");
    // A hidden entry of the user's is a deleted one: it masks the system's and shows nothing.
    fixtures.entry(Place::user, "gone.desktop", "Name=Gone\nHidden=true\n");
    fixtures.entry(Place::system, "gone.desktop", "Name=Gone\n");
    // Entries the desktop keeps out of its lists.
    fixtures.entry(Place::user, "nodisplay.desktop", "Name=No Display\nNoDisplay=true\n");
    fixtures.entry(Place::user, "tryexec.desktop", "Name=Try\nTryExec=/nonexistent/tessera-program\n");
    // The fixture names the current desktop Tessera, so an entry meant only for Other stays out.
    fixtures.entry(Place::user, "elsewhere.desktop", "Name=Elsewhere\nOnlyShowIn=Other;\n");
    fixtures.file(Place::user, "link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/\n");
    // The content would pass as an entry; only the suffix keeps this file out.
    fixtures.file(Place::user, "readme.txt", "[Desktop Entry]\nType=Application\nName=Text\nExec=true\n");
    // Files that are not entries at all, none of which may stop or hold up the scan.
    fixtures.file(Place::user, "malformed.desktop", "this is\nnot an entry\n");
    // A lone byte 0xE9 is an accented letter in Latin-1 but invalid in UTF-8.
    fixtures.file(Place::user, "latin1.desktop", "[Desktop Entry]\nType=Application\nName=Caf\xe9\nExec=true\n");
    // Correct in form, so only its size of more than 2 MiB can keep it out.
    fixtures.file(Place::user, "big.desktop", "[Desktop Entry]\nType=Application\nName=Big\nExec=true\nComment="
                                                  + QByteArray(2 * 1024 * 1024, 'x') + "\n");
    // An ordinary open for reading blocks on a FIFO until a writer comes, and none ever does here,
    // so a scan that simply opened each name would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fixtures.path(Place::user, "fifo.desktop")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", fixtures.path(Place::user, "zero.desktop")));
    // A link to a regular entry is read through.
    const QString target = fixtures.entry(Place::otherSystem, "store/linked-target.desktop", "Name=Linked\n");
    ASSERT_TRUE(QFile::link(target, fixtures.path(Place::user, "linked.desktop")));

    const ScanResult result = scan(fixtures, Language::german);
    // IDs are lower case and join subfolders with a hyphen, so kde/Konsole.desktop becomes
    // kde-konsole.desktop.
    EXPECT_EQ(sortedIds(result.entries), QStringList({"kde-konsole.desktop", "linked.desktop", "names.desktop",
                                                      "org.example.editor.desktop", "plain.desktop", "store-linked-target.desktop"}));

    const AppEntry editor = result.entries.value("org.example.editor.desktop");
    EXPECT_EQ(editor.name, QStringLiteral("My Editor"));
    ASSERT_EQ(editor.copies.size(), 1);
    const QString editorPath = fixtures.path(Place::user, "org.example.Editor.desktop");
    // The copy keeps the spelling of the file name, capital letter included, although the ID is
    // lower-cased.
    EXPECT_EQ(editor.copies.first(), (AppCopy{QUrl::fromLocalFile(editorPath), QString(), modifiedOf(editorPath)}));
    EXPECT_TRUE(editor.copies.first().isDesktopEntry());
    EXPECT_FALSE(editor.isSystem());
    EXPECT_FALSE(editor.removable());

    const AppEntry names = result.entries.value("names.desktop");
    EXPECT_EQ(names.name, QStringLiteral("Names"));
    // The hash is compared whole: zh_CN counts as Chinese, and the French name is not kept, so the
    // French label below falls back to the plain name.
    EXPECT_EQ(names.localizedNames, (QHash<Language, QString>{{Language::english, QStringLiteral("Names (English)")},
                                                              {Language::german, QStringLiteral("Namen")},
                                                              {Language::chinese, QStringLiteral("名字")}}));
    EXPECT_EQ(ArrangementState::label(names, Language::chinese), QStringLiteral("名字"));
    EXPECT_EQ(ArrangementState::label(names, Language::french), QStringLiteral("Names"));
    // The folder decides isSystem, true here and false for the user's editor above; neither entry
    // is removable.
    EXPECT_TRUE(names.isSystem());
    EXPECT_FALSE(names.removable());
    EXPECT_EQ(result.entries.value("kde-konsole.desktop").copies.first().url.toLocalFile(),
              fixtures.path(Place::user, "kde/Konsole.desktop"));
    EXPECT_EQ(result.entries.value("linked.desktop").name, QStringLiteral("Linked"));

    // The folders listed are watched; a data folder without applications is neither listed nor unreadable.
    EXPECT_EQ(result.directories, urls({fixtures.folder(Place::user), fixtures.folder(Place::user, "kde"),
                                        fixtures.folder(Place::system), fixtures.folder(Place::otherSystem),
                                        fixtures.folder(Place::otherSystem, "store")}));
    EXPECT_TRUE(result.inaccessible.isEmpty());
}

// The scan reads its entries on many threads and hands them to GIO on one: what it makes of each
// is what a read of that entry alone makes.
TEST(DesktopCatalog, AScanReadsEachEntryAsAReadOfItAlone)
{
    DesktopFixtures fixtures;
    // The fixture writes "Exec=true %U" before these keys. A kind with an Exec of its own repeats
    // the key, and the later line is the one that counts.
    const QByteArray kinds[] = {
        "Name=Plain\n",
        "Name=Names\nName[de]=Namen\nName[zh]=名字\nName[en_GB]=Names\nName[en]=\n",
        "Name=Arcade\nCategories=Game;ArcadeGame;\nIcon=org.example.Arcade\n",
        "Name=Calc\nCategories=Utility;\nIcon=/opt/calc/icon.svg\n",
        "Name=Quiet\nNoDisplay=true\n",
        "Name=Gone\nHidden=true\n",
        "Name=Elsewhere\nOnlyShowIn=Other;\n",
        "Name=Here\nOnlyShowIn=Other;Tessera;\n",
        // Programs that many entries name, looked up once for all of them.
        "Name=Tried\nTryExec=tessera-no-such-tool\n",
        "Name=Found\nTryExec=sh\n",
        "Name=Missing\nExec=tessera-no-such-program --now\n",
        "Name=Unsplit\nExec=\"true\n",
        "Name=Empty\nExec=\n",
        "Exec=\"\" %U\n",
    };
    // Five rounds of the 14 kinds.
    const qsizetype count = 70;
    for (qsizetype i = 0; i < count; ++i)
        fixtures.entry(i % 2 ? Place::user : Place::system, QStringLiteral("entry%1.desktop").arg(i),
                       kinds[i % std::size(kinds)] + "Comment=" + QByteArray::number(i) + "\n");
    fixtures.file(Place::user, "link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/\n");
    fixtures.file(Place::user, "malformed.desktop", "this is\nnot an entry\n");
    // The walk collects files without judging their content, so the link and the malformed file
    // count too: 70 + 2 = 72.
    const DesktopCatalog::Walk walk = DesktopCatalog::walk(fixtures.places().desktopEntries, 100);
    ASSERT_EQ(walk.files.size(), count + 2);

    // One thread, a few and many: how the files are shared out must change neither the results nor
    // their order.
    for (const int threads : {1, 3, 8}) {
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        const QList<std::optional<AppCatalog::Candidate>> all = DesktopCatalog::candidates(walk.files, Language::german, pool);
        // The results run parallel to the files, with an empty optional for each refusal; the loop
        // below indexes both lists by the same number.
        ASSERT_EQ(all.size(), walk.files.size());
        qsizetype taken = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const DesktopCatalog::File& file = walk.files[i];
            EXPECT_TRUE(all[i] == DesktopCatalog::candidate(file, AppCatalog::Reading::scanned, Language::german))
                << threads << " threads: " << file.path.toStdString();
            taken += all[i].has_value();
        }
        // Plain, Names, Arcade, Calc, Here and Found, five times each.
        EXPECT_EQ(taken, 6 * 5) << threads;
    }
}

TEST(DesktopCatalog, ThePartsOfAnEntry)
{
    DesktopFixtures fixtures;
    fixtures.entry(Place::system, "arcade.desktop", "Name=Arcade\nCategories=Game;ArcadeGame;\n");
    fixtures.entry(Place::system, "calc.desktop", "Name=Calc\nCategories=Utility;Calculator;\n");
    fixtures.entry(Place::system, "monitor.desktop", "Name=Monitor\nCategories=System;Monitor;\n");
    fixtures.entry(Place::system, "panel.desktop", "Name=Panel\nCategories=Settings;\n");
    fixtures.entry(Place::system, "writer.desktop", "Name=Writer\nCategories=Office;WordProcessor;\n");
    fixtures.entry(Place::system, "nameless.desktop", "Comment=No name\n");
    // Only a game gets a category; Utility, System and Settings each set the utility flag, and
    // Office sets nothing. An entry without a name takes its file name without the suffix.
    const struct {
        const char* id;
        const char* name;
        const char* category;
        bool utility;
        bool game;
    } cases[] = {
        {"arcade.desktop", "Arcade", "games", false, true},
        {"calc.desktop", "Calc", "", true, false},
        {"monitor.desktop", "Monitor", "", true, false},
        {"panel.desktop", "Panel", "", true, false},
        {"writer.desktop", "Writer", "", false, false},
        {"nameless.desktop", "nameless", "", false, false},
    };
    const ScanResult result = scan(fixtures);
    ASSERT_EQ(result.entries.size(), int(std::size(cases)));
    for (const auto& c : cases) {
        // An absent ID gives a default entry here, so it shows up as failed comparisons under its
        // own label.
        const AppEntry entry = result.entries.value(c.id);
        EXPECT_EQ(entry.name, QString::fromUtf8(c.name)) << c.id;
        EXPECT_EQ(entry.category, QString::fromUtf8(c.category)) << c.id;
        EXPECT_EQ(entry.utility, c.utility) << c.id;
        EXPECT_EQ(entry.storeGame, c.game) << c.id;
        EXPECT_TRUE(entry.localizedNames.isEmpty()) << c.id;
        EXPECT_GT(entry.added, 0) << c.id;
    }
}

TEST(DesktopCatalog, AFirstLayoutGathersGamesAndUtilitiesInTheirFolders)
{
    DesktopFixtures fixtures;
    fixtures.entry(Place::system, "chess.desktop", "Name=Chess\nCategories=Game;BoardGame;\n");
    fixtures.entry(Place::system, "mines.desktop", "Name=Mines\nCategories=Game;LogicGame;\n");
    fixtures.entry(Place::system, "terminal.desktop", "Name=Terminal\nCategories=System;TerminalEmulator;\n");
    fixtures.entry(Place::system, "disks.desktop", "Name=Disks\nCategories=Utility;System;\n");
    fixtures.entry(Place::system, "browser.desktop", "Name=Browser\nCategories=Network;WebBrowser;\n");
    fixtures.entry(Place::user, "notes.desktop", "Name=Notes\nCategories=Office;\n");

    const ScanResult result = scan(fixtures);
    ArrangementState layout;
    EXPECT_EQ(layout.initialize(result.entries, Language::english, std::nullopt), 0);
    ASSERT_EQ(layout.grid.pages.size(), 1);
    QStringList top;
    // Both pointers lead into the layout's own tiles and hold only as long as the layout is not
    // changed.
    const Tile* games = nullptr;
    const Tile* utilities = nullptr;
    for (const Tile& tile : layout.grid.pages.first()) {
        top.append(tile.id);
        // The games folder is known by its automatic title, the utilities folder by its fixed ID.
        if (tile.automaticTitle == Message::games)
            games = &tile;
        if (tile.id == QStringLiteral("group:utilities"))
            utilities = &tile;
    }
    ASSERT_TRUE(games) << top.join(u',').toStdString();
    ASSERT_TRUE(utilities) << top.join(u',').toStdString();
    // Compared as a set, so the order of the games is left open; the utilities below are compared
    // in order, Disks before Terminal.
    EXPECT_EQ(QSet<QString>(games->children.begin(), games->children.end()), (QSet<QString>{"chess.desktop", "mines.desktop"}));
    EXPECT_EQ(utilities->children, QStringList({"disks.desktop", "terminal.desktop"}));
    EXPECT_TRUE(top.contains("browser.desktop"));
    // The system's applications come before the user's own.
    EXPECT_EQ(top.last(), QStringLiteral("notes.desktop"));
    // The count includes the applications inside folders: two games, two utilities and two at the
    // top level.
    EXPECT_EQ(layout.grid.apps().size(), 6);
}

TEST(DesktopCatalog, AFolderThatRefusesItsListingIsInaccessible)
{
    // Permission bits do not stop the superuser, so the folder made unreadable below would still
    // be listed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser lists every folder";
    DesktopFixtures fixtures;
    fixtures.entry(Place::user, "closed/hidden.desktop", "Name=Hidden\n");
    fixtures.entry(Place::user, "open.desktop", "Name=Open\n");
    // With the execute bit alone the folder can be entered but not listed.
    ASSERT_TRUE(QFile::setPermissions(fixtures.folder(Place::user, "closed"), QFile::ExeOwner));
    const ScanResult result = scan(fixtures);
    // Restored before the checks, because the fixture has to list the folder to delete it.
    QFile::setPermissions(fixtures.folder(Place::user, "closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(result.inaccessible.contains(QUrl::fromLocalFile(fixtures.folder(Place::user, "closed"))));
    EXPECT_FALSE(result.directories.contains(QUrl::fromLocalFile(fixtures.folder(Place::user, "closed"))));
    EXPECT_EQ(sortedIds(result.entries), QStringList({"open.desktop"}));
}

TEST(DesktopCatalog, TheWalkKeepsToItsFolderLimitAndDepth)
{
    DesktopFixtures fixtures;
    fixtures.entry(Place::user, "a.desktop", "Name=A\n");
    fixtures.entry(Place::system, "b.desktop", "Name=B\n");
    // Nine levels below the applications folder is the deepest that is still read; the entry in
    // the tenth, "10", must not appear.
    QString deep = QStringLiteral("1/2/3/4/5/6/7/8/9/");
    fixtures.entry(Place::user, deep + "deep.desktop", "Name=Deep\n");
    fixtures.entry(Place::user, deep + "10/deeper.desktop", "Name=Deeper\n");
    const QStringList folders = fixtures.places().desktopEntries;

    // The limit counts folders over the whole walk, not for each root: with 1, the user's folder
    // uses it up, and neither its subfolder nor the system's folder is listed.
    const DesktopCatalog::Walk one = DesktopCatalog::walk(folders, 1);
    EXPECT_EQ(one.listed, QSet<QString>({fixtures.folder(Place::user)}));
    QStringList ids;
    // The loop keeps the whole temporary walk alive, because files is a data member of it and not
    // the result of a call.
    for (const DesktopCatalog::File& file : DesktopCatalog::walk(folders, 8000).files)
        ids.append(file.id);
    // Not sorted by the test, so the order counts as well: the user's files come before the
    // system's.
    EXPECT_EQ(ids, QStringList({"1-2-3-4-5-6-7-8-9-deep.desktop", "a.desktop", "b.desktop"}));
}

TEST(DesktopCatalog, TheMemoryOfEntriesFollowsEveryChangeOfTheirFiles)
{
    DesktopFixtures fixtures;
    fixtures.entry(Place::user, "a.desktop", "Name=A\nName[de]=A auf Deutsch\n");
    fixtures.entry(Place::system, "b.desktop", "Name=B\n");
    fixtures.entry(Place::system, "quiet.desktop", "Name=Quiet\nNoDisplay=true\n");
    const AppCatalog::Places places = fixtures.places();
    DesktopMemory memory;
    // Takes the place of the helper above within this test. It passes no base folders and lets
    // each call choose the memory, where null means a scan that remembers nothing.
    const auto scan = [&](Language language, DesktopMemory* with) {
        return AppCatalog::scan({}, {}, AppCatalog::Keychain::skip, language, places, with);
    };

    const ScanResult first = scan(Language::english, &memory);
    EXPECT_EQ(memory.size(), 3); // refusals are remembered too
    // The second scan can answer from the memory and must still equal both the first and one made
    // without it.
    EXPECT_EQ(scan(Language::english, &memory), first);
    EXPECT_EQ(scan(Language::english, nullptr), first);

    // Another language reads the names again.
    EXPECT_EQ(scan(Language::german, &memory).entries.value("a.desktop").localizedNames.value(Language::german),
              QStringLiteral("A auf Deutsch"));
    // A changed entry, an entry put in place of another, a removed one and a new one.
    fixtures.entry(Place::user, "a.desktop", "Name=A again\n");
    const QString replacement = fixtures.entry(Place::system, "new-b.desktop", "Name=B replaced\n");
    // rename() keeps the inode and the modification time of the file it moves, so the known path
    // now leads to a different file. The name new-b.desktop is gone afterwards and adds no entry.
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(fixtures.path(Place::system, "b.desktop")).constData()), 0);
    fixtures.entry(Place::system, "quiet.desktop", "Name=Quiet no more\n");
    fixtures.entry(Place::otherSystem, "c.desktop", "Name=C\n");
    const ScanResult changed = scan(Language::english, &memory);
    EXPECT_EQ(changed, scan(Language::english, nullptr));
    EXPECT_EQ(changed.entries.value("a.desktop").name, QStringLiteral("A again"));
    EXPECT_EQ(changed.entries.value("b.desktop").name, QStringLiteral("B replaced"));
    EXPECT_EQ(changed.entries.value("quiet.desktop").name, QStringLiteral("Quiet no more"));
    EXPECT_TRUE(changed.entries.contains("c.desktop"));

    ASSERT_TRUE(QFile::remove(fixtures.path(Place::otherSystem, "c.desktop")));
    EXPECT_FALSE(scan(Language::english, &memory).entries.contains("c.desktop"));
    // What was remembered of c.desktop went with its file, which leaves a, b and quiet.
    EXPECT_EQ(memory.size(), 3);
}

TEST(DesktopCatalog, ACopyIsReadAgainByItsPath)
{
    DesktopFixtures fixtures;
    const QStringList folders = fixtures.places().desktopEntries;
    const QString hidden = fixtures.entry(Place::user, "sub/Quiet.desktop", "Name=Quiet\nNoDisplay=true\n");
    const QString outside = fixtures.entry(Place::user, "../outside.desktop", "Name=Outside\n");
    using Reading = AppCatalog::Reading;
    // A scan refuses an entry marked NoDisplay, while an explicit reading of the same path accepts
    // it.
    EXPECT_FALSE(DesktopCatalog::metadata(hidden, Reading::scanned, Language::english, folders));
    const auto quiet = DesktopCatalog::metadata(hidden, Reading::explicitly, Language::english, folders);
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->id, QStringLiteral("sub-quiet.desktop"));
    // A file beside the applications folder is refused even when asked for explicitly, since it
    // lies below none of the given folders.
    EXPECT_FALSE(DesktopCatalog::metadata(QFileInfo(outside).absoluteFilePath(), Reading::explicitly, Language::english, folders));
    // This path leads to the very file accepted above; its ".." alone makes it refused.
    EXPECT_FALSE(DesktopCatalog::metadata(fixtures.path(Place::user, "sub/../sub/Quiet.desktop"), Reading::explicitly,
                                          Language::english, folders));
}

}
}

namespace tessera {
namespace {

// Sets a library over the fixture's folders with storage of its own. Folder events and scans are
// real, while delays pass only when a test advances the clock. The library holds a pointer to that
// clock and a callback into this object, so it must be destroyed before the fixture is.
class DesktopLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { System::overridePreferredLanguages(QStringList{QStringLiteral("en")}); }
    // The override belongs to the whole process, so leaving it set would reach the tests that run
    // afterwards.
    void TearDown() override { System::overridePreferredLanguages(std::nullopt); }

    std::unique_ptr<Library> make()
    {
        Library::Setup setup;
        setup.storage = m_storage.path();
        setup.places = m_fixtures.places();
        setup.roots = setup.places.baseDirectories();
        setup.keychain = AppCatalog::Keychain::skip;
        setup.clock = &m_clock;
        setup.calendar = [this] { return m_wallTime; };
        setup.legacyDatabase = std::nullopt;
        return std::make_unique<Library>(std::move(setup));
    }

    static void finishScan(Library& library)
    {
        // Waiting runs the event loop, which lets the scan's result arrive. The limit is 20
        // seconds of real time, not of the manual clock. A failed assertion ends only this helper,
        // not the test that called it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !library.scanning(); }, 20000));
    }

    // Lets inotify's events reach the watcher, then lets the rescan's delay run out.
    void rescanAfterFolderChanges(Library& library)
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // A noticed change must not start a scan at once; it waits for the settle delay, so that a
        // burst of changes can share one rescan.
        EXPECT_FALSE(library.scanning());
        // The clock counts in seconds as a double, so the delay is converted: 500 ms would become
        // 0.5.
        m_clock.advance(std::chrono::duration<double>(DirectoryChanges::kSettleDelay).count());
        ASSERT_TRUE(library.scanning());
        finishScan(library);
    }

    DesktopFixtures m_fixtures;
    QTemporaryDir m_storage;
    ManualClock m_clock{100.0};
    // Calendar time in seconds, separate from the clock above; it stays fixed, so expiry times can
    // be compared exactly.
    double m_wallTime = 1'800'000'000.0;
};

TEST_F(DesktopLibraryTest, AnEntryWrittenOrRemovedInTheUsersFolderRescans)
{
    m_fixtures.entry(Place::system, "browser.desktop", "Name=Browser\n");
    m_fixtures.entry(Place::user, "editor.desktop", "Name=Editor\n");
    auto library = make();
    library->refresh(Library::Refresh::automatic);
    finishScan(*library);
    ASSERT_EQ(library->catalog().size(), 2);
    // Moves past the save delay before the folders change, so that a save due after the first scan
    // is not still waiting during the steps below.
    m_clock.advance(Library::kSaveDelay);

    m_fixtures.entry(Place::user, "new.desktop", "Name=New\n");
    rescanAfterFolderChanges(*library);
    EXPECT_TRUE(library->catalog().contains("new.desktop"));
    EXPECT_TRUE(library->file().layout.grid.apps().contains("new.desktop"));
    EXPECT_FALSE(library->file().reserve);

    // A removed application leaves the layout; the reserve keeps its place for seven days.
    ASSERT_TRUE(QFile::remove(m_fixtures.path(Place::user, "new.desktop")));
    rescanAfterFolderChanges(*library);
    EXPECT_FALSE(library->catalog().contains("new.desktop"));
    EXPECT_FALSE(library->file().layout.grid.apps().contains("new.desktop"));
    ASSERT_TRUE(library->file().reserve);
    EXPECT_TRUE(library->file().reserve->grid.apps().contains("new.desktop"));
    // Seven days are 604,800 seconds, so the reserve expires at 1,800,604,800.
    EXPECT_EQ(library->file().reserve->expires, m_wallTime + LayoutReserve::kLifetime);
}

}
}
