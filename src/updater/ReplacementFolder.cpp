/*
 * Finds a folder from which an update can be exchanged with the installed application by one
 * rename. `create` tries a place in the cache first, then a hidden one beside the target. A
 * candidate made by mkdtemp has to share the mount of the target's folder and pass a trial
 * exchange; one that fails is given up before the next is tried. The folder that is returned stays
 * on disk and is the caller's to remove.
 */
#include "updater/ReplacementFolder.h"

#include "updater/FileTree.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {

namespace {

struct MountIdentity {
    quint64 device = 0;
    std::optional<quint64> mount;
};

std::optional<MountIdentity> identity(const QString& path)
{
    struct statx status {};
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_SYNC_AS_STAT, STATX_MNT_ID, &status) != 0)
        return std::nullopt;
    MountIdentity result;
    // Major number in the upper 32 bits, minor in the lower: device 8:1 becomes 0x800000001.
    result.device = (quint64(status.stx_dev_major) << 32) | status.stx_dev_minor;
    // A kernel that does not know mount numbers leaves this bit out, and the device alone then has
    // to decide.
    if (status.stx_mask & STATX_MNT_ID)
        result.mount = status.stx_mnt_id;
    return result;
}

// A fresh 0700 folder from a mkdtemp pattern.
std::optional<QString> makeFolder(const QString& pattern)
{
    // mkdtemp overwrites the six X in this buffer, so the final name is read back from it.
    QByteArray path = QFile::encodeName(pattern);
    if (!mkdtemp(path.data()))
        return std::nullopt;
    return QFile::decodeName(path);
}

// Exchanges two empty folders inside `folder` and removes them again.
bool exchangeWorks(const QString& folder)
{
    const QByteArray first = QFile::encodeName(folder + QStringLiteral("/a"));
    const QByteArray second = QFile::encodeName(folder + QStringLiteral("/b"));
    const bool made = mkdir(first.constData(), S_IRWXU) == 0 && mkdir(second.constData(), S_IRWXU) == 0;
    const bool exchanged = made && renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE) == 0;
    // Both removals run whatever happened above; for a folder that was not made, rmdir merely
    // fails.
    rmdir(first.constData());
    rmdir(second.constData());
    return exchanged;
}

std::optional<QString> tryCandidate(const QString& pattern, const QString& targetFolder)
{
    const auto folder = makeFolder(pattern);
    if (!folder)
        return std::nullopt;
    if (ReplacementFolder::sameMount(*folder, targetFolder) && exchangeWorks(*folder))
        return folder;
    // An empty folder of ours that stays behind harms nothing; the next candidate is what matters.
    static_cast<void>(FileTree::remove(*folder));
    return std::nullopt;
}

// The cache folder itself is private to the user; the folders above it are made as usual.
bool ensureCacheFolder(const QString& cache)
{
    const QByteArray path = QFile::encodeName(cache);
    struct stat status {};
    if (lstat(path.constData(), &status) == 0)
        return S_ISDIR(status.st_mode);
    if (!QDir().mkpath(QFileInfo(cache).absolutePath()))
        return false;
    return mkdir(path.constData(), S_IRWXU) == 0 || errno == EEXIST;
}

}

bool ReplacementFolder::sameMount(const QString& first, const QString& second)
{
    const auto a = identity(first);
    const auto b = identity(second);
    if (!a || !b || a->device != b->device)
        return false;
    // One device can be mounted twice, as with bind mounts, and a rename between two mounts fails
    // with EXDEV even then.
    return !a->mount || !b->mount || *a->mount == *b->mount;
}

std::optional<QString> ReplacementFolder::create(const QString& target, const QString& cache)
{
    const QFileInfo application(QDir::cleanPath(target));
    const QString targetFolder = application.absolutePath();
    if (!cache.isEmpty() && ensureCacheFolder(cache)) {
        if (auto folder = tryCandidate(QDir::cleanPath(cache) + QStringLiteral("/Replacement-XXXXXX"), targetFolder))
            return folder;
    }
    // For the target "/opt/Tessera.app" the pattern is "/opt/.Tessera-update-XXXXXX".
    return tryCandidate(targetFolder + QStringLiteral("/.") + application.completeBaseName() + QStringLiteral("-update-XXXXXX"), targetFolder);
}

}
