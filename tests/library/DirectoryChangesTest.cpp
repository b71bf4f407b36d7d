/*
 * Tests the path from a change in a watched folder to a single delayed action, with real folders
 * and real kernel events. `DirectoryChanges` calls back when a folder changes, and `Debounce`
 * gathers such calls until its timer fires. Events are delivered only while the Qt event loop
 * runs, so the tests make their changes first and then wait or settle. Several tests depend on
 * that gap to queue events before the watcher reads them.
 */
#include "Fixtures.h"

#include "library/Debounce.h"
#include "library/DirectoryChanges.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <fstream>
#include <gtest/gtest.h>

using tessera::Debounce;
using tessera::DirectoryChanges;
using tessera::test::Fixtures;
using namespace std::chrono_literals;

namespace {

// A timer that fires only when the test says so, and tells what it was asked for.
class ManualTimer final : public Debounce::Timer {
public:
    // Shared with the test, because the debounce takes ownership of the timer itself and the test
    // still has to fire it and read what was asked.
    struct State {
        std::function<void()> fire;
        std::chrono::milliseconds delay{};
        int starts = 0;
    };

    explicit ManualTimer(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    // A new start replaces the waiting callback, so at most one is pending, as with a restarted
    // timer.
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_state->fire = std::move(fire);
        m_state->delay = delay;
        ++m_state->starts;
    }

    void stop() override { m_state->fire = nullptr; }

private:
    std::shared_ptr<State> m_state;
};

// Plays the moment when the delay has passed; it does nothing if the timer was stopped or never
// started.
void elapse(ManualTimer::State& timer)
{
    auto fire = std::move(timer.fire);
    // A moved-from std::function has no specified content, so it is emptied explicitly. This
    // happens before the call, so a callback that starts the timer again keeps its new entry.
    timer.fire = nullptr;
    if (fire)
        fire();
}

// Lets queued events arrive: the kernel reports at once, but the notifier needs the loop.
void settle()
{
    // Five rounds of about 10 ms. Tests also use this to show that nothing more arrives, so a
    // shorter wait would weaken those checks.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
}

}

TEST(DirectoryChanges, AddingRenamingAndRemovingABundleLeadToOneRescanAfterTheDebounce)
{
    Fixtures fixtures;
    const QString folder = fixtures.folder("Applications");
    auto timer = std::make_shared<ManualTimer::State>();
    Debounce debounce(DirectoryChanges::kSettleDelay, std::make_unique<ManualTimer>(timer));
    DirectoryChanges changes;
    int calls = 0;
    int rescans = 0;
    // Every report schedules again, which restarts the timer and replaces the pending rescan.
    changes.watch({QUrl::fromLocalFile(folder)}, [&] {
        ++calls;
        debounce.schedule([&] { ++rescans; });
    });

    fixtures.app("Applications/New.app");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 1; }, 2000));
    // The number of reports per change is not fixed, as writing a bundle touches several entries.
    // Each step therefore remembers the count and waits for it to grow.
    const int afterAdding = calls;
    ASSERT_TRUE(QFile::rename(folder + "/New.app", folder + "/Renamed.app"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > afterAdding; }, 2000));
    const int afterRenaming = calls;
    ASSERT_TRUE(QDir(folder + "/Renamed.app").removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > afterRenaming; }, 2000));
    settle();

    // However long the steps took, no rescan can have run, because the manual timer has not been
    // fired yet.
    EXPECT_EQ(rescans, 0);
    EXPECT_TRUE(debounce.pending());
    EXPECT_EQ(timer->delay, 750ms);
    // One start per report: each call reached the debounce and restarted it exactly once.
    EXPECT_EQ(timer->starts, calls);
    elapse(*timer);
    EXPECT_EQ(rescans, 1);
    EXPECT_FALSE(debounce.pending());
    settle();
    EXPECT_EQ(rescans, 1);
    // The folder stays watched through changes of its entries.
    EXPECT_EQ(changes.watched(), QSet<QUrl>{QUrl::fromLocalFile(folder)});
}

TEST(DirectoryChanges, TheDebounceRunsOnTheEventLoopByDefault)
{
    // No timer is passed in, so this one uses the built-in timer and real time.
    Debounce debounce(20ms);
    int runs = 0;
    debounce.schedule([&] { ++runs; });
    // Replaces the first action, so the result has to be 10; 1 or 11 would mean that the first one
    // ran as well.
    debounce.schedule([&] { runs += 10; });
    EXPECT_TRUE(debounce.pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs != 0; }, 2000));
    // Longer than the 20 ms delay, so a second run would show up in the count.
    QTest::qWait(50);
    EXPECT_EQ(runs, 10);
    debounce.schedule([&] { ++runs; });
    debounce.cancel();
    QTest::qWait(50);
    EXPECT_EQ(runs, 10);
    EXPECT_FALSE(debounce.pending());
}

TEST(DirectoryChanges, WatchesTheShortestPathsAndKeepsTheWatchesThatStay)
{
    Fixtures fixtures;
    QSet<QUrl> folders;
    QSet<QUrl> shortest;
    for (int i = 0; i < 200; ++i) {
        // Lengths grow with i: "d/x", "d/xx", ... so the first 128 are the shortest.
        const QString relative = "d/" + QString(i + 1, u'x');
        folders.insert(QUrl::fromLocalFile(fixtures.folder(relative)));
        // One fewer than the limit, because the missing folder added below uses up a place. Its
        // name has seven characters, as many as "d/xxxxx", so it sorts well within the shortest.
        if (i < DirectoryChanges::kMaxFolders - 1)
            shortest.insert(QUrl::fromLocalFile(fixtures.path(relative)));
    }
    // A missing folder among the shortest is skipped and leaves its place empty.
    folders.insert(QUrl::fromLocalFile(fixtures.path("missing")));

    DirectoryChanges changes;
    int first = 0;
    int second = 0;
    changes.watch(folders, [&] { ++first; });
    EXPECT_EQ(changes.watched(), shortest);

    // The same set again keeps every watch, with the callback it was made with.
    changes.watch(folders, [&] { ++second; });
    EXPECT_EQ(changes.watched(), shortest);
    fixtures.file("d/x/file", "1");
    // The first callback has to answer although the second call passed another one. Making the
    // file and writing to it count as a single report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first == 1; }, 2000));
    settle();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // A missing folder is skipped without a callback.
    changes.watch({QUrl::fromLocalFile(fixtures.path("missing"))}, [&] { ++second; });
    EXPECT_TRUE(changes.watched().isEmpty());
    fixtures.file("d/x/other", "2");
    settle();
    // The total is still the one report from before, so the change in the dropped folder reached
    // neither callback.
    EXPECT_EQ(first + second, 1);
}

TEST(DirectoryChanges, AnEmptySetAndAQueuedEventOfADroppedFolderGiveNoCallback)
{
    Fixtures fixtures;
    const QUrl folder = QUrl::fromLocalFile(fixtures.folder("Applications"));
    DirectoryChanges changes;
    int calls = 0;
    changes.watch({folder}, [&] { ++calls; });
    // The event is queued before the loop runs, and the folder is dropped before it is read.
    fixtures.file("Applications/queued", "1");
    // The empty set drops the watch, and the callback passed along with it must not run either.
    changes.watch({}, [&] { ++calls; });
    settle();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(changes.watched().isEmpty());
}

TEST(DirectoryChanges, ADeletedOrRenamedFolderReportsAndIsWatchedAgainOnlyWhenAskedAgain)
{
    Fixtures fixtures;
    const QUrl parent = QUrl::fromLocalFile(fixtures.folder("Applications"));
    const QUrl deleted = QUrl::fromLocalFile(fixtures.folder("Applications/Deleted"));
    const QUrl renamed = QUrl::fromLocalFile(fixtures.folder("Applications/Renamed"));
    DirectoryChanges changes;
    QList<QString> reports;
    // Adds the missing folders one call at a time, since one call gives all its new folders the
    // same callback. Folders already watched keep theirs, so each report carries the name of its
    // own folder.
    const auto watchAll = [&] {
        for (const QUrl& folder : {parent, deleted, renamed})
            if (!changes.watched().contains(folder))
                changes.watch(changes.watched() + QSet<QUrl>{folder}, [&reports, folder] { reports.append(folder.fileName()); });
    };
    watchAll();
    ASSERT_EQ(changes.watched().size(), 3);

    ASSERT_TRUE(QDir().rmdir(deleted.toLocalFile()));
    ASSERT_TRUE(QFile::rename(renamed.toLocalFile(), fixtures.path("Applications/Moved")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.contains("Deleted") && reports.contains("Renamed"); }, 2000));
    settle();
    // The parent saw its entries change too; the other two are no longer watched.
    EXPECT_TRUE(reports.contains("Applications"));
    // Exactly one report each, even though removing or moving a watched folder can raise more than
    // one kernel event.
    EXPECT_EQ(reports.count("Deleted"), 1);
    EXPECT_EQ(reports.count("Renamed"), 1);
    EXPECT_EQ(changes.watched(), QSet<QUrl>{parent});

    // Once the folder exists again, the next call watches it with a new watch.
    fixtures.folder("Applications/Deleted");
    // Lets the parent's report about the recreated folder arrive first, so that `clear` removes it
    // and the later check starts from an empty list.
    settle();
    reports.clear();
    watchAll();
    EXPECT_TRUE(changes.watched().contains(deleted));
    fixtures.file("Applications/Deleted/inside", "1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.contains("Deleted"); }, 2000));
}

TEST(DirectoryChanges, ALostEventQueueTellsEveryOwnerOnceAndDropsTheWatches)
{
    // The limit is read from the running system. The test is skipped when it cannot be read, or
    // when it is so high that exceeding it would take over 100000 files.
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    int limit = 0;
    if (!(limitFile >> limit) || limit <= 0 || limit > 100000)
        GTEST_SKIP() << "no event queue limit that a test can exceed";

    Fixtures fixtures;
    const QUrl one = QUrl::fromLocalFile(fixtures.folder("one"));
    const QUrl two = QUrl::fromLocalFile(fixtures.folder("two"));
    DirectoryChanges changes;
    int calls = 0;
    changes.watch({one, two}, [&] { ++calls; });
    // More events than the queue holds, before the loop reads any of them.
    for (int i = 0; i <= limit; ++i)
        QFile(fixtures.path(QStringLiteral("one/%1").arg(i))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 1; }, 5000));
    settle();
    // Both folders were added by one call and share its callback, so they count as one owner and
    // are told once, not twice.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(changes.watched().isEmpty());
    // The loss ends the old watches but not the object, which can watch the same folders again.
    changes.watch({one, two}, [&] { ++calls; });
    EXPECT_EQ(changes.watched().size(), 2);
}

TEST(DirectoryChanges, ACallbackMayDestroyTheWatcher)
{
    Fixtures fixtures;
    auto changes = std::make_unique<DirectoryChanges>();
    int calls = 0;
    // The callback destroys the object that is calling it. It captures only locals of the test,
    // which outlive the watcher.
    changes->watch({QUrl::fromLocalFile(fixtures.folder("a")), QUrl::fromLocalFile(fixtures.folder("b"))}, [&] {
        ++calls;
        changes.reset();
    });
    fixtures.file("a/1", "1");
    // A second folder has an event waiting too, so delivery has to stop once the watcher is gone;
    // otherwise the count would reach 2.
    fixtures.file("b/1", "1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 1; }, 2000));
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(changes);
}
