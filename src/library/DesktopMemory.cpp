/*
 * Keeps scan results by file path and hands one back only while its ID, stamp and language all
 * still match. A caller takes the stamp, asks with it, and after a miss reads the entry and stores
 * the result under that same stamp. A mutex guards the table; taking a stamp needs no lock.
 */
#include "library/DesktopMemory.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tessera {
namespace {

qint64 nanoseconds(const struct statx_timestamp& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Rounds present-day times to about a quarter of a microsecond; the integer nanoseconds keep the
// exact value.
double seconds(const struct statx_timestamp& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

}

std::optional<DesktopMemory::Stamp> DesktopMemory::stamp(const QString& path)
{
    struct statx status {};
    constexpr unsigned kWanted = STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, kWanted, &status) != 0)
        return std::nullopt;
    Stamp stamp;
    stamp.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    stamp.inode = status.stx_ino;
    stamp.size = status.stx_size;
    stamp.modifiedNs = nanoseconds(status.stx_mtime);
    stamp.changedNs = nanoseconds(status.stx_ctime);
    stamp.modified = seconds(status.stx_mtime);
    // Not every file system records a birth time; without this bit, born stays 0.
    if (status.stx_mask & STATX_BTIME)
        stamp.born = seconds(status.stx_btime);
    return stamp;
}

std::optional<std::optional<AppCatalog::Candidate>> DesktopMemory::recall(const QString& path, const QString& id,
                                                                          const Stamp& stamp, Language language) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_known.constFind(path);
    if (found == m_known.constEnd() || found->id != id || found->stamp != stamp || found->language != language)
        return std::nullopt;
    // A refused entry comes back as a filled outer optional with an empty inner one, unlike the
    // miss above.
    return found->candidate;
}

void DesktopMemory::remember(const QString& path, const QString& id, const Stamp& stamp, Language language,
                             const std::optional<AppCatalog::Candidate>& candidate)
{
    QMutexLocker lock(&m_mutex);
    // Replaces the path's earlier record, so a result for another language is lost.
    m_known.insert(path, Known{id, stamp, language, candidate});
}

void DesktopMemory::keepOnly(const QSet<QString>& paths)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_known.begin(); it != m_known.end();)
        it = paths.contains(it.key()) ? std::next(it) : m_known.erase(it);
}

qsizetype DesktopMemory::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_known.size();
}

}
