/*
 * Holds a private folder open and works on its entries relative to that descriptor, so moving or
 * replacing the path later does not redirect them. `open` makes missing folders when asked, then
 * checks owner and permissions on the opened folder itself rather than on its path. With
 * `createTemporary` and `rename` a file can be filled under a hidden name and put in place in one
 * step. The stored path serves only to build full paths for callers.
 */
#include "updater/UpdateCache.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {

namespace {

constexpr mode_t kPrivateFolder = S_IRWXU;
constexpr mode_t kPrivateFile = S_IRUSR | S_IWUSR;
constexpr int kNameAttempts = 16;

// Makes every missing folder of the absolute path, each 0700; folders that exist stay as they are.
int makeFolders(const QByteArray& path)
{
    // The search starts after the leading slash. For "/a/b" the first round makes "/a"; the second
    // finds no further slash, makes "/a/b" and returns.
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray prefix = slash < 0 ? path : path.left(slash);
        if (!prefix.isEmpty() && mkdir(prefix.constData(), kPrivateFolder) != 0 && errno != EEXIST)
            return errno;
        if (slash < 0)
            return 0;
    }
}

}

UpdateCache::UpdateCache(std::shared_ptr<const FileDescriptor> folder, QString path) : m_folder(std::move(folder)), m_path(std::move(path))
{
}

UpdateResult<UpdateCache> UpdateCache::open(const QString& path, Creation creation)
{
    if (path.isEmpty() || !path.startsWith(u'/'))
        return UpdateFailure::file(ENOENT);
    const QByteArray name = QFile::encodeName(path);
    if (creation == Creation::create) {
        if (const int error = makeFolders(name); error != 0)
            return UpdateFailure::file(error);
    }
    FileDescriptor folder(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        // Linux reports a link at the end as ENOTDIR when O_DIRECTORY is given; tell it apart.
        return UpdateFailure::file(errno == ENOTDIR && QFile::symLinkTarget(path) != QString() ? ELOOP : errno);
    struct stat status {};
    if (fstat(folder.get(), &status) != 0)
        return UpdateFailure::file(errno);
    // The owner is tested before the permissions are touched, so another user's folder is refused
    // and not changed.
    if (status.st_uid != geteuid())
        return UpdateFailure::file(EPERM);
    // The mask takes in the setuid, setgid and sticky bits too: a folder at 02700 is also set to
    // 0700.
    if ((status.st_mode & 07777) != kPrivateFolder && fchmod(folder.get(), kPrivateFolder) != 0)
        return UpdateFailure::file(errno);
    return UpdateCache(std::make_shared<const FileDescriptor>(std::move(folder)), path);
}

QString UpdateCache::filePath(const QString& name) const
{
    return m_path + u'/' + name;
}

bool UpdateCache::contains(const QString& name) const
{
    struct stat status {};
    return fstatat(m_folder->get(), QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

QStringList UpdateCache::names() const
{
    QStringList result;
    // A description of its own, so that every listing starts at the beginning.
    const int listing = openat(m_folder->get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return result;
    // From here the stream owns the descriptor and closedir closes it; only when fdopendir fails
    // is it still ours to close.
    DIR* stream = fdopendir(listing);
    if (!stream) {
        close(listing);
        return result;
    }
    while (const dirent* entry = readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            result.append(QFile::decodeName(name));
    }
    closedir(stream);
    return result;
}

UpdateResult<UpdateCache::Temporary> UpdateCache::createTemporary(const QString& name) const
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString candidate = u'.' + name + QStringLiteral(".part-") + QString::number(QRandomGenerator::global()->generate64(), 36);
        // O_EXCL refuses a name that is taken, even by a link, so an existing entry is not opened
        // or emptied. That case alone is worth another random tail; any other error ends the
        // attempts at once.
        const int file = openat(m_folder->get(), QFile::encodeName(candidate).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFile);
        if (file >= 0) {
            FileDescriptor descriptor(file);
            // Exactly 0600, whatever the umask took away.
            if (fchmod(descriptor.get(), kPrivateFile) != 0) {
                // Saved first, because the removal may overwrite errno.
                const int error = errno;
                remove(candidate);
                return UpdateFailure::file(error);
            }
            return Temporary{std::move(descriptor), candidate};
        }
        if (errno != EEXIST)
            return UpdateFailure::file(errno);
    }
    return UpdateFailure::file(EEXIST);
}

UpdateResult<void> UpdateCache::rename(const QString& from, const QString& to) const
{
    // Both names are in one folder, so the rename is atomic: whoever opens `to` finds the old
    // entry or the new one, not a mixture.
    if (renameat(m_folder->get(), QFile::encodeName(from).constData(), m_folder->get(), QFile::encodeName(to).constData()) != 0)
        return UpdateFailure::file(errno);
    return {};
}

void UpdateCache::remove(const QString& name) const
{
    unlinkat(m_folder->get(), QFile::encodeName(name).constData(), 0);
}

}
