/*
 * Drives the Layout tab with mouse clicks and compares the library's layout, its undo stack and
 * the files on disk before and after. The fixture's picker stands in for the file panels: a test
 * sets its target, clicks export or restore, and reads the dialog text if something failed. Time
 * comes from a manual clock, so delayed saves happen when a test advances it. The last test builds
 * the real file dialogs and reads their settings without running them.
 */
#include "CatalogTesting.h"

#include "model/Persistence.h"
#include "settings/FilePicker.h"
#include "settings/GlassButton.h"
#include "settings/LayoutTab.h"
#include "settings/PickerMenu.h"
#include "support/TestEnvironment.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimeZone>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace tessera {
namespace {

using test::CatalogTest;

// Sets the process's time zone for the life of the value.
class TimeZone {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not outlive a change of the environment. tzset then makes the C library take up the new
    // zone.
    explicit TimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // A variable that was not set is removed again rather than set to an empty text, since an
    // empty TZ is a setting of its own. Without the final tzset the C library could go on using
    // the test's zone.
    ~TimeZone()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all, which differs from TZ set to an empty text.
    std::optional<std::string> m_old;
};

class LayoutTabTest : public CatalogTest {
protected:
    // Asks the view anew on each call, so no pointer is kept to content that a change of tab would
    // replace. It is null while another tab shows, and the tests use the result unchecked, so the
    // Layout tab must be open.
    LayoutTab* tab() const { return qobject_cast<LayoutTab*>(m_view->content()); }

    void openWithLegacy()
    {
        // The database is written and its path stored before the catalog opens, so that the
        // library finds the old layout from the start.
        m_legacyDatabase = test::writeLegacyDatabase(m_storage.path() + QStringLiteral("/legacy.db"));
        openCatalog(PreferenceTab::layout);
    }

    // Gives an empty string while no dialog shows, so comparing it with an expected message also
    // proves that a dialog is up.
    QString dialogText() const { return m_view->showDialog() ? m_view->dialogMessage() : QString(); }

    void closeDialog()
    {
        // Ends the dialog with the result 0 without pressing one of its buttons, and does nothing
        // when there is none.
        if (m_view->dialog())
            m_view->dialog()->done(0);
    }

    // Opens the arrangement menu by its button and clicks the entry of the mode.
    void arrange(Arrangement mode)
    {
        PickerMenu* picker = tab()->picker();
        QTest::mouseClick(picker, Qt::LeftButton);
        QMenu* menu = picker->menu();
        // The menu opens and closes through the event loop, so both states are waited for, up to
        // five seconds each. A second call would otherwise meet a menu that is still closing.
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
        // Entries are found by object name, which is the raw value of the mode, so the lookup does
        // not depend on the language.
        QAction* action = menu->findChild<QAction*>(rawValue(mode));
        EXPECT_TRUE(action);
        // Clicks the middle of the entry's rectangle instead of triggering the action, so the
        // menu's own mouse handling takes part.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 5000));
    }

    const Language m_english = Language::english;
};

TEST_F(LayoutTabTest, TheLegacyLayoutShowsItsPagesAndFoldersAndRebuildsFromIt)
{
    openWithLegacy();
    ASSERT_TRUE(m_library->legacy());
    EXPECT_EQ(m_library->legacy()->pages.size(), 3);
    EXPECT_TRUE(tab()->legacyStats()->isVisible());
    EXPECT_EQ(tab()->legacyStats()->text(), m_english(Message::layoutStats, qint64(3), qint64(2)));
    EXPECT_TRUE(tab()->reimportButton()->isVisible());
    EXPECT_FALSE(tab()->noLegacy()->isVisible());

    // The default order comes first, so that the reimport has something to change. The defaults
    // are stored after this click and are what undo must bring back.
    QTest::mouseClick(tab()->restoreOrderButton(), Qt::LeftButton);
    const ArrangementState defaults = m_library->file().layout;
    QTest::mouseClick(tab()->reimportButton(), Qt::LeftButton);
    EXPECT_NE(m_library->file().layout, defaults);
    EXPECT_EQ(m_library->file().layout.grid.folders().size(), 2);
    EXPECT_TRUE(tab()->undoButton()->isEnabled());
    QTest::mouseClick(tab()->undoButton(), Qt::LeftButton);
    EXPECT_EQ(m_library->file().layout, defaults);
    EXPECT_TRUE(tab()->redoButton()->isEnabled());
    QTest::mouseClick(tab()->redoButton(), Qt::LeftButton);
    EXPECT_EQ(m_library->file().layout.grid.folders().size(), 2);
    // The one undone step has been redone, so nothing is left to redo.
    EXPECT_FALSE(tab()->redoButton()->isEnabled());
}

TEST_F(LayoutTabTest, WithoutALegacyLayoutOnlyItsAbsenceShows)
{
    openCatalog(PreferenceTab::layout);
    EXPECT_FALSE(m_library->legacy());
    EXPECT_TRUE(tab()->noLegacy()->isVisible());
    EXPECT_FALSE(tab()->legacyStats()->isVisible());
    EXPECT_FALSE(tab()->reimportButton()->isVisible());
    EXPECT_FALSE(tab()->undoButton()->isEnabled());
    EXPECT_FALSE(tab()->redoButton()->isEnabled());
    EXPECT_EQ(tab()->picker()->text(), m_english(Message::arrangeBy));
    QStringList entries;
    // The actions are read in menu order, so this checks the order of the entries as well as their
    // texts.
    for (QAction* action : tab()->picker()->menu()->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList{m_english(Message::systemAppsFirst), m_english(Message::sortName), m_english(Message::dateAdded),
                                    m_english(Message::recent), m_english(Message::mostUsed)}));
}

TEST_F(LayoutTabTest, TheProposedNameIsTheDateInUtc)
{
    const struct {
        const char* time;
        const char* name;
    } cases[] = {
        {"2026-12-18T15:30:00Z", "Tessera 2026-12-18.json"},
        {"2026-12-18T00:00:00Z", "Tessera 2026-12-18.json"},
        {"2026-12-18T23:59:59Z", "Tessera 2026-12-18.json"},
        // Shortly after midnight in Tokyo it is still the day before in UTC.
        {"2026-12-19T00:10:00+09:00", "Tessera 2026-12-18.json"},
        {"2027-01-01T08:59:00+09:00", "Tessera 2026-12-31.json"},
    };
    // The last case also crosses a year: 08:59 on 1 January at +09:00 is 23:59 UTC on 31 December,
    // so the name must step back to 2026.
    for (const auto& c : cases)
        EXPECT_EQ(LayoutTab::proposedExportName(QDateTime::fromString(QString::fromLatin1(c.time), Qt::ISODate)),
                  QString::fromLatin1(c.name))
            << c.time;

    // The tab asks its clock, whatever the time zone.
    const TimeZone tokyo("Asia/Tokyo");
    ManualClock december(0.0, 1797607800.0); // 2026-12-18T15:30Z, 00:30 the next day in Tokyo
    // The library and view are put together here by hand because the view must be given the
    // december clock instead of the fixture's own.
    m_library = makeCatalogLibrary(test::generatedCatalog());
    m_library->refresh(Library::Refresh::automatic);
    finishScan(*m_library);
    m_navigation.setSelected(PreferenceTab::layout);
    m_view = std::make_unique<SettingsView>(*m_library, m_triggers, m_navigation, m_host, m_login, december);
    m_view->setFilePicker(m_picker);
    m_view->show();
    // Proves that the zone is in force: the local date is already the 19th. Without this, a name
    // made from local time could pass the check below on a machine that runs in UTC.
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(qint64(december.wallTime())).date(), QDate(2026, 12, 19));
    QTest::mouseClick(tab()->exportButton(), Qt::LeftButton);
    EXPECT_EQ(m_picker.proposedNames, QStringList{QStringLiteral("Tessera 2026-12-18.json")});
    EXPECT_FALSE(m_view->showDialog()) << "cancelled";
    // The view was given a clock local to this test, while m_view belongs to the fixture and lives
    // longer. It is dropped here, while the clock still exists.
    m_view.reset();
}

TEST_F(LayoutTabTest, ExportWritesTheLayoutAndAFailureShowsTheSystemsText)
{
    openCatalog(PreferenceTab::layout);
    QTemporaryDir folder;
    const QString good = folder.path() + QStringLiteral("/layout.json");
    m_picker.target = good;
    QTest::mouseClick(tab()->exportButton(), Qt::LeftButton);
    EXPECT_FALSE(m_view->showDialog());
    // Reading the file back through the importer checks the round trip: the whole layout must come
    // out equal, not just a file appear.
    FileResult<ArrangementState> back = Persistence::importLayout(good);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, m_library->file().layout);

    // Below a regular file: no folder can be made there.
    const QString plain = folder.path() + QStringLiteral("/plain.txt");
    test::writeFile(plain, "text");
    const QString under = plain + QStringLiteral("/layout.json");
    m_picker.target = under;
    QTest::mouseClick(tab()->exportButton(), Qt::LeftButton);
    // The same export is made directly to learn the reason it gives, and the dialog must show that
    // very text. The check against ENOTDIR then ties the reason to the system's own error.
    const FileResult<void> expected = Persistence::exportLayout(m_library->file().layout, under);
    ASSERT_FALSE(expected);
    EXPECT_EQ(dialogText(), expected.error().reason);
    EXPECT_TRUE(dialogText().contains(QString::fromLocal8Bit(std::strerror(ENOTDIR)))) << dialogText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(under));
}

TEST_F(LayoutTabTest, RestoreInstallsTheFileAsOneEditAndRefusesWhatItCannotRead)
{
    openCatalog(PreferenceTab::layout);
    QTemporaryDir folder;
    // A layout that differs: everything hidden but one application.
    ArrangementState other = m_library->file().layout;
    for (const QString& id : m_library->catalog().keys())
        if (id != QStringLiteral("org.sample.notes"))
            other.hidden.insert(id);
    const QString file = folder.path() + QStringLiteral("/other.json");
    ASSERT_TRUE(Persistence::exportLayout(other, file));
    const ArrangementState before = m_library->file().layout;

    // Too large: refused whatever it holds, the layout as it was.
    const QString large = folder.path() + QStringLiteral("/large.json");
    test::writeFile(large, QByteArray(Persistence::kImportLimit, ' '));
    const QString broken = folder.path() + QStringLiteral("/broken.json");
    // Well-formed JSON with nothing but a format key, so it is refused for not being a layout and
    // not for its syntax.
    test::writeFile(broken, "{\"format\": 1}");
    for (const QString& path : {large, broken, folder.path() + QStringLiteral("/missing.json")}) {
        SCOPED_TRACE(path.toStdString());
        m_picker.target = path;
        QTest::mouseClick(tab()->restoreButton(), Qt::LeftButton);
        EXPECT_EQ(dialogText(), m_english(Message::importError));
        // Closed in each round, so that the text read in the next round comes from that round's
        // own click.
        closeDialog();
        EXPECT_EQ(m_library->file().layout, before);
        EXPECT_TRUE(m_library->undoStack().isEmpty());
    }

    m_picker.target = file;
    QTest::mouseClick(tab()->restoreButton(), Qt::LeftButton);
    EXPECT_FALSE(m_view->showDialog());
    EXPECT_EQ(m_library->file().layout.hidden, other.hidden);
    // However many applications the file hides, the restore is one entry, so a single undo takes
    // all of it back.
    EXPECT_EQ(m_library->undoStack().size(), 1);
    EXPECT_TRUE(tab()->undoButton()->isEnabled());
    // The same file again changes nothing and says nothing.
    QTest::mouseClick(tab()->restoreButton(), Qt::LeftButton);
    EXPECT_FALSE(m_view->showDialog());
    EXPECT_EQ(m_library->undoStack().size(), 1);
    // Three refused files and two restores of the good one make five panels. Each click on restore
    // asks the picker once, even when nothing changes in the end.
    EXPECT_EQ(m_picker.importPanels, 5);
}

TEST_F(LayoutTabTest, ARestoreTheLibraryCannotTakeSaysSo)
{
    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/layout.json");
    // A default layout is enough here, since the file only has to be readable. The refusal must
    // come from the state of the library.
    ASSERT_TRUE(Persistence::exportLayout(ArrangementState{}, file));
    m_picker.target = file;
    const struct {
        const char* name;
        Catalog catalog;
        bool scanned;
    } cases[] = {
        {"before the first scan", test::generatedCatalog(), false},
        {"with an empty catalog", Catalog{}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view was built on the current library, so it has to go before that library is
        // replaced.
        m_view.reset();
        m_library = makeCatalogLibrary(c.catalog);
        // The first case skips the scan altogether. The second completes one that finds no
        // applications, so both reach the click with nothing to arrange.
        if (c.scanned) {
            m_library->refresh(Library::Refresh::automatic);
            finishScan(*m_library);
        }
        open(PreferenceTab::layout).setFilePicker(m_picker);
        QTest::mouseClick(tab()->restoreButton(), Qt::LeftButton);
        // The message differs from the one for an unreadable file, which tells the user that the
        // file is not at fault.
        EXPECT_EQ(dialogText(), m_english(Message::unavailable));
        EXPECT_TRUE(m_library->undoStack().isEmpty());
    }
}

TEST_F(LayoutTabTest, AnArrangementThatChangesNothingAddsNoUndoEntry)
{
    openCatalog(PreferenceTab::layout);
    arrange(Arrangement::alphabetic);
    const ArrangementState sorted = m_library->file().layout;
    // Counted after the first sort, whether or not that sort changed the order. The second sort
    // starts from a sorted layout and must leave the count alone.
    const qsizetype entries = m_library->undoStack().size();
    arrange(Arrangement::alphabetic);
    EXPECT_EQ(m_library->file().layout, sorted);
    EXPECT_EQ(m_library->undoStack().size(), entries);

    // A change of order is one entry; undo takes it back and enables redo.
    m_library->update([](ArrangementState& layout) { std::reverse(layout.grid.pages.first().begin(), layout.grid.pages.first().end()); });
    arrange(Arrangement::alphabetic);
    EXPECT_EQ(m_library->file().layout, sorted);
    // Two more: one for reversing the first page through update, one for sorting it again. Undo
    // then removes just the sort and leaves the reversed page, which is why the layout differs
    // from sorted.
    EXPECT_EQ(m_library->undoStack().size(), entries + 2);
    QTest::mouseClick(tab()->undoButton(), Qt::LeftButton);
    EXPECT_NE(m_library->file().layout, sorted);
    EXPECT_TRUE(tab()->redoButton()->isEnabled());
}

TEST_F(LayoutTabTest, ClearingTheHistoryEmptiesItWritesLaterAndDisablesItsButton)
{
    openCatalog(PreferenceTab::layout);
    EXPECT_FALSE(tab()->clearHistoryButton()->isEnabled());
    m_library->track(QStringLiteral("org.sample.notes"));
    m_library->track(QStringLiteral("io.caf"));
    // Tracked launches reach the disk after the save delay, and the manual clock makes that wait
    // immediate.
    m_clock.advance(Library::kSaveDelay);
    // A new Persistence reads the folder itself, so this sees what was written and not what the
    // library holds in memory.
    ASSERT_FALSE(Persistence(m_storage.path()).read().file.activity.isEmpty());
    EXPECT_TRUE(tab()->clearHistoryButton()->isEnabled());
    m_library->hide(QStringLiteral("io.caf"));
    // Taken after the hide, so the stack has its entry and any undo step that clearing added or
    // dropped would show.
    const qsizetype entries = m_library->undoStack().size();

    QTest::mouseClick(tab()->clearHistoryButton(), Qt::LeftButton);
    EXPECT_TRUE(m_library->file().activity.isEmpty());
    EXPECT_FALSE(tab()->clearHistoryButton()->isEnabled());
    EXPECT_EQ(m_library->undoStack().size(), entries);
    // Memory is cleared at once, but the write waits 0.2 seconds: after 0.19 the old history is
    // still on disk, and after the further 0.01 it is gone.
    m_clock.advance(0.19);
    EXPECT_FALSE(Persistence(m_storage.path()).read().file.activity.isEmpty());
    m_clock.advance(0.01);
    EXPECT_TRUE(Persistence(m_storage.path()).read().file.activity.isEmpty());
}

TEST(FilePicker, ThePanelsAsTheyRun)
{
    const Language english = Language::english;
    const auto sources = FilePicker::sourcesDialog(nullptr, english);
    // The search for the list view below needs Qt's own widgets, which a native panel would not
    // provide.
    EXPECT_TRUE(sources->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(sources->windowTitle(), english(Message::addSources));
    EXPECT_EQ(sources->labelText(QFileDialog::Accept), english(Message::add));
    EXPECT_EQ(sources->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(sources->directory().absolutePath(), QDir(FilePicker::sourcesStart()).absolutePath());
    // The starting folder depends on the machine, so the expected value is chosen by the same
    // condition: /Applications where it exists, the home folder otherwise.
    EXPECT_EQ(FilePicker::sourcesStart(), QFileInfo::exists(QStringLiteral("/Applications")) ? QStringLiteral("/Applications") : QDir::homePath());
    const auto views = sources->findChildren<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_FALSE(views.isEmpty());
    // Directory mode by itself lets the user pick one folder, so several at once depends on the
    // selection mode of the inner view.
    EXPECT_EQ(views.first()->selectionMode(), QAbstractItemView::ExtendedSelection) << "several at once";

    const auto target = FilePicker::exportDialog(nullptr, english, QStringLiteral("Tessera 2026-12-18.json"));
    EXPECT_EQ(target->windowTitle(), english(Message::exportTitle));
    EXPECT_EQ(target->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(target->defaultSuffix(), QStringLiteral("json"));
    EXPECT_EQ(target->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
    ASSERT_EQ(target->selectedFiles().size(), 1);
    // The dialog puts its current folder before the proposed name, so only the end of the path is
    // fixed.
    EXPECT_TRUE(target->selectedFiles().first().endsWith(QStringLiteral("/Tessera 2026-12-18.json")));

    const auto restore = FilePicker::importDialog(nullptr, english);
    EXPECT_EQ(restore->windowTitle(), english(Message::importTitle));
    EXPECT_EQ(restore->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(restore->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});

    const Language arabic = Language::arabic;
    EXPECT_EQ(FilePicker::importDialog(nullptr, arabic)->layoutDirection(), Qt::RightToLeft);
}

}
}
