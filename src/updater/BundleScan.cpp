/*
 * Records a folder tree as a map from relative path to type, executable bit, link target and
 * digest, and judges from such a map whether a link stays inside the tree. A scan has two phases:
 * the walk fills the map on the calling thread and queues the regular files, then the queue is
 * hashed on one or more threads. Device, inode and size carry each file's identity from the first
 * phase to the second. A failure in either phase yields an error and no partial scan.
 */
#include "updater/BundleScan.h"

#include "platform/FileDescriptor.h"
#include "updater/ConfinedPath.h"
#include "updater/Sha256.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <system_error>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessera {

namespace {

// Ends link cycles in staysInside(): with a -> b and b -> a the pending components would never run
// out. The 41st link followed gives false.
constexpr int kMostLinksFollowed = 40;
// Hashing dominates a scan, and a bundle's files hash independently; small bundles stay on the
// calling thread.
constexpr int kMostHashingThreads = 8;
constexpr qint64 kBytesPerThread = 4 << 20;

// A regular file met on the walk, hashed once the walk is done.
struct PendingFile {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
};

// Walks depth first and writes straight into the caller's scan, which must outlive it. Digests
// stay empty here.
class Walk {
public:
    explicit Walk(BundleScan& scan) : m_scan(scan) {}

    std::vector<PendingFile>& files() { return m_files; }

    // Takes over the descriptor. The root comes with an empty prefix and depth 0; the first
    // failure stops the walk, and each level closes its own listing on the way out.
    std::optional<UpdateFailure> folder(FileDescriptor folder, const QString& prefix, int depth)
    {
        DIR* listing = fdopendir(folder.get());
        if (!listing)
            return UpdateFailure::file(errno);
        folder.release(); // The listing owns it now.
        std::optional<UpdateFailure> failure;
        // readdir() returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared before each call because entry() may leave it set.
        errno = 0;
        while (const dirent* item = readdir(listing)) {
            const QByteArray name(item->d_name);
            if (name == "." || name == "..")
                continue;
            failure = entry(dirfd(listing), name, prefix, depth);
            if (failure)
                break;
            errno = 0;
        }
        // Read before closedir(), which may change errno.
        if (!failure && errno != 0)
            failure = UpdateFailure::file(errno);
        closedir(listing);
        return failure;
    }

private:
    std::optional<UpdateFailure> entry(int parent, const QByteArray& name, const QString& prefix, int depth)
    {
        const QString text = QString::fromUtf8(name);
        // Invalid bytes decode to U+FFFD and so encode differently: FF comes back as EF BF BD.
        // Without this test two different names could share one key.
        if (text.toUtf8() != name)
            return UpdateFailure::of(UpdateError::invalidPackage);
        const QString path = prefix.isEmpty() ? text : prefix + u'/' + text;
        if (path == QLatin1String(CodeResources::kPath) || path == QLatin1String(CodeResources::kSignaturePath))
            return std::nullopt;
        // Checked before anything is inserted, so the map never exceeds the limit. Folders and
        // links count as well as files.
        if (m_scan.entries.size() >= BundleScan::kMostEntries)
            return UpdateFailure::of(UpdateError::invalidPackage);
        struct stat status {};
        if (fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return UpdateFailure::file(errno);
        if (S_ISLNK(status.st_mode))
            return link(parent, name, path);
        if (S_ISDIR(status.st_mode)) {
            // The root has depth 0, so a folder found while listing depth 64 is refused. This also
            // bounds the recursion and the listings held open, one for each level.
            if (depth >= BundleScan::kDeepest)
                return UpdateFailure::of(UpdateError::invalidPackage);
            // The entry may have changed since fstatat(): O_NOFOLLOW fails if it is now a link,
            // O_DIRECTORY if it is no longer a folder.
            FileDescriptor child(openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child.valid())
                return UpdateFailure::file(errno);
            m_scan.entries.insert(path, CodeEntry{CodeEntry::Type::directory, false, {}, {}});
            return folder(std::move(child), path, depth + 1);
        }
        if (S_ISREG(status.st_mode))
            return file(status, path);
        // The walk goes on and never opens the entry; opening a FIFO could block.
        m_scan.special = true;
        return std::nullopt;
    }

    std::optional<UpdateFailure> link(int parent, const QByteArray& name, const QString& path)
    {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = readlinkat(parent, name.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return UpdateFailure::file(errno);
        // readlinkat() writes no terminating null, so its return value is the only length.
        target.truncate(length);
        const QString text = QString::fromUtf8(target);
        if (text.toUtf8() != target || text.isEmpty())
            return UpdateFailure::of(UpdateError::invalidPackage);
        m_scan.entries.insert(path, CodeEntry{CodeEntry::Type::link, false, {}, text});
        return std::nullopt;
    }

    std::optional<UpdateFailure> file(const struct stat& status, const QString& path)
    {
        const bool executable = (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
        m_scan.entries.insert(path, CodeEntry{CodeEntry::Type::file, executable, {}, {}});
        m_files.push_back(PendingFile{path, status.st_dev, status.st_ino, status.st_size});
        return std::nullopt;
    }

    BundleScan& m_scan;
    std::vector<PendingFile> m_files;
};

// Hashes each file, reopened below `root` without following a link, and sets its digest in the
// scan. The file must still be the one the walk saw.
std::optional<UpdateFailure> hashFiles(const ConfinedFolder& root, const std::vector<PendingFile>& files, BundleScan& scan)
{
    // One slot for each file, written only by the thread that claimed its index, so no lock is
    // needed. The map itself is not touched until the threads have been joined.
    std::vector<std::optional<UpdateFailure>> failures(files.size());
    std::vector<QString> digests(files.size());
    // Largest first, so that no thread is left with a big file at the end.
    std::vector<size_t> order(files.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorts indices rather than files, so the slots keep the order of the walk.
    std::sort(order.begin(), order.end(), [&files](size_t a, size_t b) { return files[a].size > files[b].size; });
    std::atomic<size_t> next{0};
    auto work = [&] {
        // Each increment hands out a position once. A failed file fills its slot and the loop goes
        // on to the next.
        for (size_t at = next++; at < order.size(); at = next++) {
            const size_t index = order[at];
            const PendingFile& pending = files[index];
            const auto opened = ConfinedPath::openFile(root, pending.path);
            if (!opened) {
                failures[index] = opened.error();
                continue;
            }
            struct stat status {};
            // Looks at the opened descriptor, not the path, so the file compared is the one hashed
            // below.
            if (fstat(opened->get(), &status) != 0 || status.st_dev != pending.device || status.st_ino != pending.inode
                || status.st_size != pending.size) {
                failures[index] = UpdateFailure::of(UpdateError::invalidPackage); // Swapped while we looked.
                continue;
            }
            const auto digest = Sha256::ofFile(opened->get(), status.st_size);
            if (digest)
                digests[index] = Sha256::text(digest.value());
            else
                failures[index] = digest.error();
        }
    };
    qint64 total = 0;
    for (const auto& pending : files)
        total += pending.size;
    // Three files of 10 MiB in total ask for 10 / 4 + 1 = 3 threads, fewer on a machine with fewer
    // cores. hardware_concurrency() may return 0, hence the floor of 1.
    const qint64 wanted = std::min<qint64>({qint64(files.size()), total / kBytesPerThread + 1, kMostHashingThreads,
                                            qint64(std::max(1u, std::thread::hardware_concurrency()))});
    std::vector<std::thread> helpers;
    try {
        // Counts from 1 because the calling thread is one of those wanted.
        for (qint64 count = 1; count < wanted; ++count)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer helpers, or none: the calling thread hashes what is left.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    // Reports the first failure in walk order, whichever thread finished first.
    for (size_t index = 0; index < files.size(); ++index) {
        if (failures[index])
            return failures[index];
        scan.entries[files[index].path].sha256 = digests[index];
    }
    return std::nullopt;
}

}

UpdateResult<BundleScan> BundleScan::of(const QString& root)
{
    const auto folder = ConfinedPath::openFolder(root);
    if (!folder)
        return folder.error();
    // The walk lists through a descriptor of its own; the hashing opens files below `folder`.
    FileDescriptor listing(fcntl(folder->descriptor(), F_DUPFD_CLOEXEC, 0));
    if (!listing.valid())
        return UpdateFailure::file(errno);
    BundleScan scan;
    Walk walk(scan);
    auto failure = walk.folder(std::move(listing), QString(), 0);
    if (!failure)
        failure = hashFiles(folder.value(), walk.files(), scan);
    if (failure)
        return *failure;
    return scan;
}

// Works on the map alone and never touches the disk. For a link at a/b/l with target ../../c the
// place goes from a/b to a, to the root, then to c, which is inside; one more ".." would climb out
// and give false.
bool BundleScan::staysInside(const QMap<QString, CodeEntry>& entries, const QString& path)
{
    const auto link = entries.constFind(path);
    if (link == entries.cend() || link->type != CodeEntry::Type::link || link->target.startsWith(u'/'))
        return false;
    // The place reached, kept as one path with the end of each component, and the components
    // still to walk, the next one last: each step costs its own component, never the whole path
    // or the rest of the walk again (a target of many components took minutes so).
    QString place;
    // For a/bc the ends are 1 and 4, so leaving bc truncates to 1. It is empty exactly when the
    // place is the root.
    QList<qsizetype> ends;
    const auto enter = [&](QStringView component) {
        if (!place.isEmpty())
            place += u'/';
        place += component;
        ends.append(place.size());
    };
    const auto leave = [&] {
        ends.removeLast();
        place.truncate(ends.isEmpty() ? 0 : ends.last());
    };
    // The views point into targets held by `entries`, which must stay unchanged during the loop.
    std::vector<QStringView> pending;
    const auto expand = [&pending](const QString& text) {
        const QList<QStringView> components = QStringView(text).split(u'/');
        pending.insert(pending.end(), components.rbegin(), components.rend());
    };
    for (const QStringView component : QStringView(path).split(u'/'))
        enter(component);
    // A relative target starts from the folder that holds the link, so the link's own name is
    // dropped.
    leave();
    expand(link->target);
    int followed = 0;
    while (!pending.empty()) {
        const QStringView component = pending.back();
        pending.pop_back();
        if (component.isEmpty() || component == u".")
            continue;
        // Applies to the place reached after links are resolved: with a -> b/c, the target a/..
        // ends in b.
        if (component == u"..") {
            if (ends.isEmpty())
                return false;
            leave();
            continue;
        }
        enter(component);
        const auto next = entries.constFind(place);
        // A missing entry is walked like a folder, so a dangling target can still count as inside.
        if (next == entries.cend() || next->type != CodeEntry::Type::link)
            continue;
        if (++followed > kMostLinksFollowed || next->target.startsWith(u'/'))
            return false;
        // The target replaces the link's name, and its components go ahead of those still waiting.
        leave();
        expand(next->target);
    }
    return true;
}

}
