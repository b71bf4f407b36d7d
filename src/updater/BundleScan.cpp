#include "updater/BundleScan.h"

#include "updater/ConfinedPath.h"
#include "updater/Sha256.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {

namespace {

constexpr int kMostLinksFollowed = 40;

class Walk {
public:
    explicit Walk(BundleScan& scan) : m_scan(scan) {}

    // Takes ownership of `folder`.
    std::optional<UpdateFailure> folder(int folder, const QString& prefix, int depth)
    {
        DIR* listing = fdopendir(folder);
        if (!listing) {
            const int error = errno;
            close(folder);
            return UpdateFailure::file(error);
        }
        std::optional<UpdateFailure> failure;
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
        if (!failure && errno != 0)
            failure = UpdateFailure::file(errno);
        closedir(listing);
        return failure;
    }

private:
    std::optional<UpdateFailure> entry(int parent, const QByteArray& name, const QString& prefix, int depth)
    {
        const QString text = QString::fromUtf8(name);
        if (text.toUtf8() != name)
            return UpdateFailure::of(UpdateError::invalidPackage);
        const QString path = prefix.isEmpty() ? text : prefix + u'/' + text;
        if (path == QLatin1String(CodeResources::kPath) || path == QLatin1String(CodeResources::kSignaturePath))
            return std::nullopt;
        if (m_scan.entries.size() >= BundleScan::kMostEntries)
            return UpdateFailure::of(UpdateError::invalidPackage);
        struct stat status {};
        if (fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return UpdateFailure::file(errno);
        if (S_ISLNK(status.st_mode))
            return link(parent, name, path);
        if (S_ISDIR(status.st_mode)) {
            if (depth >= BundleScan::kDeepest)
                return UpdateFailure::of(UpdateError::invalidPackage);
            const int child = openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                return UpdateFailure::file(errno);
            m_scan.entries.insert(path, CodeEntry{CodeEntry::Type::directory, false, {}, {}});
            return folder(child, path, depth + 1);
        }
        if (S_ISREG(status.st_mode))
            return file(parent, name, path);
        m_scan.special = true;
        return std::nullopt;
    }

    std::optional<UpdateFailure> link(int parent, const QByteArray& name, const QString& path)
    {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = readlinkat(parent, name.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return UpdateFailure::file(errno);
        target.truncate(length);
        const QString text = QString::fromUtf8(target);
        if (text.toUtf8() != target || text.isEmpty())
            return UpdateFailure::of(UpdateError::invalidPackage);
        m_scan.entries.insert(path, CodeEntry{CodeEntry::Type::link, false, {}, text});
        return std::nullopt;
    }

    std::optional<UpdateFailure> file(int parent, const QByteArray& name, const QString& path)
    {
        const int descriptor = openat(parent, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return UpdateFailure::file(errno);
        struct stat status {};
        if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(descriptor);
            return UpdateFailure::of(UpdateError::invalidPackage); // Swapped while we looked.
        }
        // Read, not mapped: a file cut short under a mapping would stop the process.
        const auto digest = Sha256::ofReading(descriptor, status.st_size);
        close(descriptor);
        if (!digest)
            return digest.failure();
        const bool executable = (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
        m_scan.entries.insert(path, CodeEntry{CodeEntry::Type::file, executable, Sha256::text(digest.value()), {}});
        return std::nullopt;
    }

    BundleScan& m_scan;
};

}

UpdateResult<BundleScan> BundleScan::of(const QString& root)
{
    const auto folder = ConfinedPath::openFolder(root);
    if (!folder)
        return folder.failure();
    BundleScan scan;
    if (const auto failure = Walk(scan).folder(folder.value(), QString(), 0))
        return *failure;
    return scan;
}

bool BundleScan::staysInside(const QMap<QString, CodeEntry>& entries, const QString& path)
{
    const auto link = entries.constFind(path);
    if (link == entries.cend() || link->type != CodeEntry::Type::link)
        return false;
    QStringList place = path.split(u'/');
    place.removeLast();
    QString target = link->target;
    QStringList pending;
    int followed = 0;
    auto expand = [&pending](const QString& text) {
        QStringList components = text.split(u'/');
        pending = components + pending;
    };
    if (target.startsWith(u'/'))
        return false;
    expand(target);
    while (!pending.isEmpty()) {
        const QString component = pending.takeFirst();
        if (component.isEmpty() || component == u".")
            continue;
        if (component == u"..") {
            if (place.isEmpty())
                return false;
            place.removeLast();
            continue;
        }
        place.append(component);
        const auto next = entries.constFind(place.join(u'/'));
        if (next == entries.cend() || next->type != CodeEntry::Type::link)
            continue;
        if (++followed > kMostLinksFollowed || next->target.startsWith(u'/'))
            return false;
        place.removeLast();
        expand(next->target);
    }
    return true;
}

}
