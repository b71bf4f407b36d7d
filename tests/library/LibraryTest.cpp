/*
 * Checks the library from its first scan through edits, undo and saving to the next start. Two
 * kinds of time meet here: saves, delayed scans and the pause between scans follow a manual clock
 * that the test moves, while the scans run in the background in real time and are awaited with
 * finishScan. A typical test creates applications, takes a library from readyLibrary, acts on it,
 * and compares its file(), its undo and redo stacks or the counters fed by its callbacks. To play
 * a restart, a test makes another library on the same storage.
 */
#include "Fixtures.h"

#include "library/Library.h"
#include "model/Graphemes.h"
#include "model/LibraryFileCodec.h"
#include "platform/ManualClock.h"
#include "platform/System.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessera {
namespace {

using test::Fixtures;

// Holds the folders, the clock and the counters for the libraries of one test. Those libraries
// point to the clock and call back into this object, so they must be gone before it; as locals of
// the test bodies they are.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fixtures.folder(QStringLiteral("Applications"));
        m_fixtures.folder(QStringLiteral("System/Applications"));
        // Notices and errors are compared with English text, whatever language the machine uses.
        System::overridePreferredLanguages(QStringList{QStringLiteral("en")});
    }

    // The override lives outside this object and would otherwise carry over into later tests.
    void TearDown() override { System::overridePreferredLanguages(std::nullopt); }

    QString storage() const { return m_fixtures.path(QStringLiteral("storage")); }
    QString libraryPath() const { return storage() + QStringLiteral("/Library.json"); }

    // The new library loads the stored file but does not scan until the test calls refresh. A
    // second call on the same storage acts as a new start, and the counters go on adding over both
    // libraries.
    std::unique_ptr<Library> make()
    {
        Library::Setup setup;
        setup.storage = storage();
        setup.places = m_fixtures.places();
        setup.roots = setup.places.baseDirectories();
        setup.keychain = AppCatalog::Keychain::skip;
        setup.clock = &m_clock;
        // Reads the member at each call, so a test can move the date without moving the timers.
        setup.calendar = [this] { return m_wallTime; };
        auto library = std::make_unique<Library>(std::move(setup));
        library->setOnChange([this] { ++m_changes; });
        library->setOnNotice([this](const QString& text) { m_notices.append(text); });
        library->setOnPreference([this](const Preferences&) { ++m_preferences; });
        return library;
    }

    QUrl app(const QString& name, const QVariantMap& info = {})
    {
        // The tests rely on the id that follows from the name: Alpha becomes com.example.alpha.
        return m_fixtures.app(QStringLiteral("Applications/") + name + QStringLiteral(".app"), info);
    }

    // Waits for the background scan to be applied; timers on the manual clock do not move.
    static void finishScan(Library& library)
    {
        // Returns at once when no scan is running. After a timeout the failure is recorded, but
        // ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !library.scanning(); }, 20000));
    }

    // A ready library over the given applications, its first save written.
    std::unique_ptr<Library> readyLibrary(const QStringList& names)
    {
        for (const QString& name : names)
            app(name);
        // The applications are created before this point, as the first scan has to find them.
        auto library = make();
        library->refresh(Library::Refresh::automatic);
        finishScan(*library);
        // Without this step the save of the first scan would still be pending, and tests that look
        // at savePending or at the file would see it.
        m_clock.advance(Library::kSaveDelay);
        return library;
    }

    static QString aliasOf(const Library& library, const QString& id)
    {
        // Gives an empty string when the id has no alias.
        return library.file().layout.aliases.value(id);
    }

    Fixtures m_fixtures;
    ManualClock m_clock{100.0};
    // In libraries built by make, the dates of tracked use come from here and not from m_clock.
    double m_wallTime = 1'800'000'000.0;
    // Grows with applied scans and layout edits, but not with tracked use or a change of page.
    int m_changes = 0;
    int m_preferences = 0;
    QStringList m_notices;
};

// Turns a Message into the English text that a notice or an error has to carry.
const Language kEnglish = Language::english;

TEST_F(LibraryTest, FirstStartWithoutAFolderScansLaysOutAndSavesLater)
{
    app(QStringLiteral("Alpha"));
    app(QStringLiteral("Beta"));
    auto library = make();
    EXPECT_FALSE(library->ready());
    EXPECT_FALSE(library->file().initialized);
    QSignalSpy readySpy(library.get(), &Library::readyChanged);

    library->refresh(Library::Refresh::automatic);
    EXPECT_TRUE(library->scanning());
    finishScan(*library);

    EXPECT_TRUE(library->ready());
    EXPECT_EQ(readySpy.count(), 1);
    // The catalog, the layout and the ready state arrive as one change.
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(library->catalog().size(), 2);
    EXPECT_TRUE(library->file().initialized);
    EXPECT_EQ(library->file().layout.grid.apps().size(), 2);
    EXPECT_TRUE(m_notices.isEmpty()); // the first load raises no "updated"

    // The save is due 0.2 s after the scan. At 0.19 s there must be no file yet, and the last
    // hundredth brings it.
    m_clock.advance(0.19);
    EXPECT_FALSE(QFileInfo::exists(libraryPath()));
    m_clock.advance(0.01);
    ASSERT_TRUE(QFileInfo::exists(libraryPath()));
    // A separate Persistence reads the file, so this compares what is really on disk.
    EXPECT_EQ(Persistence(storage()).read().file, library->file());
    EXPECT_FALSE(library->error());
}

TEST_F(LibraryTest, StartWithAGoodFileKeepsItAndWritesNothingNew)
{
    LibraryFile stored;
    {
        // The alias sets this file apart from one that a fresh scan would lay out, so a lost file
        // could not pass for a kept one.
        auto first = readyLibrary({QStringLiteral("Alpha"), QStringLiteral("Beta")});
        first->rename(Tile::app(QStringLiteral("com.example.alpha")), QStringLiteral("Mine"));
        first->flush();
        stored = first->file();
    }
    ASSERT_TRUE(QFileInfo::exists(libraryPath()));
    // Cleared to give the last check its meaning: another write would back up the current file
    // under this name.
    QFile::remove(storage() + QStringLiteral("/Previous.json"));

    auto library = make();
    // The stored file is there before a scan has run.
    EXPECT_EQ(library->file(), stored);
    library->refresh(Library::Refresh::automatic);
    finishScan(*library);
    m_clock.advance(Library::kSaveDelay);
    EXPECT_EQ(aliasOf(*library, QStringLiteral("com.example.alpha")), QStringLiteral("Mine"));
    EXPECT_EQ(library->file(), stored);
    // An unchanged file is not written again, so nothing was backed up.
    EXPECT_FALSE(QFileInfo::exists(storage() + QStringLiteral("/Previous.json")));
}

TEST_F(LibraryTest, FolderChangesRescanOnce750msAfterTheLast)
{
    auto library = readyLibrary({QStringLiteral("Alpha")});
    QSignalSpy scans(library.get(), &Library::scanningChanged);
    // Notices of folder changes arrive through the event loop, which has to run before the manual
    // clock is moved on.
    const auto deliver = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };

    app(QStringLiteral("Beta"));
    deliver();
    m_clock.advance(0.5);
    // Comes 0.5 s after Beta and starts the wait anew. At 1.24 s after Beta there is still no
    // scan; a wait counted from the first change would have ended at 0.75 s.
    app(QStringLiteral("Gamma"));
    deliver();
    m_clock.advance(0.74);
    EXPECT_EQ(scans.count(), 0);
    m_clock.advance(0.01);
    ASSERT_TRUE(library->scanning());
    finishScan(*library);
    EXPECT_EQ(scans.count(), 2); // one scan: on and off
    EXPECT_EQ(library->catalog().size(), 3);
    // A rescan after folder changes is manual: it tells how many applications there are now.
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_EQ(m_notices.first(), kEnglish(Message::updated, qint64(3)));
}

TEST_F(LibraryTest, NonManualRefreshesAreRefusedFor2sAfterAScan)
{
    auto library = readyLibrary({QStringLiteral("Alpha")});
    m_clock.advance(1.0); // 1.2 s after the scan, with the save delay
    library->refresh(Library::Refresh::automatic);
    EXPECT_FALSE(library->scanning());
    // The pause does not bind a manual refresh, and its scan starts the 2 s over.
    library->refresh(Library::Refresh::manual);
    EXPECT_TRUE(library->scanning());
    finishScan(*library);

    // 1.9 s is still too early; 0.2 s more makes 2.1 s, and the automatic refresh goes through.
    m_clock.advance(1.9);
    library->refresh(Library::Refresh::automatic);
    EXPECT_FALSE(library->scanning());
    m_clock.advance(0.2);
    // Taken before the scan, so that applying its result would show as a difference.
    const int changes = m_changes;
    library->refresh(Library::Refresh::automatic);
    EXPECT_TRUE(library->scanning());
    finishScan(*library);
    // A scan that is not manual and finds the same catalog is not applied at all.
    EXPECT_EQ(m_changes, changes);
    EXPECT_FALSE(library->savePending());
}

TEST_F(LibraryTest, AScanBringsTheStoredPageIntoRange)
{
    // One page far past the end and one below zero. With a single application there is one page,
    // so both must end at 0.
    for (const qint64 stored : {qint64(9), qint64(-4)}) {
        {
            auto first = readyLibrary({QStringLiteral("Alpha")});
            LibraryFile file = first->file();
            file.page = stored;
            // Written past the library, whose remember corrects the page itself. The first library
            // has no save pending, so its destruction does not overwrite this file.
            ASSERT_TRUE(Persistence(storage()).save(file, false));
        }
        // Makes sure that the file really holds the page out of range; otherwise the check below
        // would prove nothing.
        ASSERT_EQ(Persistence(storage()).read().file.page, stored);
        auto library = make();
        library->refresh(Library::Refresh::automatic);
        finishScan(*library);
        EXPECT_EQ(library->file().page, 0) << stored;
    }
}

TEST_F(LibraryTest, RefreshesDuringAScanLeadToOneMoreScanLater)
{
    auto library = readyLibrary({QStringLiteral("Alpha")});
    // The first call starts a scan. The three after it, manual or automatic, are kept as one
    // request.
    library->refresh(Library::Refresh::manual);
    library->refresh(Library::Refresh::manual);
    library->refresh(Library::Refresh::automatic);
    library->refresh(Library::Refresh::manual);
    finishScan(*library);
    QSignalSpy scans(library.get(), &Library::scanningChanged);
    // The clock stood still during the scan, so the follow-up is due after 0.75 s.
    m_clock.advance(0.74);
    EXPECT_EQ(scans.count(), 0);
    m_clock.advance(0.01);
    EXPECT_TRUE(library->scanning());
    finishScan(*library);
    // Leaves time for further scans, had the three calls been queued singly. The count stays at 2,
    // one signal for on and one for off.
    m_clock.advance(5.0);
    EXPECT_EQ(scans.count(), 2);
}

TEST_F(LibraryTest, UndoAndRedoAcrossTheHistoryLimit)
{
    auto library = readyLibrary({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    const QString id = QStringLiteral("com.example.alpha");
    const Tile tile = Tile::app(id);
    const int changesBefore = m_changes;
    // 41 edits meet a history of 40. The stack then holds the layouts from n0 to n39, with n40 as
    // the current one, and the layout without an alias has been pushed out.
    for (int i = 0; i <= 40; ++i)
        library->rename(tile, QStringLiteral("n%1").arg(i));
    EXPECT_EQ(m_changes - changesBefore, 41);
    EXPECT_EQ(library->undoStack().size(), Library::kHistoryLimit);

    // Five calls more than there are entries: undo on an empty stack does nothing.
    for (int i = 0; i < 45; ++i)
        library->undo();
    // The first layout (no alias) fell out of the history.
    EXPECT_EQ(aliasOf(*library, id), QStringLiteral("n0"));
    EXPECT_TRUE(library->undoStack().isEmpty());
    EXPECT_EQ(library->redoStack().size(), 40);
    // Undo moves entries from one stack to the other, so the limit holds for both together.
    EXPECT_LE(library->undoStack().size() + library->redoStack().size(), Library::kHistoryLimit);

    // Two steps forward from n0, over n1 to n2.
    library->redo();
    library->redo();
    EXPECT_EQ(aliasOf(*library, id), QStringLiteral("n2"));
    // A dropped edit leaves the redo stack alone.
    library->rename(tile, QStringLiteral("n2"));
    library->redo();
    EXPECT_EQ(aliasOf(*library, id), QStringLiteral("n3"));
    // A real edit empties it.
    library->rename(tile, QStringLiteral("other"));
    EXPECT_TRUE(library->redoStack().isEmpty());
    library->redo();
    EXPECT_EQ(aliasOf(*library, id), QStringLiteral("other"));
    // The edit to "other" was made from n3, so undo leads back there and not to n2 or n40.
    library->undo();
    EXPECT_EQ(aliasOf(*library, id), QStringLiteral("n3"));
}

TEST_F(LibraryTest, AnEditThatChangesNothingLeavesNoTrace)
{
    auto library = readyLibrary({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    const QString id = QStringLiteral("com.example.beta");
    // A real edit comes first, so that hiding again is a true repeat and the undo stack is not
    // empty. Its save is written before the counters are read, which leaves savePending false for
    // the cases.
    library->hide(id);
    m_clock.advance(Library::kSaveDelay);
    const int changes = m_changes;
    const qsizetype entries = library->undoStack().size();
    QSignalSpy fileSpy(library.get(), &Library::fileChanged);

    const struct {
        const char* name;
        std::function<void(Library&)> edit;
    } cases[] = {
        {"hide again", [&](Library& l) { l.hide(id); }},
        {"empty edit", [](Library& l) { l.update([](ArrangementState&) {}); }},
        {"unhide a shown app", [](Library& l) { l.unhide(QStringLiteral("com.example.alpha")); }},
        {"same preferences", [](Library& l) { l.configure([](Preferences&) {}); }},
    };
    // The cases share one library and are measured against the same starting numbers, so a trace
    // left by one of them would also show in those after it.
    for (const auto& c : cases) {
        c.edit(*library);
        EXPECT_EQ(m_changes, changes) << c.name;
        EXPECT_EQ(library->undoStack().size(), entries) << c.name;
        EXPECT_FALSE(library->savePending()) << c.name;
        EXPECT_EQ(fileSpy.count(), 0) << c.name;
        EXPECT_EQ(m_preferences, 0) << c.name;
    }
}

TEST_F(LibraryTest, AnEditSaysWhetherItWasAppliedUnchangedOrRefused)
{
    // Inserts into a set, so running it twice gives an equal layout. That equality is what
    // separates unchanged from applied below.
    const auto hideAlpha = [](ArrangementState& layout) { layout.hidden.insert(QStringLiteral("com.example.alpha")); };
    {
        // There are two grounds for refusal: this library has not scanned yet, and the next one
        // has scanned but found no applications, although it counts as ready.
        auto notReady = make();
        EXPECT_EQ(notReady->update(hideAlpha), Library::Edit::refused);
        auto empty = make();
        empty->refresh(Library::Refresh::automatic);
        finishScan(*empty);
        ASSERT_TRUE(empty->ready());
        EXPECT_EQ(empty->update(hideAlpha), Library::Edit::refused) << "an empty catalog";
        EXPECT_TRUE(empty->undoStack().isEmpty());
    }
    auto library = readyLibrary({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    // The cases build on one another, and undoEntries is a running total: hiding makes the first
    // entry, two edits without effect add none, and showing all makes the second.
    const struct {
        const char* name;
        Library::LayoutEdit edit;
        Library::Edit result;
        qsizetype undoEntries;
    } cases[] = {
        {"hide", hideAlpha, Library::Edit::applied, 1},
        {"hide again", hideAlpha, Library::Edit::unchanged, 1},
        {"nothing", [](ArrangementState&) {}, Library::Edit::unchanged, 1},
        {"show all", [](ArrangementState& layout) { layout.hidden.clear(); }, Library::Edit::applied, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(library->update(c.edit), c.result) << c.name;
        EXPECT_EQ(library->undoStack().size(), c.undoEntries) << c.name;
    }
}

TEST_F(LibraryTest, AFailedSaveReportsAndRetriesWithTheSameRecoveryFlag)
{
    // A good earlier file and an unusable current one: the load is a recovery.
    {
        // Leaves a good file behind, which is then moved to Previous.json so that the next start
        // can fall back on it.
        auto first = readyLibrary({QStringLiteral("Alpha")});
        first->flush();
    }
    QFile::rename(libraryPath(), storage() + QStringLiteral("/Previous.json"));
    const QByteArray broken = "{ not json";
    m_fixtures.file(QStringLiteral("storage/Library.json"), broken);

    auto library = make();
    // Kept so that the settings can be made storable again further down.
    const double blur = library->file().settings.blur;
    // JSON cannot hold a number that is not finite, so this save fails.
    library->configure([](Preferences& p) { p.blur = std::numeric_limits<double>::quiet_NaN(); });
    m_clock.advance(Library::kSaveDelay);
    const QString text = kEnglish(Message::saveError);
    EXPECT_EQ(library->error(), text);
    EXPECT_EQ(m_notices, QStringList{text});
    // Tries again at once without waiting for the clock. The value is still not storable, so a
    // second notice goes out.
    library->flush();
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(m_notices, (QStringList{text, text}));

    library->configure([&](Preferences& p) { p.blur = blur; });
    m_clock.advance(Library::kSaveDelay);
    EXPECT_FALSE(library->error());
    // Still a recovery: the unusable file went aside, the good earlier one stayed.
    const QStringList aside = QDir(storage()).entryList({QStringLiteral("Recovered-*.json")});
    // One file was set aside although several saves were tried: the failed ones did not use up the
    // recovery, and the one that worked carried it out once.
    ASSERT_EQ(aside.size(), 1);
    QFile kept(storage() + u'/' + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
    EXPECT_EQ(Persistence(storage()).read().file, library->file());
    // A later start reads the new file directly and needs no fallback.
    EXPECT_FALSE(Persistence(storage()).read().recovered);
}

TEST_F(LibraryTest, AfterARecoveryTheFirstFlushWritesUnchanged)
{
    // Valid JSON, but an array and not a library file, so the load counts as a recovery. There is
    // no earlier file to fall back on here.
    m_fixtures.file(QStringLiteral("storage/Library.json"), "[]");
    auto library = make();
    // Neither an edit nor a scan came before. The write is still due, because the file on disk
    // does not hold what the library has in memory.
    library->flush();
    EXPECT_TRUE(Persistence(storage()).read().file == library->file());
    EXPECT_EQ(QDir(storage()).entryList({QStringLiteral("Recovered-*.json")}).size(), 1);
}

TEST_F(LibraryTest, RenameTrimsAndCutsTo80Characters)
{
    auto library = readyLibrary({QStringLiteral("Alpha")});
    const QString id = QStringLiteral("com.example.alpha");
    // An e with a combining accent is one character to a reader but two QChars. 100 of them make
    // 200 QChars, and the cut must leave 80 whole pairs, 160 QChars, without parting a letter from
    // its accent.
    QString name;
    for (int i = 0; i < 100; ++i)
        name += QStringLiteral("e\u0301");
    // Three blank characters lead the name. If the cut came before the trimming, they would count,
    // and 77 characters would be left instead of 80.
    library->rename(Tile::app(id), QStringLiteral("  \n") + name + QStringLiteral(" \t"));
    const QString alias = aliasOf(*library, id);
    EXPECT_EQ(Graphemes::count(alias), kNameLimit);
    EXPECT_EQ(alias, Graphemes::prefix(name, kNameLimit));
    // Nothing is left of this name after trimming, which removes the alias instead of storing an
    // empty one.
    library->rename(Tile::app(id), QStringLiteral("   "));
    EXPECT_FALSE(library->file().layout.aliases.contains(id));
}

TEST_F(LibraryTest, AScanWithApplicationsClearsTheNoApplicationsError)
{
    // The folders exist but hold no applications. The scan makes the library ready with an error,
    // and neither a layout nor a file comes of it.
    auto library = make();
    library->refresh(Library::Refresh::automatic);
    finishScan(*library);
    EXPECT_TRUE(library->ready());
    EXPECT_EQ(library->error(), kEnglish(Message::unavailable));
    EXPECT_FALSE(library->file().initialized);
    EXPECT_EQ(m_changes, 1);
    // Longer than the save delay, so a pending save would have written the file by now.
    m_clock.advance(1.0);
    EXPECT_FALSE(QFileInfo::exists(libraryPath()));

    app(QStringLiteral("Alpha"));
    // Manual, because an automatic refresh would be refused 1 s after the last scan.
    library->refresh(Library::Refresh::manual);
    finishScan(*library);
    EXPECT_FALSE(library->error());
    EXPECT_TRUE(library->file().initialized);
    EXPECT_EQ(library->file().layout.grid.apps(), QList<QString>{QStringLiteral("com.example.alpha")});
}

TEST_F(LibraryTest, SourcesTheFileCannotHoldAreRefusedAloud)
{
    auto library = readyLibrary({QStringLiteral("Alpha")});
    const QString folder = m_fixtures.folder(QStringLiteral("More"));
    // A file URL with a relative path. The check after it makes sure that the codec really turns
    // this kind away, or the rest would test nothing.
    const QUrl relative(QStringLiteral("file:More"));
    ASSERT_FALSE(LibraryFileCodec::storesSource(relative));

    EXPECT_FALSE(library->addSources({relative}));
    EXPECT_EQ(m_notices, QStringList{kEnglish(Message::selectSource)});
    EXPECT_TRUE(library->file().settings.customSources.isEmpty());

    // configure leaves out the URL that cannot be stored, gives a notice and still takes the
    // folder beside it.
    library->configure([&](Preferences& p) { p.customSources = {relative, QUrl::fromLocalFile(folder)}; });
    EXPECT_EQ(m_notices.size(), 2);
    EXPECT_EQ(library->file().settings.customSources, QList<QUrl>{QUrl::fromLocalFile(folder)});
    // The changed sources have started a scan, which must end before the next step.
    finishScan(*library);
    library->flush();
    EXPECT_EQ(Persistence(storage()).read().file.settings.customSources, QList<QUrl>{QUrl::fromLocalFile(folder)});

    // Refused aloud beside one that is taken: the result says a notice went out.
    const QUrl other = QUrl::fromLocalFile(m_fixtures.folder(QStringLiteral("Other")));
    EXPECT_FALSE(library->addSources({relative, other}));
    // One notice for each of the three refusals in this test, whether other sources were taken
    // along or not.
    EXPECT_EQ(m_notices.count(kEnglish(Message::selectSource)), 3);
    EXPECT_EQ(library->file().settings.customSources, (QList<QUrl>{QUrl::fromLocalFile(folder), other}));
    finishScan(*library);
}

TEST_F(LibraryTest, AddSources)
{
    auto library = readyLibrary({QStringLiteral("Alpha")});
    const QUrl folder = QUrl::fromLocalFile(m_fixtures.folder(QStringLiteral("More")));
    // Lies outside the base folders, so the application is found only once it is a source of its
    // own.
    const QUrl hidden = m_fixtures.app(QStringLiteral("Elsewhere/Hidden.app"));
    const QString hiddenId = QStringLiteral("com.example.hidden");

    // A base folder: nothing appended, still one manual scan.
    EXPECT_TRUE(library->addSources({m_fixtures.places().baseDirectories().at(1)}));
    EXPECT_TRUE(library->file().settings.customSources.isEmpty());
    EXPECT_TRUE(library->scanning());
    finishScan(*library);

    // The home folder is refused, as is the empty list after it, with one notice each.
    EXPECT_FALSE(library->addSources({QUrl::fromLocalFile(QDir::homePath())}));
    EXPECT_EQ(m_notices, QStringList{kEnglish(Message::selectSource)});
    EXPECT_FALSE(library->addSources({}));
    EXPECT_EQ(m_notices.count(kEnglish(Message::selectSource)), 2);

    // Given twice in one call and kept once.
    EXPECT_TRUE(library->addSources({folder, folder}));
    EXPECT_EQ(library->file().settings.customSources, QList<QUrl>{folder});
    finishScan(*library);

    EXPECT_TRUE(library->addSources({hidden}));
    finishScan(*library);
    ASSERT_TRUE(library->catalog().contains(hiddenId));
    // Hidden so that the next call has something to undo: adding the application again shows it,
    // without a second entry among the sources.
    library->hide(hiddenId);
    EXPECT_TRUE(library->addSources({hidden}));
    EXPECT_EQ(m_notices.count(kEnglish(Message::selectSource)), 2) << "a true result posted nothing";
    EXPECT_FALSE(library->file().layout.hidden.contains(hiddenId));
    EXPECT_EQ(library->file().settings.customSources, (QList<QUrl>{folder, hidden}));
    finishScan(*library);
}

TEST_F(LibraryTest, ChangingTheSourcesDuringAScanDropsItsResult)
{
    auto library = readyLibrary({QStringLiteral("Alpha")});
    const QUrl extra = m_fixtures.app(QStringLiteral("Elsewhere/Extra.app"));
    // Starts a scan over the old sources. Its result cannot be applied before the next line
    // changes them, as no event loop runs in between.
    library->refresh(Library::Refresh::manual);
    library->configure([&](Preferences& p) { p.customSources = {extra}; });
    EXPECT_EQ(m_preferences, 1);
    // scanning() does not tell which of the two scans has ended, so the wait below looks for the
    // new application in the catalog.
    finishScan(*library);
    // The stale result was dropped and a scan of the new sources ran at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->catalog().contains(QStringLiteral("com.example.extra")); }, 20000));
    finishScan(*library);
}

TEST_F(LibraryTest, UsagePageAndHistoryMakeNoUndoEntry)
{
    auto library = readyLibrary({QStringLiteral("Alpha")});
    const int changes = m_changes;
    // The half second shows that the date keeps its fraction.
    m_wallTime = 1'900'000'000.5;
    // This id is not in the catalog, and its use is counted all the same.
    library->track(QStringLiteral("com.example.new"));
    EXPECT_EQ(library->file().activity.value(QStringLiteral("com.example.new")), (Activity{1'900'000'000.5, 1}));
    // A page below the first one is set to 0.
    library->remember(-3);
    EXPECT_EQ(library->file().page, 0);
    library->clearActivity();
    EXPECT_TRUE(library->file().activity.isEmpty());
    EXPECT_EQ(m_changes, changes);
    EXPECT_TRUE(library->undoStack().isEmpty());
    // Such changes are saved like others, though they are neither announced through setOnChange
    // nor open to undo.
    EXPECT_TRUE(library->savePending());
}

TEST_F(LibraryTest, DestructionWritesAPendingSave)
{
    {
        // The scope ends without moving the clock, so the delayed save cannot have run and the
        // write must come from the destructor.
        auto library = readyLibrary({QStringLiteral("Alpha")});
        library->track(QStringLiteral("com.example.alpha"));
        ASSERT_TRUE(library->savePending());
    }
    EXPECT_EQ(Persistence(storage()).read().file.activity.value(QStringLiteral("com.example.alpha")).count, 1);
}

TEST_F(LibraryTest, NamesAndTitles)
{
    app(QStringLiteral("Tool"), {{"LSApplicationCategoryType", QStringLiteral("public.app-category.business")}});
    app(QStringLiteral("Desk"), {{"LSApplicationCategoryType", QStringLiteral("public.app-category.business")}});
    app(QStringLiteral("Tune"), {{"LSApplicationCategoryType", QStringLiteral("public.app-category.music")}});
    app(QStringLiteral("Film"), {{"LSApplicationCategoryType", QStringLiteral("public.app-category.video")}});
    // Fix and Mend have different categories on purpose: lying together in the Utilities folder
    // has to be enough for the proposed name.
    m_fixtures.app(QStringLiteral("Applications/Utilities/Fix.app"),
                   {{"LSApplicationCategoryType", QStringLiteral("public.app-category.music")}});
    m_fixtures.app(QStringLiteral("Applications/Utilities/Mend.app"),
                   {{"LSApplicationCategoryType", QStringLiteral("public.app-category.games")}});
    // No names are passed, because the applications have already been created with their
    // categories.
    auto library = readyLibrary({});
    const auto id = [](const char* name) { return QStringLiteral("com.example.") + QLatin1String(name); };

    // Two utilities propose utilities, and two business applications propose productivity. Music
    // beside video, or an id that the catalog does not have, falls back to the plain folder name.
    const struct {
        const char* first;
        const char* second;
        Message expected;
    } cases[] = {
        {"fix", "mend", Message::utilities},
        {"tool", "desk", Message::productivity},
        {"tune", "film", Message::folder},
        {"tune", "none", Message::folder},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library->proposedName(id(c.first), id(c.second)), c.expected) << c.first << " " << c.second;

    EXPECT_EQ(library->label(id("tool")), QStringLiteral("Tool"));
    EXPECT_EQ(library->label(id("none")), QString());
    // From here on the alias goes before the name found by the scan.
    library->rename(Tile::app(id("tool")), QStringLiteral("Hammer"));
    EXPECT_EQ(library->label(id("tool")), QStringLiteral("Hammer"));
    // A folder that carries a message is titled by it in the language in use. The stored text
    // counts only when there is no message, as in the second tile.
    const Tile folder{QStringLiteral("group:X"), QStringLiteral("Stored"), Message::games, {}};
    EXPECT_EQ(library->title(folder), kEnglish(Message::games));
    EXPECT_EQ(library->title(Tile{QStringLiteral("group:Y"), QStringLiteral("Stored"), std::nullopt, {}}),
              QStringLiteral("Stored"));
}

}
}

namespace tessera {
namespace {

TEST_F(LibraryTest, ALanguageChangeRescansOnlyWhenTheResolvedLanguageChanges)
{
    auto library = readyLibrary({QStringLiteral("Alpha")});
    // The setting itself changes in each case, so the preference callback runs and a save is due
    // each time. SetUp fixed the system language to English, so only the last case changes the
    // language in effect.
    const struct {
        Language language;
        bool scans;
    } cases[] = {
        {Language::english, false}, // what the system resolves to
        {Language::system, false},
        {Language::german, true},
    };
    int preferences = 0;
    for (const auto& c : cases) {
        library->configure([&](Preferences& p) { p.language = c.language; });
        EXPECT_EQ(m_preferences, ++preferences) << c.language.rawValue().toStdString();
        EXPECT_TRUE(library->savePending());
        // German comes 0.6 s after the first scan, three save delays later, so the 2 s pause
        // between scans does not hold this one back.
        EXPECT_EQ(library->scanning(), c.scans) << c.language.rawValue().toStdString();
        finishScan(*library);
        // Writes the save, so that savePending in the next case speaks for that case alone.
        m_clock.advance(Library::kSaveDelay);
    }
}

}
}

namespace tessera {
namespace {

// A legacy launcher database of one page: Beta, then Alpha.
QString writeLegacyDatabase(const QString& path)
{
    // The items hang together by parent_id: 1 is the root named in dbinfo, 2 the page below it, 3
    // and 4 the applications on that page, placed by ordering. Beta's bundle id has a capital here
    // while the catalog uses com.example.beta, so the match must not depend on case.
    const char* sql = R"(
CREATE TABLE items (rowid INTEGER PRIMARY KEY ASC, uuid VARCHAR, flags INTEGER, type INTEGER, parent_id INTEGER NOT NULL, ordering INTEGER);
CREATE TABLE apps (item_id INTEGER PRIMARY KEY, title VARCHAR, bundleid VARCHAR);
CREATE TABLE groups (item_id INTEGER PRIMARY KEY, category_id INTEGER, title VARCHAR);
CREATE TABLE dbinfo (key VARCHAR, value VARCHAR);
INSERT INTO items VALUES (1, 'ROOT', 0, 1, 0, 0);
INSERT INTO items VALUES (2, 'PAGE', 0, 3, 1, 0);
INSERT INTO items VALUES (3, 'B', 0, 4, 2, 0);
INSERT INTO items VALUES (4, 'A', 0, 4, 2, 1);
INSERT INTO apps VALUES (3, 'Beta', 'com.example.Beta');
INSERT INTO apps VALUES (4, 'Alpha', 'com.example.alpha');
INSERT INTO dbinfo VALUES ('launchpad_root', '1');
)";
    test::writeDatabase(path, sql);
    return path;
}

TEST_F(LibraryTest, TheFirstLoadTakesTheLegacyGridAndResetCanReturnToIt)
{
    app(QStringLiteral("Alpha"));
    app(QStringLiteral("Beta"));
    // Filled in by hand, because make sets no legacy database.
    Library::Setup setup;
    setup.storage = storage();
    setup.places = m_fixtures.places();
    setup.roots = setup.places.baseDirectories();
    setup.keychain = AppCatalog::Keychain::skip;
    setup.clock = &m_clock;
    setup.legacyDatabase = writeLegacyDatabase(m_fixtures.path(QStringLiteral("legacy.db")));
    Library library(std::move(setup));
    library.refresh(Library::Refresh::automatic);
    finishScan(library);

    // Beta before Alpha cannot be mistaken for the default order, which is alphabetic here.
    const QList<QString> legacyOrder = {QStringLiteral("com.example.beta"), QStringLiteral("com.example.alpha")};
    ASSERT_TRUE(library.legacy());
    EXPECT_EQ(library.legacy()->apps(), legacyOrder);
    EXPECT_EQ(library.file().layout.grid.apps(), legacyOrder);
    // Both applications of the database were found in the catalog and counted.
    EXPECT_EQ(library.file().imported, 2);

    // Leaves the legacy order first, or the reset after it would have nothing to bring back.
    library.arrange(Arrangement::alphabetic);
    EXPECT_EQ(library.file().layout.grid.apps().first(), QStringLiteral("com.example.alpha"));
    library.reset(Library::Reset::toLegacy);
    EXPECT_EQ(library.file().layout.grid.apps(), legacyOrder);
    EXPECT_EQ(library.file().imported, 2);
    library.reset(Library::Reset::toDefaults);
    EXPECT_EQ(library.file().layout.grid.apps(), (QList<QString>{QStringLiteral("com.example.alpha"), QStringLiteral("com.example.beta")}));
    // The legacy grid outlives a reset to the defaults and can be taken up again.
    library.reset(Library::Reset::toLegacy);
    EXPECT_EQ(library.file().layout.grid.apps(), legacyOrder);

    const QList<Tile> found = library.find(QStringLiteral("alp"));
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.first().id, QStringLiteral("com.example.alpha"));
}

TEST_F(LibraryTest, AScanOfItsOwnGivesTheCatalogAndTheClockGivesTheDates)
{
    // A catalog no folder walk could give here: a system application beside one of the user's.
    Catalog catalog;
    // The catalog is keyed by the same id that the entry carries.
    for (const auto& [id, path] : {std::pair{QStringLiteral("com.apple.clock"), QStringLiteral("/System/Applications/Clock.app")},
                                   std::pair{QStringLiteral("com.example.alpha"), QStringLiteral("/Applications/Alpha.app")}}) {
        AppEntry entry;
        entry.id = id;
        entry.name = QFileInfo(path).baseName();
        entry.copies = {AppCopy{QUrl::fromLocalFile(path), QStringLiteral("1.0"), 1'700'000'000}};
        catalog.insert(id, entry);
    }
    Library::Setup setup;
    setup.storage = storage();
    setup.clock = &m_clock;
    setup.legacyDatabase = std::nullopt;
    int scans = 0;
    // Takes the place of the walk over the folders and ignores the sources it is given. The
    // catalog is captured by value, so the counter is the one variable that the background scan
    // shares with the test.
    setup.scan = [catalog, &scans](const QList<QUrl>&, const QList<QUrl>&, AppCatalog::Keychain, Language,
                                   const AppCatalog::Places&) {
        ++scans; // the library waits for the scan before it reads this again
        return ScanResult{catalog, {}, {}};
    };
    Library library(std::move(setup));
    library.refresh(Library::Refresh::automatic);
    finishScan(library);
    EXPECT_EQ(scans, 1);
    ASSERT_TRUE(library.ready());
    EXPECT_EQ(library.catalog(), catalog);
    EXPECT_TRUE(library.catalog().value(QStringLiteral("com.apple.clock")).isSystem());

    // No calendar is set in this test, so the date comes from the clock's wall time. Moving the
    // clock first means that a date taken once at the start would not match.
    m_clock.advance(12.5);
    library.track(QStringLiteral("com.example.alpha"));
    EXPECT_DOUBLE_EQ(library.file().activity.value(QStringLiteral("com.example.alpha")).last, m_clock.wallTime());
}

}
}
