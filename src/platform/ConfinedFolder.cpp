#include "ConfinedFolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isPlainName(QStringView name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QChar(0));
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
    if (relative.isEmpty())
        return false;
    for (const QStringView part : relative.split(u'/'))
        if (!isPlainName(part))
            return false;
    return true;
}

int ConfinedFolder::openParent(QStringView relative, QByteArray& lastName) const
{
    if (m_descriptor < 0 || !isConfinedPath(relative)) {
        errno = EINVAL;
        return -1;
    }
    const QList<QStringView> parts = relative.split(u'/');
    int folder = m_descriptor;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(folder, QFile::encodeName(parts[i].toString()).constData(), kFolderFlags);
        const int error = errno;
        closeParent(folder);
        if (next < 0) {
            errno = error;
            return -1;
        }
        folder = next;
    }
    lastName = QFile::encodeName(parts.last().toString());
    return folder;
}

void ConfinedFolder::closeParent(int descriptor) const
{
    if (descriptor >= 0 && descriptor != m_descriptor)
        ::close(descriptor);
}

std::optional<ConfinedFolder> ConfinedFolder::folder(QStringView relative) const
{
    QByteArray name;
    const int parent = openParent(relative, name);
    if (parent < 0)
        return std::nullopt;
    const int descriptor = ::openat(parent, name.constData(), kFolderFlags);
    closeParent(parent);
    if (descriptor < 0)
        return std::nullopt;
    return ConfinedFolder(descriptor, m_path + u'/' + relative.toString());
}

ConfinedFolder::Kind ConfinedFolder::kind(QStringView relative) const
{
    QByteArray name;
    const int parent = openParent(relative, name);
    if (parent < 0)
        return errno == ENOENT || errno == ENOTDIR ? Kind::missing : Kind::other;
    struct stat status {};
    const int result = ::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW);
    const int error = errno;
    closeParent(parent);
    if (result != 0)
        return error == ENOENT || error == ENOTDIR ? Kind::missing : Kind::other;
    if (S_ISREG(status.st_mode))
        return Kind::regular;
    if (S_ISDIR(status.st_mode))
        return Kind::folder;
    return Kind::other;
}

bool ConfinedFolder::isExecutable(QStringView relative) const
{
    QByteArray name;
    const int parent = openParent(relative, name);
    if (parent < 0)
        return false;
    struct stat status {};
    const bool executable = ::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(status.st_mode) && ::faccessat(parent, name.constData(), X_OK, 0) == 0;
    closeParent(parent);
    return executable;
}

std::variant<QByteArray, RegularFile::Failure> ConfinedFolder::read(QStringView relative, qint64 limit) const
{
    using Failure = RegularFile::Failure;
    QByteArray name;
    const int parent = openParent(relative, name);
    if (parent < 0)
        return errno == ELOOP || errno == ENOTDIR ? Failure::notRegular : Failure::unreadable;
    const int file = ::openat(parent, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    const int error = errno;
    closeParent(parent);
    if (file < 0)
        return error == ELOOP ? Failure::notRegular : Failure::unreadable;
    auto result = RegularFile::readDescriptor(file, limit);
    ::close(file);
    return result;
}

}
