#pragma once

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace tessera {

// Work on many items in stages. The first may run on many threads at once; the second must run
// for one item at a time (it takes a lock of the whole process, as GIO's reading of a desktop
// entry does). The two overlap: every thread takes the next item through the first stage, and
// whichever thread finds the second stage free takes it over and runs it for every item waiting
// while the others go on, so no thread ever waits for the second stage's lock. Each item is then
// released by the thread that ran its first stage: memory goes back to the thread that took it,
// which the allocators handle best.
class StagedWork {
public:
    // The first stage of the item at an index; whether the item goes on to the second.
    using First = std::function<bool(qsizetype)>;
    using Second = std::function<void(qsizetype)>;
    using Release = std::function<void(qsizetype)>;

    StagedWork(qsizetype count, First first, Second second, Release release);

    // Runs the stages for every item on the calling thread and on threads of `pool`, at most
    // `threads` in all. No thread of the pool is waited for: with none free, the calling thread
    // does it all.
    void run(QThreadPool& pool, int threads);

private:
    void work();
    // Runs the second stage while it is free and items wait for it.
    void drain();
    qsizetype takeWaiting();
    void done(qsizetype index);

    qsizetype m_count;
    First m_first;
    Second m_second;
    Release m_release;
    std::atomic<qsizetype> m_next{0};
    std::atomic<bool> m_secondBusy{false};
    QMutex m_mutex;
    std::deque<qsizetype> m_waiting; // through the first stage, waiting for the second
    std::unique_ptr<std::atomic<bool>[]> m_done;
    std::atomic<qsizetype> m_left;
    QMutex m_doneMutex;
    QWaitCondition m_someDone;
};

}
