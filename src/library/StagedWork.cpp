#include "library/StagedWork.h"

#include <QSemaphore>

#include <algorithm>
#include <vector>

namespace tessera {
namespace {

constexpr qsizetype kNone = -1;
// The threads waiting to release their items are woken after this many items are through,
// rather than after each: a wake-up is a system call on the second stage's thread.
constexpr qsizetype kWakeEvery = 32;

}

StagedWork::StagedWork(qsizetype count, First first, Second second, Release release)
    : m_count(std::max<qsizetype>(count, 0))
    , m_first(std::move(first))
    , m_second(std::move(second))
    , m_release(std::move(release))
    , m_done(new std::atomic<bool>[static_cast<std::size_t>(m_count)])
    , m_left(m_count)
{
    for (qsizetype i = 0; i < m_count; ++i)
        m_done[i].store(false);
}

void StagedWork::run(QThreadPool& pool, int threads)
{
    QSemaphore ended;
    const qsizetype wanted = std::min<qsizetype>({qsizetype(threads) - 1, qsizetype(pool.maxThreadCount()), m_count - 1});
    int helpers = 0;
    while (helpers < wanted && pool.tryStart([this, &ended] {
        work();
        ended.release();
    }))
        ++helpers;
    work();
    ended.acquire(helpers);
}

void StagedWork::work()
{
    std::vector<qsizetype> mine;
    for (qsizetype index = m_next.fetch_add(1); index < m_count; index = m_next.fetch_add(1)) {
        mine.push_back(index);
        if (!m_first(index)) {
            done(index);
            continue;
        }
        {
            QMutexLocker lock(&m_mutex);
            m_waiting.push_back(index);
        }
        drain();
    }
    // Nothing left to take: release this thread's items as they come through.
    for (;;) {
        for (std::size_t i = 0; i < mine.size();) {
            if (!m_done[mine[i]].load()) {
                ++i;
                continue;
            }
            m_release(mine[i]);
            mine[i] = mine.back();
            mine.pop_back();
        }
        if (mine.empty())
            return;
        QMutexLocker lock(&m_doneMutex);
        if (m_left.load() > 0)
            m_someDone.wait(&m_doneMutex);
    }
}

void StagedWork::drain()
{
    // An item put in the queue while another thread runs the second stage is seen by that thread:
    // it looks at the queue again after it lets the stage go.
    while (!m_secondBusy.exchange(true)) {
        for (qsizetype index = takeWaiting(); index != kNone; index = takeWaiting()) {
            m_second(index);
            done(index);
        }
        m_secondBusy.store(false);
        QMutexLocker lock(&m_mutex);
        if (m_waiting.empty())
            return;
    }
}

qsizetype StagedWork::takeWaiting()
{
    QMutexLocker lock(&m_mutex);
    if (m_waiting.empty())
        return kNone;
    const qsizetype index = m_waiting.front();
    m_waiting.pop_front();
    return index;
}

void StagedWork::done(qsizetype index)
{
    m_done[index].store(true);
    const qsizetype left = m_left.fetch_sub(1) - 1;
    if (left % kWakeEvery != 0)
        return;
    // A waiting thread looks at the count under the lock before it waits, so the last wake-up,
    // with nothing left, reaches every one.
    QMutexLocker lock(&m_doneMutex);
    m_someDone.wakeAll();
}

}
