// Launching applications, revealing them, the settings window and the dialogs of removing,
// renaming and moving to the Trash, over the real library of sample applications. Dialogs are
// answered by the test; the desktop is a fake that writes down what it was asked, or the real one
// in the test's home (HOME and XDG_DATA_HOME point into it, so the Trash is the test's own).
#include "EventLoop.h"
#include "LauncherTesting.h"

#include "model/ArrangementState.h"
#include "model/Graphemes.h"
#include "platform/DesktopEntries.h"
#include "samples/SampleApps.h"
#include "settings/SettingsView.h"
#include "shell/LauncherPanel.h"
#include "support/TestEnvironment.h"
#include "view/Glass.h"
#include "view/PassiveLabel.h"
#include "view/QueryBar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QProcess>
#include <QSettings>

namespace tessera::test {
namespace {

// Identifier of the sample that samples::sampleApp(0) writes as Notes.app. The library keys its
// catalog, launch counts, hidden list and aliases by it, so a bundle at the same path with another
// identifier is another application.
const QString kNotes = QStringLiteral("com.tessera.sample.notes");

// Dialogs answered by `answer`; each is written down with the view's dialog flag as it was then.
class FakeDialogs final : public DialogRunner {
public:
    // What one dialog looked like at the moment it ran. The stage's flag is read then and kept,
    // because the tests look at it after the dialog has ended, when stage().dialog() is false
    // again.
    struct Shown {
        Alert::Content content;
        bool dialogRaised = false;
        bool abovePanel = false;
    };

    // Not owned. start() sets it anew for each launcher it makes; while it is null, dialogRaised
    // is recorded as false.
    Stage* stage = nullptr;
    QList<Shown> shown;
    // Answers count the buttons from 1000 in the order of the content, so what 1001 means depends
    // on the dialog: cancel in the removal and rename dialogs, but the move itself in the Trash
    // dialog, where cancel comes first. A test that opens the Trash dialog has to choose its
    // answer with that in mind.
    std::function<Answer(const Alert::Content&)> answer = [](const Alert::Content&) { return Answer{1001, {}}; };

    // Records before it answers, so an answer function can already count the dialog it is
    // answering. TheRemovalDialogAsksAndActsOnEachAnswer relies on this: at size 1 it answers the
    // removal dialog, at size 2 the Trash dialog that followed.
    Answer run(const Alert::Content& content, QWidget* above) override
    {
        shown.append({content, stage && stage->dialog(), qobject_cast<LauncherPanel*>(above) != nullptr});
        return answer(content);
    }
};

// The desktop as the test sets it, writing down each request: "open <path>", "reveal <path>",
// "trash <path>".
class FakeWorkspace final : public Workspace {
public:
    QStringList calls;
    // What the next openApplication() reports: nothing for a start that worked, otherwise the
    // reason that the launcher is expected to show in its notice.
    std::optional<QString> openFailure;
    std::optional<quint32> lastUserTime;

    std::optional<QString> openApplication(const QString& bundle, std::optional<quint32> userTime) override
    {
        calls << QStringLiteral("open ") + bundle;
        lastUserTime = userTime;
        return openFailure;
    }
    void reveal(const QString& path) override { calls << QStringLiteral("reveal ") + path; }
    // Reports success but leaves the bundle on disk. The scan after a "move" therefore finds
    // Notes.app again, and the last part of TheTrashDialogAsksAndOnlyTheDestructiveAnswerMoves
    // needs it there to reach two copies.
    std::optional<QString> moveToTrash(const QString& path) override
    {
        calls << QStringLiteral("trash ") + path;
        return std::nullopt;
    }
    // With the fake desktop no application counts as running. The case of a running one is tested
    // with the real desktop and a real process in TheTrashTakesOnlyWhatTheDialogShowed.
    bool isRunning(const QString&) const override { return false; }
};

// Fixture for a launcher whose dialogs and desktop the test controls. A test first writes its
// bundles and desktop entries, then calls start(), which scans them; what it writes after start()
// is a change the catalog does not know yet, and many tests here depend on that difference.
class LauncherLaunching : public LauncherTest {
protected:
    enum class Desktop { fake, real };

    void SetUp() override
    {
        // The base goes first because home(), used below, is inherited from it. The old values of
        // both variables are kept before they are overwritten, as the environment belongs to the
        // whole process and later tests run in it too.
        LauncherTest::SetUp();
        m_home = qgetenv("HOME");
        m_dataHome = qgetenv("XDG_DATA_HOME");
        // The Trash, and the test of what may be moved there, go by these.
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
        // start() names this folder as the only place for desktop entries, and tests put their
        // .desktop files into it before the scan.
        QDir().mkpath(entries());
    }

    void TearDown() override
    {
        // The base tears down while HOME and XDG_DATA_HOME still point into the test's home; the
        // process gets its own values back only after that.
        LauncherTest::TearDown();
        qputenv("HOME", m_home);
        qputenv("XDG_DATA_HOME", m_dataHome);
    }

    QString dataHome() const { return home() + QStringLiteral("/.local/share"); }
    QString entries() const { return dataHome() + QStringLiteral("/applications"); }
    QString bundle(const QString& name) const { return home() + QStringLiteral("/Applications/") + name; }

    // A launcher shown over its first scan, with these dialogs and this desktop.
    void start(Desktop desktop = Desktop::fake)
    {
        // Has to be set before launch(). The function stays in the fixture after start() has
        // returned, so it takes `desktop` by value; a reference to the parameter would dangle.
        adjustServices = [this, desktop](Launcher::Services& services) {
            services.dialogs = &dialogs;
            services.library.places.desktopEntries = {entries()};
            if (desktop == Desktop::fake) {
                // The services own the fake, and `workspace` only watches it. The pointer is good
                // as long as the launcher that was given these services, so each start() sets it
                // again.
                auto fake = std::make_unique<FakeWorkspace>();
                workspace = fake.get();
                services.workspace = std::move(fake);
            } else {
                // Null on purpose: a test that starts with Desktop::real has no recorded calls and
                // must not touch `workspace`. It checks files, processes and notices instead.
                workspace = nullptr;
                // Naming a D-Bus connection does not open it, so this workspace gets a connection
                // that is not connected and cannot reach the session bus of whoever runs the
                // tests.
                services.workspace = Workspace::create(QDBusConnection(QStringLiteral("none")));
            }
        };
        launch();
        awaitReady();
        clock.advance(1);
        dialogs.stage = &launcher->stage();
        // A fatal assertion leaves only the function it stands in. If this one fails, the test is
        // marked as failed but still runs on after start() returns.
        ASSERT_TRUE(launcher->visible());
    }

    // Presents the launcher again when a step dismissed it.
    void showAgain()
    {
        if (!launcher->visible())
            presentAndSettle();
    }

    // An identifier the catalog lacks gives a default entry rather than an error, which is why
    // tests check that `copies` is not empty before they rely on an entry. The result is a copy
    // and keeps the state of the scan it was taken from, even when the catalog changes later.
    AppEntry entry(const QString& id) const { return launcher->library().catalog().value(id); }
    Language language() const { return launcher->library().file().settings.language; }
    // The text of the notice on show; empty when none shows.
    QString notice() const
    {
        Stage& stage = launcher->stage();
        // The label can still hold the text of an earlier notice while the toast is hidden, so the
        // toast is asked first.
        return stage.toast()->isHidden() ? QString() : stage.noticeLabel()->text();
    }
    // An application without a record counts as 0, so tests can compare before the first launch.
    qint64 launches(const QString& id) const { return launcher->library().file().activity.value(id).count; }

    // Writes a sample bundle of the identifier, whose program is the samples' script.
    static void writeBundle(const QString& path, const QString& id)
    {
        // The path is taken apart: for ".../Applications/Notes.app" the file name is "Notes.app",
        // the shown name "Notes" and the folder to write into ".../Applications". Pointed at an
        // existing bundle, it puts another identifier at the same place, which is how the tests
        // make an impostor.
        samples::SampleBundle sample;
        sample.fileName = QFileInfo(path).fileName();
        sample.info = {{"CFBundleIdentifier", id},
                       {"CFBundleName", QFileInfo(path).completeBaseName()},
                       {"CFBundleExecutable", QStringLiteral("run")},
                       {"CFBundlePackageType", QStringLiteral("APPL")}};
        ASSERT_TRUE(samples::write(sample, QFileInfo(path).path()));
    }

    // Waits until the view's icon of the application is in memory, as it is for a tile on show.
    void awaitIcon(const QString& id)
    {
        const AppEntry shown = entry(id);
        // Shared with the callback, not a plain local: a callback may still arrive after
        // waitUntil() has given up and this function has returned, and would then write to a
        // variable that is gone. The icon is asked for again at each check until one of the
        // callbacks has run.
        auto ready = std::make_shared<bool>(false);
        EXPECT_TRUE(waitUntil([&] {
            launcher->stage().icons().icon(shown, IconVault::Visibility::onScreen, [ready](const QImage&) { *ready = true; });
            return *ready;
        }));
    }

    FakeDialogs dialogs;
    FakeWorkspace* workspace = nullptr;

private:
    QByteArray m_home;
    QByteArray m_dataHome;
};

void makeExecutable(const QString& path)
{
    // Replaces the whole mode instead of adding a bit, so reading and writing are named as well.
    // Group and others get nothing, which is enough because the test's own user runs the program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList readLines(const QString& path)
{
    // A file that does not exist yet reads as no lines, so tests can poll it while a started
    // program has still to write.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The newline that ends the last line leaves an empty piece behind: "one\ntwo words\n" splits
    // into three, and two remain. An empty file gives a single empty piece and so ends as no
    // lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TEST_F(LauncherLaunching, LaunchesDismissAndTrackOrComeBackWithTheReason)
{
    const QString other = home() + QStringLiteral("/Elsewhere/Notes Beta.app");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(other).path()));
    // A second copy of Notes: the identifier is the same, but the file name and folder differ. The
    // test passes it to launch() itself, so nothing here depends on a scan finding it.
    ASSERT_TRUE(samples::write([] {
        samples::SampleBundle copy = samples::sampleApp(0);
        copy.fileName = QStringLiteral("Notes Beta.app");
        return copy;
    }(), QFileInfo(other).path()));
    start();
    const AppEntry notes = entry(kNotes);
    ASSERT_FALSE(notes.copies.isEmpty());
    const AppCopy beta{QUrl::fromLocalFile(other), {}, 0};

    struct Case {
        const char* name;
        // None leaves the choice to the launcher, which takes the entry's first copy. A chosen
        // copy also changes the name in a failure: "Notes Beta", from its file, instead of
        // "Notes". The markup in one of the reasons has to reach the notice unchanged, as plain
        // text.
        std::optional<AppCopy> copy;
        std::optional<QString> failure;
        QString opened;
        QString notice; // empty: the launcher stays dismissed and the launch counts
    };
    const Case cases[] = {
        {"the entry's first copy starts", std::nullopt, std::nullopt, bundle("Notes.app"), {}},
        {"a chosen copy starts", beta, std::nullopt, other, {}},
        {"a failure names the application", std::nullopt, QStringLiteral("No such file"), bundle("Notes.app"),
         language()(Message::cannotOpen, QStringLiteral("Notes"), QStringLiteral("No such file"))},
        {"a chosen copy's failure names its file", beta, QStringLiteral("<b>Denied</b>"), other,
         language()(Message::cannotOpen, QStringLiteral("Notes Beta"), QStringLiteral("<b>Denied</b>"))},
    };
    // Runs on through all the cases, as the launcher and its library are the same: the two
    // successful starts raise it to 1 and 2, and the two failures leave it at 2.
    qint64 count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showAgain();
        workspace->calls.clear();
        workspace->openFailure = c.failure;
        launcher->launch(notes, c.copy);
        EXPECT_EQ(workspace->calls, QStringList{QStringLiteral("open ") + c.opened});
        EXPECT_FALSE(launcher->visible());
        // The answer is taken on the next turn of the event loop.
        EXPECT_EQ(launches(kNotes), count);
        // Delivers the answer of the desktop. Before this line the launcher is dismissed in each
        // case and the count is unchanged; after it a success is counted, while a failure brings
        // the launcher back.
        QCoreApplication::processEvents();
        if (c.notice.isEmpty()) {
            EXPECT_EQ(launches(kNotes), ++count);
            EXPECT_FALSE(launcher->visible());
        } else {
            EXPECT_EQ(launches(kNotes), count);
            EXPECT_TRUE(launcher->visible());
            EXPECT_EQ(notice(), c.notice);
        }
    }
}

TEST_F(LauncherLaunching, AnotherApplicationAtThePlaceIsNeverStarted)
{
    start();
    const AppEntry notes = entry(kNotes);
    // Written after the scan, so the catalog still promises Notes at this path. launch() has to
    // look at the bundle itself to notice the other identifier; it then asks nothing of the
    // desktop, stays on show and starts a scan, which swaps the two entries in the catalog.
    writeBundle(bundle("Notes.app"), QStringLiteral("org.example.impostor"));
    launcher->launch(notes, std::nullopt);
    EXPECT_TRUE(workspace->calls.isEmpty());
    EXPECT_TRUE(launcher->visible());
    EXPECT_TRUE(launcher->library().scanning());
    EXPECT_EQ(notice(), language()(Message::appMoved));
    ASSERT_TRUE(waitUntil([&] { return !launcher->library().scanning(); }, 20000));
    EXPECT_FALSE(launcher->library().catalog().contains(kNotes));
    EXPECT_TRUE(launcher->library().catalog().contains(QStringLiteral("org.example.impostor")));
}

TEST_F(LauncherLaunching, AnAnswerAfterTheLauncherWentDoesNothing)
{
    start();
    workspace->openFailure = QStringLiteral("failed");
    launcher->launch(entry(kNotes), std::nullopt);
    // The launcher goes between the request and its answer, which is still waiting for the event
    // loop. The next line lets that answer arrive; the test passes if this neither crashes nor
    // touches the launcher that is gone.
    launcher.reset();
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST_F(LauncherLaunching, AProgramChangedSinceTheScanIsNeverRun)
{
    // The script outside the bundle creates this file when it runs, so the file's absence at the
    // end shows that the script was not started.
    const QString mark = home() + QStringLiteral("/ran");
    const QString outside = home() + QStringLiteral("/x");
    writeFile(outside, "#!/bin/sh\ntouch '" + QFile::encodeName(mark) + "'\n");
    makeExecutable(outside);
    const QString macOS = bundle("Notes.app") + QStringLiteral("/Contents/MacOS");
    // Writes Notes again in place with the given program name in its information. The identifier
    // stays the same, so a check of the identifier alone would let the bundle pass.
    const auto executable = [&](const QString& name) {
        samples::SampleBundle notes = samples::sampleApp(0);
        notes.info.insert("CFBundleExecutable", name);
        notes.executable = false;
        ASSERT_TRUE(samples::write(notes, home() + QStringLiteral("/Applications")));
    };
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a path up and out", [&] { executable(QStringLiteral("../../../x")); }},
        {"an absolute program", [&] { executable(QStringLiteral("/bin/sh")); }},
        {"a link out of the bundle",
         [&] {
             // QFile::link() does not replace an existing file, so the real program is removed
             // first. The folder case below removes it for a like reason: no folder can be made
             // where a file stands.
             QFile::remove(macOS + "/Notes");
             QFile::link(outside, macOS + "/Notes");
         }},
        {"a folder",
         [&] {
             QFile::remove(macOS + "/Notes");
             QDir().mkpath(macOS + "/Notes/x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has left its changed bundle behind. Each case starts from an intact
        // sample, so the scan in start() accepts it and the change comes strictly between scan and
        // launch.
        QDir(bundle("Notes.app")).removeRecursively();
        ASSERT_TRUE(samples::write(samples::sampleApp(0), home() + QStringLiteral("/Applications")));
        start(Desktop::real);
        const AppEntry notes = entry(kNotes);
        ASSERT_FALSE(notes.copies.isEmpty());
        c.change();
        launcher->launch(notes, std::nullopt);
        // The refusal comes within launch() itself, before the event loop turns, unlike a start
        // that the desktop reports as failed. The turn that follows gives a wrongly awaited answer
        // the chance to show up in the count.
        EXPECT_TRUE(launcher->visible());
        EXPECT_EQ(notice(), language()(Message::appMoved));
        QCoreApplication::processEvents();
        EXPECT_EQ(launches(kNotes), 0);
        launcher.reset();
    }
    // A script started by mistake would run beside the test, so it gets a moment to leave its mark
    // before the file is looked for.
    spin(200);
    EXPECT_FALSE(QFile::exists(mark));
}

TEST_F(LauncherLaunching, TheSampleStartsAndSaysSo)
{
    const QString log = home() + QStringLiteral("/samples.log");
    // The started program inherits the environment as it is during launch(), so the variable is
    // set before and can go right after. The sample then writes its identifier to this file, which
    // shows that the bundle's own program ran.
    qputenv("TESSERA_SAMPLE_LOG", QFile::encodeName(log));
    start(Desktop::real);
    launcher->launch(entry(kNotes), std::nullopt);
    qunsetenv("TESSERA_SAMPLE_LOG");
    QCoreApplication::processEvents();
    EXPECT_FALSE(launcher->visible());
    EXPECT_EQ(launches(kNotes), 1);
    EXPECT_TRUE(waitUntil([&] { return readLines(log) == QStringList{kNotes}; })) << readLines(log).join(' ').toStdString();
}

TEST_F(LauncherLaunching, DesktopEntriesStartThroughTheDesktopAndFailWithItsReason)
{
    const QString mark = home() + QStringLiteral("/arguments");
    const QString program = home() + QStringLiteral("/bin/mark");
    // Appends each argument as a line of its own, so the file shows where the words were split:
    // the quoted "two words" must arrive as one argument. Since it appends, a second start would
    // also show, as extra lines.
    writeFile(program, "#!/bin/sh\nfor word in \"$@\"; do printf '%s\\n' \"$word\"; done >> '" + QFile::encodeName(mark) + "'\n");
    makeExecutable(program);
    const QByteArray exec = "Exec=" + QFile::encodeName(program) + " one \"two words\"\n";
    writeFile(entries() + "/marker.desktop", "[Desktop Entry]\nType=Application\nName=Marker\n" + exec);
    writeFile(entries() + "/broken.desktop", "[Desktop Entry]\nType=Application\nName=Broken\n" + exec);
    start(Desktop::real);
    ASSERT_TRUE(launcher->library().catalog().contains("marker.desktop"));
    ASSERT_TRUE(launcher->library().catalog().contains("broken.desktop"));

    launcher->launch(entry("marker.desktop"), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(launcher->visible());
    EXPECT_EQ(launches("marker.desktop"), 1);
    EXPECT_TRUE(waitUntil([&] { return readLines(mark).size() >= 2; }));
    // Two lines are the least to expect. The extra wait lets lines of an unwanted second start
    // arrive before the exact comparison.
    spin(200);
    EXPECT_EQ(readLines(mark), (QStringList{"one", "two words"}));

    // Its program gone since the scan, the entry is still the application: its start fails and
    // the launcher comes back with the desktop's reason.
    const QString missing = home() + QStringLiteral("/gone/program");
    // Changed after the scan but still Type=Application, so the launcher lets it through and the
    // desktop is the one to fail. The marker entry below becomes a Type=Link and is refused before
    // any start, with appMoved instead of cannotOpen.
    writeFile(entries() + "/broken.desktop",
              "[Desktop Entry]\nType=Application\nName=Broken\nExec=" + QFile::encodeName(missing) + "\n");
    showAgain();
    launcher->launch(entry("broken.desktop"), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(launcher->visible());
    EXPECT_EQ(launches("broken.desktop"), 0);
    // Starts the same broken entry directly to learn the desktop's own wording, which the notice
    // must then carry. The test fixes only that the reason names the missing program.
    const std::optional<DesktopEntries::LaunchFailure> reason = DesktopEntries::launch(entries() + "/broken.desktop");
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->reason.contains(missing)) << reason->reason.toStdString();
    EXPECT_EQ(notice(), language()(Message::cannotOpen, QStringLiteral("Broken"), reason->reason));

    // An entry that is no application any more is not started at all.
    writeFile(entries() + "/marker.desktop", "[Desktop Entry]\nType=Link\nName=Marker\nURL=https://example.org/\n");
    // The first start left this file. It has to go, or its presence below would say nothing about
    // a new start.
    QFile::remove(mark);
    launcher->launch(entry("marker.desktop"), std::nullopt);
    EXPECT_TRUE(launcher->visible());
    EXPECT_EQ(notice(), language()(Message::appMoved));
    spin(200);
    EXPECT_FALSE(QFile::exists(mark));
}

TEST_F(LauncherLaunching, RevealingDismissesAndShowsTheFirstCopy)
{
    writeFile(entries() + "/viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/bin/true\n");
    start();
    for (const QString& id : {kNotes, QStringLiteral("viewer.desktop")}) {
        SCOPED_TRACE(id.toStdString());
        showAgain();
        workspace->calls.clear();
        const AppEntry shown = entry(id);
        launcher->showInFinder(shown);
        EXPECT_FALSE(launcher->visible());
        // What is revealed is the place of the first copy: the bundle for a packaged application,
        // the .desktop file itself for a desktop entry. As the calls are cleared on each round,
        // the check after the loop sees the desktop entry's call alone.
        EXPECT_EQ(workspace->calls, QStringList{QStringLiteral("reveal ") + shown.copies.first().url.toLocalFile()});
    }
    EXPECT_TRUE(workspace->calls.first().endsWith("/applications/viewer.desktop"));
}

// The first folder tile of the first page.
std::optional<Tile> firstFolder(const LibraryFile& file)
{
    // Goes on to later pages when the first has no folder, and gives nothing when none has one.
    // The tile is returned as a copy, so a test can still use its identifier and children after
    // the folder has been dissolved.
    for (const QList<Tile>& page : file.layout.grid.pages)
        for (const Tile& tile : page)
            if (tile.isFolder())
                return tile;
    return std::nullopt;
}

TEST_F(LauncherLaunching, AFolderIsDissolvedWithoutAsking)
{
    start();
    const std::optional<Tile> folder = firstFolder(launcher->library().file());
    ASSERT_TRUE(folder);
    // Unlike an application, a folder loses nothing when it is removed: its children must end up
    // on the grid without a parent. That is why no dialog is expected and the notice alone tells
    // of it.
    launcher->confirmRemoval(*folder);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(launcher->library().file().layout.grid.location(folder->id));
    for (const QString& child : folder->children) {
        EXPECT_TRUE(launcher->library().file().layout.grid.location(child)) << child.toStdString();
        EXPECT_FALSE(launcher->library().file().layout.grid.parent(child)) << child.toStdString();
    }
    EXPECT_EQ(notice(), language()(Message::folderDissolved));
}

TEST_F(LauncherLaunching, TheRemovalDialogAsksAndActsOnEachAnswer)
{
    // Outside the Applications folders nothing may be moved to the Trash.
    writeBundle(home() + QStringLiteral("/System/Applications/Outside.app"), QStringLiteral("org.example.outside"));
    start();
    struct Case {
        const char* name;
        QString id;
        bool arabic;
        int response;
        qsizetype buttons;
        bool hidden;
        bool trashAsked;
    };
    const QString outside = QStringLiteral("org.example.outside");
    // The response picks a button by position: 1000 hides, 1001 cancels and 1002, with three
    // buttons, goes on to the Trash dialog. An application that may not be moved has just the
    // first two.
    const Case cases[] = {
        {"hide", kNotes, false, 1000, 3, true, false},
        {"cancel", kNotes, false, 1001, 3, false, false},
        {"to the Trash, which asks again", kNotes, false, 1002, 3, false, true},
        {"right to left in Arabic", kNotes, true, 1001, 3, false, false},
        {"not removable: hide", outside, false, 1000, 2, true, false},
        {"not removable: cancel", outside, false, 1001, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher->library().configure([&](Preferences& preferences) {
            preferences.language = c.arabic ? Language::arabic : Language::english;
        });
        // Undoes what an earlier "hide" case did to the same application, so each case starts with
        // it on the grid.
        launcher->library().unhide(c.id);
        showAgain();
        // The dialog's icon is checked below, so it has to be loaded before the dialog is built.
        awaitIcon(c.id);
        dialogs.shown.clear();
        dialogs.answer = [&](const Alert::Content&) {
            // A second dialog can only be the Trash one, where 1000 is cancel. So even the case
            // that goes on to it moves nothing, and the workspace has no calls in any case.
            return DialogRunner::Answer{dialogs.shown.size() == 1 ? c.response : 1000, {}};
        };
        const Tile tile = Tile::app(c.id);
        const QString title = launcher->library().title(tile);
        launcher->confirmRemoval(tile);

        ASSERT_EQ(dialogs.shown.size(), c.trashAsked ? 2 : 1);
        const Alert::Content& content = dialogs.shown.first().content;
        const Language shown = language();
        EXPECT_EQ(content.message, shown(Message::removeTitle, title));
        EXPECT_EQ(content.informative, shown(Message::hideHelp));
        QList<Alert::Button> buttons{{shown(Message::hideIcon), Alert::Role::normal},
                                     {shown(Message::cancel), Alert::Role::cancel},
                                     {shown(Message::moveToTrashMenu), Alert::Role::normal}};
        buttons.resize(c.buttons);
        EXPECT_EQ(content.buttons, buttons);
        EXPECT_FALSE(content.field);
        EXPECT_EQ(content.direction, c.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_FALSE(content.icon.isNull());
        EXPECT_TRUE(dialogs.shown.first().dialogRaised);
        EXPECT_TRUE(dialogs.shown.first().abovePanel);
        EXPECT_FALSE(launcher->stage().dialog());
        if (c.trashAsked) {
            EXPECT_EQ(dialogs.shown.last().content.message, shown(Message::trashTitle, QStringLiteral("Notes")));
        }
        EXPECT_EQ(launcher->library().file().layout.hidden.contains(c.id), c.hidden);
        EXPECT_TRUE(workspace->calls.isEmpty());
    }
}

TEST_F(LauncherLaunching, RenamingComparesTheTypedTextAndKeepsEightyCharacters)
{
    start();
    // Each piece is one character to the reader but several units in the string: "e" with its
    // accent takes 2, the thumb with its skin tone 4. Fifty pieces make 150 units and doubling
    // gives 100 characters in 300 units, so keeping 80 characters means 240 units. Cutting by
    // units would give another text or split a piece.
    QString hundred;
    for (int i = 0; i < 50; ++i)
        hundred += i % 2 == 0 ? QStringLiteral("e\u0301") : QStringLiteral("\U0001F44D\U0001F3FD");
    hundred += hundred;
    ASSERT_EQ(Graphemes::count(hundred), 100);
    struct Case {
        const char* name;
        QString alias; // before the dialog; empty for none
        DialogRunner::Answer answer;
        QString after; // the alias after it; empty for none
        bool edited;
    };
    const Case cases[] = {
        {"unchanged", {}, {1000, "Notes"}, {}, false},
        {"unchanged alias", "Jots", {1000, "Jots"}, "Jots", false},
        {"a new name, trimmed", {}, {1000, "  Jots \n"}, "Jots", true},
        {"spaces only remove the alias", "Jots", {1000, "   "}, {}, true},
        {"100 characters keep 80", {}, {1000, hundred}, Graphemes::prefix(hundred, 80), true},
        {"cancelled", "Jots", {1001, "Other"}, "Jots", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher->library().rename(Tile::app(kNotes), c.alias);
        ASSERT_EQ(launcher->library().file().layout.aliases.value(kNotes), c.alias);
        // Taken after the alias has been set up, so that step is not counted. A real change then
        // adds exactly one step to undo; cancelling or confirming the same text adds none, and
        // confirming the application's own name does not store it as an alias.
        const qsizetype undo = launcher->library().undoStack().size();
        dialogs.shown.clear();
        dialogs.answer = [&](const Alert::Content&) { return c.answer; };
        launcher->editAlias(Tile::app(kNotes));

        ASSERT_EQ(dialogs.shown.size(), 1);
        const Alert::Content& content = dialogs.shown.first().content;
        const QString current = c.alias.isEmpty() ? QStringLiteral("Notes") : c.alias;
        EXPECT_EQ(content.message, language()(Message::changeName));
        EXPECT_EQ(content.informative, language()(Message::changeNameHelp, QStringLiteral("Notes")));
        // The field starts with the name now in use, while its second text stays the application's
        // own name. With the alias "Jots" that is "Jots" and "Notes".
        EXPECT_EQ(content.field, (Alert::Field{current, QStringLiteral("Notes")}));
        EXPECT_EQ(content.buttons, (QList<Alert::Button>{{language()(Message::done), Alert::Role::normal},
                                                         {language()(Message::cancel), Alert::Role::cancel}}));
        EXPECT_EQ(launcher->library().file().layout.aliases.value(kNotes), c.after);
        EXPECT_EQ(launcher->library().undoStack().size(), undo + (c.edited ? 1 : 0));
    }

    // Neither a folder nor an application the catalog does not know asks anything.
    dialogs.shown.clear();
    launcher->editAlias(*firstFolder(launcher->library().file()));
    launcher->editAlias(Tile::app(QStringLiteral("org.example.unknown")));
    launcher->confirmRemoval(Tile::app(QStringLiteral("org.example.unknown")));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(LauncherLaunching, AfterADialogTheSearchFieldHasTheKeyboardUnlessAFolderIsOpen)
{
    start();
    Stage& stage = launcher->stage();
    // The dialog takes the keyboard from the launcher while it is up.
    dialogs.answer = [&](const Alert::Content&) {
        // Stands in for a real dialog, which would take the focus away. Without it the field would
        // keep its editor all along and the check after the dialog would prove nothing.
        stage.scene()->setFocusItem(nullptr);
        return DialogRunner::Answer{1001, {}};
    };
    ASSERT_TRUE(stage.search()->hasFieldEditor());
    launcher->confirmRemoval(Tile::app(kNotes));
    EXPECT_TRUE(stage.search()->hasFieldEditor());
    EXPECT_FALSE(stage.dialog());

    const std::optional<Tile> folder = firstFolder(launcher->library().file());
    ASSERT_TRUE(folder);
    // With a folder open the search field must not take the keyboard back, so the same loss of
    // focus has to leave it without an editor this time.
    stage.openFolder(*folder, Stage::Input::pointer, Stage::Rename::none);
    ASSERT_TRUE(stage.folderID());
    launcher->editAlias(Tile::app(kNotes));
    EXPECT_FALSE(stage.search()->hasFieldEditor());
    EXPECT_FALSE(stage.dialog());
}

TEST_F(LauncherLaunching, TheTrashDialogAsksAndOnlyTheDestructiveAnswerMoves)
{
    start();
    const AppEntry notes = entry(kNotes);
    ASSERT_TRUE(notes.removable());
    // Cancel comes first in this dialog, so 1000 leaves the bundle alone and 1001 moves it. A move
    // also starts a scan, and the loop waits for its end so that the next step does not meet a
    // scan still under way.
    for (const int response : {1000, 1001}) {
        SCOPED_TRACE(response);
        dialogs.shown.clear();
        workspace->calls.clear();
        dialogs.answer = [&](const Alert::Content&) { return DialogRunner::Answer{response, {}}; };
        launcher->trash(kNotes);
        ASSERT_EQ(dialogs.shown.size(), 1);
        const Alert::Content& content = dialogs.shown.first().content;
        EXPECT_EQ(content.message, language()(Message::trashTitle, QStringLiteral("Notes")));
        EXPECT_EQ(content.informative, language()(Message::trashHelp) + "\n\n" + bundle("Notes.app"));
        EXPECT_EQ(content.buttons, (QList<Alert::Button>{{language()(Message::cancel), Alert::Role::cancel},
                                                         {language()(Message::moveToTrash), Alert::Role::destructive}}));
        EXPECT_EQ(workspace->calls, response == 1001 ? QStringList{"trash " + bundle("Notes.app")} : QStringList{});
        EXPECT_EQ(launcher->library().scanning(), response == 1001);
        ASSERT_TRUE(waitUntil([&] { return !launcher->library().scanning(); }, 20000));
    }
    // An application that may not be moved is not even asked about.
    writeBundle(home() + QStringLiteral("/Elsewhere/Notes.app"), kNotes);
    launcher->library().addSources({QUrl::fromLocalFile(home() + QStringLiteral("/Elsewhere"))});
    ASSERT_TRUE(waitUntil([&] { return entry(kNotes).copies.size() == 2; }, 20000));
    dialogs.shown.clear();
    launcher->trash(kNotes);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(LauncherLaunching, TheTrashTakesOnlyWhatTheDialogShowed)
{
    const QString trash = home() + QStringLiteral("/.local/share/Trash");
    const QString notes = bundle("Notes.app");
    struct Case {
        const char* name;
        // Runs inside the dialog's answer: after the launcher has decided to ask and before it
        // acts on the consent. What was true when the dialog opened must therefore be checked
        // again before the move.
        std::function<void()> whileAsking;
        Message notice; // folderDissolved stands for none: the bundle moves
    };
    // Lives outside the cases because one of them starts it and the loop ends it. For the other
    // cases kill() finds no process and does nothing.
    QProcess running;
    const Case cases[] = {
        {"replaced", [&] { writeBundle(notes, QStringLiteral("org.example.impostor")); }, Message::locationChanged},
        {"reached through a link",
         [&] {
             // The bundle behind the link is the same application with the same identifier, so
             // only the link itself tells the launcher that the place has changed.
             QDir().rename(notes, bundle("Notes Real.app"));
             QFile::link(bundle("Notes Real.app"), notes);
         },
         Message::locationChanged},
        {"running",
         [&] {
             const QString log = home() + QStringLiteral("/running.log");
             QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
             environment.insert("TESSERA_SAMPLE_WAIT", "30");
             environment.insert("TESSERA_SAMPLE_LOG", log);
             running.setProcessEnvironment(environment);
             running.start(notes + "/Contents/MacOS/Notes", QStringList{});
             // The first line in the log shows that the program is really running. Answering
             // sooner could let the move go ahead before there was a process to find.
             EXPECT_TRUE(waitUntil([&] { return !readLines(log).isEmpty(); }));
         },
         Message::quitFirst},
        {"moved", [] {}, Message::folderDissolved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home() + QStringLiteral("/Applications")).removeRecursively();
        QDir(trash).removeRecursively();
        ASSERT_TRUE(samples::writeSamples(home() + QStringLiteral("/Applications"), kSamples));
        start(Desktop::real);
        dialogs.answer = [&](const Alert::Content&) {
            c.whileAsking();
            return DialogRunner::Answer{1001, {}};
        };
        launcher->trash(kNotes);
        ASSERT_EQ(dialogs.shown.size(), 1);
        dialogs.shown.clear();
        if (c.notice == Message::folderDissolved) {
            EXPECT_FALSE(QFileInfo::exists(notes));
            EXPECT_TRUE(QFileInfo(trash + "/files/Notes.app/Contents/Info.plist").isFile());
            EXPECT_TRUE(QFileInfo(trash + "/info/Notes.app.trashinfo").isFile());
            EXPECT_TRUE(waitUntil([&] { return !launcher->library().scanning(); }, 20000));
            EXPECT_FALSE(launcher->library().catalog().contains(kNotes));
        } else {
            const QString name = QStringLiteral("Notes");
            // Only quitFirst takes the name of the application; the other refusal is a fixed
            // sentence.
            EXPECT_EQ(notice(), c.notice == Message::quitFirst ? language()(c.notice, name) : language()(c.notice));
            EXPECT_TRUE(QFileInfo(notes + "/Contents/Info.plist").isFile());
            // The Trash keeps moved items under "files" and a record of each under "info". As the
            // Trash was cleared before the case, a missing "files" folder shows that nothing was
            // moved, not even in part.
            EXPECT_FALSE(QFileInfo::exists(trash + "/files"));
        }
        // Ends the sample before the next case deletes the bundle it was started from.
        running.kill();
        running.waitForFinished();
        launcher.reset();
    }
}

TEST_F(LauncherLaunching, TheSettingsWindowIsMadeOnceAndTheApplicationStays)
{
    start();
    ASSERT_TRUE(launcher->visible());
    // Drops what the start recorded, so that "unhide" and "activate" must be the first calls made
    // by showSettings(). The launcher goes away without hiding the application, which would take
    // the settings window with it.
    application.calls.clear();
    launcher->showSettings();
    EXPECT_FALSE(launcher->visible());
    EXPECT_FALSE(launcher->panelVisible());
    EXPECT_FALSE(launcher->stage().dialog());
    EXPECT_FALSE(application.calls.contains("hide"));
    EXPECT_EQ(application.calls.mid(0, 2), (QStringList{"unhide", "activate"}));
    SettingsWindow* window = launcher->settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), language()(Message::settings));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->size(), SettingsView::kSize);

    // Closing hides it; the next call shows the same window where the user left it.
    window->move(window->pos() + QPoint(40, 30));
    // Read back instead of computed, since the window system may place the window elsewhere than
    // asked. The stored frame is compared with where it really was.
    const QPoint moved = window->pos();
    window->close();
    EXPECT_FALSE(window->isVisible());
    presentAndSettle();
    launcher->showSettings();
    EXPECT_EQ(launcher->settingsWindow(), window);
    EXPECT_TRUE(window->isVisible());
    // Reads the stored frame through settings of its own on the same file, so the check covers
    // what was saved and not just what the window remembers.
    QSettings frames(home() + QStringLiteral("/updates.ini"), QSettings::IniFormat);
    EXPECT_EQ(frames.value(SettingsWindow::kFrameKey).toRect().topLeft(), moved);

    // The window's language follows the preferences.
    launcher->library().configure([](Preferences& preferences) { preferences.language = Language::german; });
    EXPECT_EQ(window->windowTitle(), Language(Language::german)(Message::settings));
}

}
}
