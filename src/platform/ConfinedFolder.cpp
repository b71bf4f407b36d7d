#include "ConfinedFolder.h"

#include <QFile>
#include <QList>

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace tessera {
namespace {

using Error = RegularFile::Error;
using Failure = RegularFile::Failure;
using Links = ConfinedFolder::Links;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// As many links as the kernel follows in one lookup.
constexpr int kMostLinks = 40;

// Whether the kernel confines paths itself (openat2, Linux 5.6); cleared at the first ENOSYS.
std::atomic<bool> g_kernelConfines{true};

int failWith(int error)
{
    errno = error;
    return -1;
}

bool isLink(int folder, const QByteArray& name)
{
    struct stat status {};
    return ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

// The component walk: each name is opened from its parent's descriptor without following a link.
// A link met under `Links::inside` is read and its target walked in its place from the folder
// that holds it; ".." steps back along the folders opened so far and never above `root`, and an
// absolute target is refused, so every step stays inside as the kernel's RESOLVE_BENEATH keeps it.
int walkBelow(int root, const QByteArray& path, int flags, Links links)
{
    std::vector<FileDescriptor> opened; // the folders entered below `root`, innermost last
    const auto current = [&] { return opened.empty() ? root : opened.back().get(); };
    QList<QByteArray> pending = path.split('/');
    int followed = 0;
    const auto onlyEmptyLeft = [&pending] {
        for (const QByteArray& part : pending)
            if (!part.isEmpty() && part != ".")
                return false;
        return true;
    };
    const auto follow = [&](const QByteArray& name) {
        if (links == Links::refuse)
            return ELOOP;
        if (++followed > kMostLinks)
            return ELOOP;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlinkat(current(), name.constData(), target.data(), static_cast<size_t>(target.size()));
        if (length < 0)
            return errno;
        if (length == 0 || length >= target.size())
            return ENOENT;
        target.truncate(length);
        if (target.startsWith('/'))
            return EXDEV;
        pending = target.split('/') + pending;
        return 0;
    };

    while (true) {
        if (onlyEmptyLeft()) // the path ends in the folder we stand in (a link to "..", say)
            return ::openat(current(), ".", flags | O_CLOEXEC);
        const QByteArray part = pending.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (opened.empty())
                return failWith(EXDEV);
            opened.pop_back();
            continue;
        }
        if (!onlyEmptyLeft()) {
            FileDescriptor next(::openat(current(), part.constData(), kFolderFlags));
            if (next.valid()) {
                opened.push_back(std::move(next));
                continue;
            }
            const int error = errno;
            // O_DIRECTORY with O_NOFOLLOW reports a link on the way as ENOTDIR; tell it apart.
            if ((error != ENOTDIR && error != ELOOP) || !isLink(current(), part))
                return failWith(error);
            if (const int refused = follow(part))
                return failWith(refused);
            continue;
        }
        FileDescriptor file(::openat(current(), part.constData(), flags | O_NOFOLLOW | O_CLOEXEC));
        if (file.valid()) {
            // O_PATH with O_NOFOLLOW opens a link itself; under `inside` it is followed instead.
            struct stat status {};
            if (links == Links::refuse || (flags & O_PATH) == 0 || ::fstat(file.get(), &status) != 0 || !S_ISLNK(status.st_mode))
                return file.release();
        } else {
            const int error = errno;
            if ((error != ELOOP && error != ENOTDIR) || !isLink(current(), part))
                return failWith(error);
        }
        if (const int refused = follow(part))
            return failWith(refused);
    }
}

// Opens `relative` below `folder` with `flags` under the rule `links`: in one call where the
// kernel can confine the lookup, else one component at a time. -1 with errno set on failure.
int openBelow(int folder, QStringView relative, int flags, Links links)
{
    const QByteArray path = QFile::encodeName(relative.toString());
    if (g_kernelConfines.load(std::memory_order_relaxed)) {
        open_how how {};
        how.flags = static_cast<quint64>(flags | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0));
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (links == Links::refuse ? RESOLVE_NO_SYMLINKS : 0);
        const long fd = ::syscall(SYS_openat2, folder, path.constData(), &how, sizeof how);
        // EAGAIN: a rename elsewhere raced the lookup; the walk does not depend on that.
        if (fd >= 0 || (errno != ENOSYS && errno != EAGAIN))
            return static_cast<int>(fd);
        if (errno == ENOSYS)
            g_kernelConfines.store(false, std::memory_order_relaxed);
    }
    return walkBelow(folder, path, flags, links);
}

// A refused link or a way out is no regular file; anything else (a path that is not confined
// included) cannot be read.
Failure failureOf(int error)
{
    return error == ELOOP || error == EXDEV ? Failure::notRegular : Failure::unreadable;
}

}

ConfinedFolder::ConfinedFolder(FileDescriptor descriptor, QString path, Links links)
    : m_descriptor(std::move(descriptor))
    , m_path(std::move(path))
    , m_links(links)
{
}

std::optional<ConfinedFolder> ConfinedFolder::open(const QString& path, Links links)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || encoded.contains('\0'))
        return std::nullopt;
    // O_DIRECTORY fails on a pipe before it is opened, so a pipe in a folder's place cannot block.
    FileDescriptor descriptor(::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (!descriptor.valid())
        return std::nullopt;
    return ConfinedFolder(std::move(descriptor), path, links);
}

std::variant<ConfinedFolder, RegularFile::Error> ConfinedFolder::openPlain(const QString& path, Links links)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || encoded.contains('\0'))
        return Error{Failure::unreadable, ENOENT};
    FileDescriptor descriptor(::open(encoded.constData(), kFolderFlags | O_NONBLOCK));
    if (!descriptor.valid()) {
        const int error = errno;
        // O_DIRECTORY with O_NOFOLLOW says ENOTDIR for a link, too.
        struct stat status {};
        if (error == ELOOP || (error == ENOTDIR && ::lstat(encoded.constData(), &status) == 0 && S_ISLNK(status.st_mode)))
            return Error{Failure::notRegular, 0};
        return Error{Failure::unreadable, error};
    }
    return ConfinedFolder(std::move(descriptor), path, links);
}

bool ConfinedFolder::isPlainName(QStringView name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

bool ConfinedFolder::isConfinedPath(QStringView relative)
{
    if (relative.isEmpty() || relative.startsWith(u'/'))
        return false;
    for (const QStringView part : relative.split(u'/'))
        if (!isPlainName(part))
            return false;
    return true;
}

void ConfinedFolder::forceComponentWalk(bool walk)
{
    g_kernelConfines.store(!walk, std::memory_order_relaxed);
}

FileDescriptor ConfinedFolder::openInside(QStringView relative, int flags) const
{
    if (!m_descriptor.valid() || !isConfinedPath(relative)) {
        errno = EINVAL;
        return FileDescriptor();
    }
    return FileDescriptor(openBelow(m_descriptor.get(), relative, flags, m_links));
}

std::optional<ConfinedFolder> ConfinedFolder::folder(QStringView relative) const
{
    FileDescriptor descriptor = openInside(relative, O_RDONLY | O_DIRECTORY);
    if (!descriptor.valid())
        return std::nullopt;
    return ConfinedFolder(std::move(descriptor), m_path + u'/' + relative.toString(), m_links);
}

ConfinedFolder::Kind ConfinedFolder::kind(QStringView relative) const
{
    const FileDescriptor item = openInside(relative, O_PATH);
    if (!item.valid())
        return errno == ENOENT || errno == ENOTDIR ? Kind::missing : Kind::other;
    struct stat status {};
    if (::fstat(item.get(), &status) != 0)
        return Kind::other;
    if (S_ISREG(status.st_mode))
        return Kind::regular;
    if (S_ISDIR(status.st_mode))
        return Kind::folder;
    return Kind::other;
}

bool ConfinedFolder::isExecutable(QStringView relative) const
{
    const FileDescriptor item = openInside(relative, O_PATH);
    struct stat status {};
    if (!item.valid() || ::fstat(item.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // The permission is asked of the file just checked, not of whatever has its name by now.
    if (::faccessat(item.get(), "", X_OK, AT_EMPTY_PATH) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // Kernels before faccessat2 do not take AT_EMPTY_PATH; ask through the descriptor's name.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(item.get());
    return ::access(self.constData(), X_OK) == 0;
}

std::variant<FileDescriptor, RegularFile::Error> ConfinedFolder::openFile(QStringView relative) const
{
    // O_NONBLOCK keeps a pipe from blocking the open; the type is checked on the descriptor.
    FileDescriptor file = openInside(relative, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!file.valid()) {
        const int error = errno;
        return Error{failureOf(error), failureOf(error) == Failure::unreadable ? error : 0};
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return Error{Failure::unreadable, errno};
    if (!S_ISREG(status.st_mode))
        return Error{Failure::notRegular, 0};
    return file;
}

std::variant<QByteArray, RegularFile::Failure> ConfinedFolder::read(QStringView relative, qint64 limit) const
{
    auto file = openFile(relative);
    if (const auto* error = std::get_if<RegularFile::Error>(&file))
        return error->failure;
    return RegularFile::readDescriptor(std::get<FileDescriptor>(file).get(), limit);
}

}
