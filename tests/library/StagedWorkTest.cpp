/*
 * Runs StagedWork on real threads and checks how it passes items through its stages. The first
 * test lets three lambdas write to shared atomics what happens to each item, then compares the
 * records once run has returned. The second test occupies the pool's only thread and expects the
 * calling thread to do all the work. Both read their counters straight after run, so they rely on
 * it returning only when the last item is released.
 */
#include "library/StagedWork.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tessera {
namespace {

// What happened to one item, stage by stage.
struct Trace {
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    std::atomic<int> release{0};
    std::atomic<Qt::HANDLE> firstThread{nullptr};
    std::atomic<Qt::HANDLE> releaseThread{nullptr};
    // Starts true and is only ever cleared, by release, when an item that passed the first stage
    // arrives without its second. Items that stop early keep it true.
    std::atomic<bool> secondBeforeRelease{true};
};

TEST(StagedWork, EveryItemPassesEachStageOnceAndTheSecondOneAtATime)
{
    // The table covers no items at all, a single worker, and more threads asked for than the pool
    // has, as with 16 against 8.
    const struct {
        qsizetype count;
        int poolThreads;
        int threads;
    } cases[] = {
        {0, 4, 4}, {1, 4, 4}, {500, 1, 4}, {500, 2, 2}, {500, 8, 4}, {500, 8, 16}, {37, 8, 1},
    };
    for (const auto& c : cases) {
        QThreadPool pool;
        pool.setMaxThreadCount(c.poolThreads);
        const auto traces = std::make_unique<Trace[]>(static_cast<std::size_t>(c.count));
        std::atomic<int> inSecond{0};
        std::atomic<int> mostInSecond{0};
        // Every third item stops after the first stage.
        const auto first = [&](qsizetype i) {
            Trace& t = traces[i];
            ++t.first;
            t.firstThread = QThread::currentThreadId();
            return i % 3 != 0;
        };
        const auto second = [&](qsizetype i) {
            const int now = ++inSecond;
            // Raises the maximum without a lock: a failed exchange reloads most, and the loop ends
            // once another thread has stored a value at least as high.
            for (int most = mostInSecond; now > most && !mostInSecond.compare_exchange_weak(most, now);) {
            }
            // Long enough for the other threads to pile up behind it.
            QThread::usleep(20);
            ++traces[i].second;
            --inSecond;
        };
        const auto release = [&](qsizetype i) {
            Trace& t = traces[i];
            if (i % 3 != 0 && t.second != 1)
                t.secondBeforeRelease = false;
            ++t.release;
            t.releaseThread = QThread::currentThreadId();
        };
        StagedWork(c.count, first, second, release).run(pool, c.threads);
        for (qsizetype i = 0; i < c.count; ++i) {
            const Trace& t = traces[i];
            EXPECT_EQ(t.first, 1) << c.count << " item " << i;
            EXPECT_EQ(t.second, i % 3 != 0 ? 1 : 0) << c.count << " item " << i;
            EXPECT_EQ(t.release, 1) << c.count << " item " << i;
            EXPECT_EQ(t.releaseThread.load(), t.firstThread.load()) << c.count << " item " << i;
            EXPECT_TRUE(t.secondBeforeRelease) << c.count << " item " << i;
        }
        EXPECT_LE(mostInSecond.load(), 1) << c.count;
    }
}

TEST(StagedWork, ThePoolIsNeverWaitedFor)
{
    // The pool's only thread is busy until the work is done: the calling thread does it all.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore started;
    QSemaphore finish;
    pool.start([&] {
        started.release();
        finish.acquire();
    });
    // Without this wait the task might not hold the pool's thread yet, and run could get it.
    started.acquire();
    const Qt::HANDLE caller = QThread::currentThreadId();
    std::atomic<int> elsewhere{0};
    const auto onCaller = [&](qsizetype) {
        if (QThread::currentThreadId() != caller)
            ++elsewhere;
    };
    StagedWork(
        50,
        [&](qsizetype i) {
            onCaller(i);
            return true;
        },
        onCaller, onCaller)
        .run(pool, 4);
    EXPECT_EQ(elsewhere, 0);
    // Must precede waitForDone, which would otherwise block for good on the task. The wait itself
    // is needed because the semaphores are destroyed before the pool and the task still refers to
    // them.
    finish.release();
    pool.waitForDone();
}

}
}
