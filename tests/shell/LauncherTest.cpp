// The application controller's start, its callbacks and its quit, over the real library in a
// temporary home of sample applications.
#include "LauncherTesting.h"
#include "support/ModelPrinting.h"

#include "settings/SettingsNavigation.h"
#include "shell/LauncherPanel.h"
#include "support/TestEnvironment.h"
#include "updater/UpdateController.h"
#include "view/Glass.h"
#include "view/PassiveLabel.h"
#include "view/Stage.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tessera;
using tessera::test::LauncherTest;

namespace {

// Older than the 1.0.0 that the fixture gives the updater as its current version. Each start case
// plants it in the update cache and expects launch() to have removed it.
const QString kOldImage = QStringLiteral("Tessera-v0.9.0-macos-universal.dmg");

// The fields down to `standardTaken` set the scene; those from `shown` on are the expected
// outcome.
struct StartCase {
    const char* name;
    QStringList arguments;
    // An initialised library file in this language before the start; none for a first run.
    std::optional<Language> stored;
    // Makes the fake hot keys refuse kStandardChord with kTaken.
    bool standardTaken;

    bool shown;
    Language language;
    Shortcut shortcut;
    // Whether a shortcut problem is still reported after the start. It is false where the fallback
    // took over, since a working shortcut is then registered.
    bool issue;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartCase. Without it a failing case is printed as raw bytes instead of its name.
void PrintTo(const StartCase& start, std::ostream* out)
{
    *out << start.name;
}

// The last two rows differ only in the stored library: a fresh one moves to the fallback without
// an issue, an initialised one keeps the standard shortcut and reports that it failed.
const StartCase kStarts[] = {
    {"ordinary", {}, std::nullopt, false, true, Language::system, Shortcut::standard(), false},
    {"login item", {"--login-item"}, std::nullopt, false, false, Language::system, Shortcut::standard(), false},
    {"background", {"--background"}, std::nullopt, false, false, Language::system, Shortcut::standard(), false},
    {"chinese on a first run", {"--chinese"}, std::nullopt, false, true, Language::chinese, Shortcut::standard(), false},
    {"chinese once initialised", {"--chinese"}, Language::english, false, true, Language::english, Shortcut::standard(),
     false},
    {"standard shortcut taken on a fresh library", {}, std::nullopt, true, true, Language::system, Shortcut::fallback(),
     false},
    {"standard shortcut taken once initialised", {}, Language::english, true, true, Language::english,
     Shortcut::standard(), true},
};

class LauncherStart : public LauncherTest, public ::testing::WithParamInterface<StartCase> {};

// Checks each start twice: right after launch(), when the scan still runs and only decisions can
// be seen, and after awaitReady(), when they have taken effect.
TEST_P(LauncherStart, DecidesTheFirstShowTheLanguageAndTheShortcut)
{
    const StartCase& start = GetParam();
    // Without a stored language no Library.json is written, which makes the start a first run. The
    // file has to be there before launch() creates the library.
    if (start.stored) {
        LibraryFile file;
        file.initialized = true;
        file.settings.language = *start.stored;
        writeLibrary(file);
    }
    // create() copies the refusals into the fake hot keys, so they must be entered before
    // launch(); later entries would not reach a living launcher.
    if (start.standardTaken)
        refusedChords.insert(kStandardChord, kTaken);
    test::writeFile(updateCache() + u'/' + kOldImage, "old");

    launch(start.arguments);
    // Before the first scan nothing shows, whatever the start.
    EXPECT_FALSE(launcher->visible());
    // The wish to show is settled at once, while visible() follows only after the first scan.
    EXPECT_EQ(launcher->wantVisible(), start.shown);
    EXPECT_EQ(launcher->showingInitially(), start.shown);
    EXPECT_TRUE(launcher->library().scanning());
    // The menus come first, the status item after the scan started, the updater last.
    EXPECT_EQ(launcher->hooks, QStringList({"menu", "status"}));
    EXPECT_FALSE(QFile::exists(updateCache() + u'/' + kOldImage));
    // The casts turn the launcher into the interface each host() is compared with, as a base class
    // may lie at another address than the whole object.
    EXPECT_EQ(launcher->stage().host(), static_cast<LauncherActions*>(launcher.get()));
    EXPECT_EQ(launcher->updater().host(), static_cast<UpdateHost*>(launcher.get()));
    EXPECT_EQ(launcher->navigation().selected(), PreferenceTab::general);

    awaitReady();
    EXPECT_EQ(launcher->visible(), start.shown);
    EXPECT_EQ(launcher->panel().isVisible(), start.shown);
    // The finished scan refreshes the status item once more, but does not rebuild the menus.
    EXPECT_EQ(launcher->hooks, QStringList({"menu", "status", "status"}));
    const Preferences& settings = launcher->library().file().settings;
    EXPECT_EQ(settings.language, start.language);
    EXPECT_EQ(settings.shortcut, start.shortcut);
    EXPECT_EQ(launcher->triggers().shortcutIssue().has_value(), start.issue);
    ASSERT_TRUE(launcher->triggers().applied());
    EXPECT_EQ(launcher->triggers().applied()->shortcut, start.shortcut);
    // One registered ID shows that the refused standard shortcut left no registration beside the
    // fallback's.
    if (start.shortcut == Shortcut::fallback()) {
        EXPECT_EQ(hotKeys->registeredIDs(), QList<quint32>{Triggers::kShortcutID});
    }
    // True on a first run as well, so that the next start over the same home no longer counts as
    // one.
    EXPECT_TRUE(launcher->library().file().initialized);
}

// The seven rows run as separate tests, numbered 0 to 6 at the end of their names.
INSTANTIATE_TEST_SUITE_P(Starts, LauncherStart, ::testing::ValuesIn(kStarts));

TEST_F(LauncherTest, ChineseCountsOnlyOnTheFirstRun)
{
    launch({"--chinese"});
    awaitReady();
    EXPECT_EQ(launcher->library().file().settings.language, Language::chinese);
    // Picks a language other than the argument's, so that a second start that obeyed "--chinese"
    // again would be noticed.
    launcher->library().configure([](Preferences& preferences) { preferences.language = Language::english; });
    // The quit writes the pending change to disk; the next launch reads its language from there.
    quit();

    launch({"--chinese"});
    awaitReady();
    EXPECT_EQ(launcher->library().file().settings.language, Language::english);
}

TEST_F(LauncherTest, BecomingActiveRetriesAShortcutThatFailed)
{
    // An initialised library keeps its refused shortcut, which leaves something to retry. A fresh
    // one would switch to the fallback and have no issue.
    LibraryFile file;
    file.initialized = true;
    writeLibrary(file);
    refusedChords.insert(kStandardChord, kTaken);
    launch();
    ASSERT_TRUE(application.activated);
    ASSERT_TRUE(launcher->triggers().shortcutIssue());
    hotKeyCalls->clear();
    application.activated();
    // 49 and 6144 are the two parts of kStandardChord. The list was cleared after the start, so
    // this one call is the retry alone.
    EXPECT_EQ(*hotKeyCalls, QStringList({"register 49 6144 id 1"}));

    // Nothing is tried again while every hot key is registered.
    hotKeys->refused.clear();
    // The refusal was lifted on the living fake, as refusedChords is read only in create(). This
    // activation registers the shortcut, and the next one finds nothing to do.
    application.activated();
    ASSERT_FALSE(launcher->triggers().shortcutIssue());
    hotKeyCalls->clear();
    application.activated();
    EXPECT_TRUE(hotKeyCalls->isEmpty());
}

// `visible` is both the state the launcher starts in and the expectation that its panel is placed
// again; `hooks` and `retitled` are what the edit should cause.
struct EditCase {
    const char* name;
    bool visible;
    Library::PreferenceEdit edit;
    QStringList hooks;
    bool retitled;
};

void PrintTo(const EditCase& edit, std::ostream* out)
{
    *out << edit.name;
}

// In the third row the language stays English in effect, because the fixture makes English the
// system's language. The stored value still changes, and that is enough for a rebuild.
const EditCase kEdits[] = {
    {"menu bar only, hidden", false, [](Preferences& p) { p.menuBar = true; }, {"status"}, false},
    {"menu bar only, shown", true, [](Preferences& p) { p.menuBar = true; }, {"status"}, false},
    {"system to the language the system uses", false, [](Preferences& p) { p.language = Language::english; },
     {"menu", "status"}, true},
    {"another language, shown", true, [](Preferences& p) { p.language = Language::german; }, {"menu", "status"}, true},
    {"labels, shown", true, [](Preferences& p) { p.showLabels = false; }, {}, false},
};

class LauncherPreferences : public LauncherTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LauncherPreferences, ReinstallTheTriggersRebuildWhatTheLanguageNamesAndPlaceTheLauncherAgain)
{
    const EditCase& edit = GetParam();
    launch(edit.visible ? QStringList() : QStringList{"--background"});
    awaitReady();
    ASSERT_EQ(launcher->visible(), edit.visible);
    UpdateController& updater = launcher->updater();
    updater.show(UpdateController::Activation::none);
    ASSERT_TRUE(updater.window());
    // A marker no translation produces: it survives unless the edit sets the title again.
    updater.window()->setWindowTitle(QStringLiteral("stale"));
    // The screens changed since the launcher was placed.
    const QRect moved(0, 0, 1024, 768);
    // The panel matches this rectangle only if it is placed again after the edit.
    screens.rects = {moved};
    launcher->hooks.clear();

    launcher->library().configure(edit.edit);

    const Preferences& settings = launcher->library().file().settings;
    ASSERT_TRUE(launcher->triggers().applied());
    // The triggers keep the whole preferences they last applied, so even an edit that concerns no
    // trigger, such as the labels, has to reach them.
    EXPECT_EQ(*launcher->triggers().applied(), settings);
    EXPECT_EQ(launcher->hooks, edit.hooks);
    EXPECT_EQ(updater.window()->windowTitle(),
              edit.retitled ? settings.language(Message::softwareUpdate) : QStringLiteral("stale"));
    // Compares two truths: a shown panel must have moved to the new screen, and a hidden one must
    // not have.
    EXPECT_EQ(launcher->panel().geometry() == moved, edit.visible);
}

INSTANTIATE_TEST_SUITE_P(Edits, LauncherPreferences, ::testing::ValuesIn(kEdits));

TEST_F(LauncherTest, ANoticeShowsOnlyWhileTheLauncherIsUp)
{
    launch({"--background"});
    awaitReady();
    Stage& stage = launcher->stage();
    const QString text = launcher->library().file().settings.language(Message::selectSource);

    // Refused sources raise a notice; hidden, it is dropped and not shown later.
    launcher->library().addSources({});
    // isHidden() tells the toast's own state. isVisible() would be false inside a hidden panel
    // anyway and prove nothing.
    EXPECT_TRUE(stage.toast()->isHidden());
    presentAndSettle();
    EXPECT_TRUE(stage.toast()->isHidden());

    launcher->library().addSources({});
    EXPECT_FALSE(stage.toast()->isHidden());
    EXPECT_EQ(stage.noticeLabel()->text(), text);
}

TEST_F(LauncherTest, ALibraryChangeReloadsTheShownLauncher)
{
    launch();
    awaitReady();
    Stage& stage = launcher->stage();
    ASSERT_TRUE(stage.live());
    QString first;
    // Takes the first tile of the first page that is not a folder; the isEmpty() test keeps later
    // tiles from replacing it.
    for (const Tile& tile : launcher->library().file().layout.grid.pages.at(0)) {
        if (!tile.isFolder() && first.isEmpty())
            first = tile.id;
    }
    // Without a view before the change, the null check after it would pass for nothing.
    ASSERT_NE(stage.board()->view(first), nullptr);
    launcher->library().hide(first);
    // No event loop runs in between, so the board has to reload within hide() itself.
    EXPECT_EQ(stage.board()->view(first), nullptr);
    EXPECT_EQ(launcher->hooks.last(), "status");
}

TEST_F(LauncherTest, QuitsInOrderTriggersLibraryUpdater)
{
    launch();
    awaitReady();
    launcher->updater().check();
    // Held here so that the work can still be asked whether it was cancelled after the updater has
    // let go of it.
    const UpdateWorkPointer work = launcher->updater().work();
    ASSERT_TRUE(work);
    launcher->library().configure([](Preferences& preferences) { preferences.showLabels = false; });
    ASSERT_TRUE(launcher->library().savePending());

    // When the hot keys go, the save still waits and the update's road still runs.
    QStringList seen;
    // Runs inside each hot-key call and records how far the rest of the quit has come at that
    // moment.
    hotKeys->observer = [&](const QString& call) {
        seen << QStringLiteral("%1, save %2, road %3")
                    .arg(call)
                    .arg(launcher->library().savePending() ? "pending" : "written")
                    .arg(work->cancelled() ? "cancelled" : "running");
    };
    launcher->willTerminate();
    EXPECT_EQ(seen, QStringList({"unregister id 1, save pending, road running", "remove, save pending, road running"}));
    EXPECT_FALSE(launcher->library().savePending());
    EXPECT_TRUE(work->cancelled());
    EXPECT_FALSE(launcher->updater().work());
    // reset() empties the `launcher` pointer before destroying the object, so an observer called
    // during the destruction would reach through null. It has to go first, while `hotKeys` still
    // points to a living fake.
    hotKeys->observer = nullptr;
    launcher.reset();
    EXPECT_FALSE(storedLibrary().settings.showLabels);
}

}
