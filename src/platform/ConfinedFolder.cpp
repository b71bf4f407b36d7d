#include "ConfinedFolder.h"

#include "platform/FileDescriptor.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessera {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Whether the kernel confines paths itself (openat2, Linux 5.6); cleared at the first ENOSYS.
std::atomic<bool> g_kernelConfines{true};

bool isPlainName(QStringView name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QChar(0));
}

using Descriptor = FileDescriptor;

// Opens `relative` below `folder` with `flags`, never through a link: one call where the kernel
// can confine the lookup, else one component at a time. -1 with errno set on failure; a link on
// the way gives ELOOP either way.
int openBelow(int folder, QStringView relative, int flags)
{
    const QByteArray path = QFile::encodeName(relative.toString());
    if (g_kernelConfines.load(std::memory_order_relaxed)) {
        open_how how {};
        how.flags = static_cast<quint64>(flags | O_NOFOLLOW | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
        const long fd = ::syscall(SYS_openat2, folder, path.constData(), &how, sizeof how);
        if (fd >= 0 || errno != ENOSYS)
            return static_cast<int>(fd);
        g_kernelConfines.store(false, std::memory_order_relaxed);
    }

    const QList<QByteArray> parts = path.split('/');
    int current = folder;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(current, parts[i].constData(), kFolderFlags);
        int error = errno;
        // O_DIRECTORY with O_NOFOLLOW reports a link on the way as ENOTDIR; tell it apart.
        struct stat status {};
        if (next < 0 && error == ENOTDIR && ::fstatat(current, parts[i].constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(status.st_mode))
            error = ELOOP;
        if (current != folder)
            ::close(current);
        if (next < 0) {
            errno = error;
            return -1;
        }
        current = next;
    }
    const int fd = ::openat(current, parts.last().constData(), flags | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    if (current != folder)
        ::close(current);
    errno = error;
    return fd;
}

}

ConfinedFolder::ConfinedFolder(int descriptor, QString path)
    : m_descriptor(descriptor)
    , m_path(std::move(path))
{
}

ConfinedFolder::ConfinedFolder(ConfinedFolder&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_path(std::move(other.m_path))
{
}

ConfinedFolder& ConfinedFolder::operator=(ConfinedFolder&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

ConfinedFolder::~ConfinedFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

std::optional<ConfinedFolder> ConfinedFolder::open(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || encoded.contains('\0'))
        return std::nullopt;
    // O_DIRECTORY fails on a pipe before it is opened, so a pipe in a folder's place cannot block.
    const int descriptor = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    return ConfinedFolder(descriptor, path);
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

int ConfinedFolder::openInside(QStringView relative, int flags) const
{
    if (m_descriptor < 0 || !isConfinedPath(relative)) {
        errno = EINVAL;
        return -1;
    }
    return openBelow(m_descriptor, relative, flags);
}

std::optional<ConfinedFolder> ConfinedFolder::folder(QStringView relative) const
{
    const int descriptor = openInside(relative, O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return std::nullopt;
    return ConfinedFolder(descriptor, m_path + u'/' + relative.toString());
}

ConfinedFolder::Kind ConfinedFolder::kind(QStringView relative) const
{
    const Descriptor item(openInside(relative, O_PATH));
    if (item.get() < 0)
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
    const Descriptor item(openInside(relative, O_PATH));
    struct stat status {};
    if (item.get() < 0 || ::fstat(item.get(), &status) != 0 || !S_ISREG(status.st_mode))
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

std::variant<QByteArray, RegularFile::Failure> ConfinedFolder::read(QStringView relative, qint64 limit) const
{
    using Failure = RegularFile::Failure;
    // O_NONBLOCK keeps a pipe from blocking the open; the type is checked on the descriptor.
    Descriptor file(openInside(relative, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        return errno == ELOOP || errno == EXDEV ? Failure::notRegular : Failure::unreadable;
    return RegularFile::readDescriptor(file.get(), limit);
}

}
