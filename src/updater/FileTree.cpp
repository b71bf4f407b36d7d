/*
 * Copies, removes and empties folder trees. Below the root, each name is looked up relative to the
 * open descriptor of its parent and without following links, so a link is copied or removed as a
 * link. A copy stops at the first failure and leaves what it has made so far, so the caller has to
 * remove it. Removal goes on after a failure, deletes what it can and reports the first one.
 */
#include "updater/FileTree.h"

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"
#include "updater/ConfinedPath.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessera {

namespace {

// O_NOFOLLOW and O_DIRECTORY make the open fail if a link or a file has taken the folder's place
// since it was looked at.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Masks out the set-user-ID, set-group-ID and sticky bits: 04755 becomes 0755.
constexpr mode_t kPermissions = 0777;

using Descriptor = FileDescriptor;

// The names in an open folder; the folder's own descriptor stays usable.
UpdateResult<std::vector<QByteArray>> names(int folder)
{
    // closedir also closes the descriptor behind the listing, so the listing gets a duplicate.
    Descriptor copy(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!copy.valid())
        return UpdateFailure::file(errno);
    DIR* listing = fdopendir(copy.get());
    if (!listing)
        return UpdateFailure::file(errno);
    copy.release(); // The listing owns it now.
    // A duplicate shares its position with the original, so an earlier listing may have left it at
    // the end.
    rewinddir(listing);
    std::vector<QByteArray> result;
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call. It is saved before closedir, which may change it.
    errno = 0;
    while (const dirent* item = readdir(listing)) {
        const QByteArray name(item->d_name);
        if (name != "." && name != "..")
            result.push_back(name);
        errno = 0;
    }
    const int error = errno;
    closedir(listing);
    if (error != 0)
        return UpdateFailure::file(error);
    return result;
}

// Gives the owner full access to a folder found at `name` below `parent`, without following a link.
void makeAccessible(int parent, const char* name, mode_t mode)
{
    // Entries can be listed and removed only in a folder the owner may read, write and search:
    // 0555 becomes 0755. The result is not checked here, since a folder that stays closed makes
    // the open that follows fail.
    if ((mode & S_IRWXU) != S_IRWXU)
        fchmodat(parent, name, (mode & kPermissions) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
}

void keepFirst(std::optional<UpdateFailure>& first, const UpdateFailure& failure)
{
    if (!first)
        first = failure;
}

// Goes depth first, because a folder can be removed only once it is empty. An entry that has
// vanished in the meantime counts as removed.
std::optional<UpdateFailure> emptyFolder(int folder)
{
    auto listed = names(folder);
    if (!listed)
        return listed.error();
    std::optional<UpdateFailure> first;
    for (const QByteArray& name : listed.value()) {
        struct stat status {};
        if (fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                keepFirst(first, UpdateFailure::file(errno));
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            makeAccessible(folder, name.constData(), status.st_mode);
            const Descriptor child(openat(folder, name.constData(), kFolderFlags));
            if (!child.valid()) {
                keepFirst(first, UpdateFailure::file(errno));
                continue;
            }
            if (const auto failure = emptyFolder(child.get()))
                keepFirst(first, *failure);
        }
        // Tried even if the folder could not be emptied. The "not empty" error that follows is
        // then dropped by keepFirst in favour of the one that caused it.
        if (unlinkat(folder, name.constData(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            keepFirst(first, UpdateFailure::file(errno));
    }
    return first;
}

// With `removeRoot`, a missing path is a success and a file or link at the path is itself
// unlinked. Without it the path must be an existing folder, which is kept.
UpdateResult<void> emptyAt(const QByteArray& path, bool removeRoot)
{
    struct stat status {};
    if (lstat(path.constData(), &status) != 0) {
        if (errno == ENOENT && removeRoot)
            return {};
        return UpdateFailure::file(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        if (!removeRoot)
            return UpdateError::invalidPackage;
        if (unlink(path.constData()) != 0 && errno != ENOENT)
            return UpdateFailure::file(errno);
        return {};
    }
    makeAccessible(AT_FDCWD, path.constData(), status.st_mode);
    const Descriptor folder(open(path.constData(), kFolderFlags));
    if (!folder.valid())
        return UpdateFailure::file(errno);
    std::optional<UpdateFailure> first = emptyFolder(folder.get());
    if (removeRoot && rmdir(path.constData()) != 0 && errno != ENOENT)
        keepFirst(first, UpdateFailure::file(errno));
    if (first)
        return *first;
    return {};
}

std::optional<UpdateFailure> writeAll(int to, QByteArrayView bytes)
{
    // write may take fewer bytes than offered, so the loop goes on from where it stopped.
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t part = write(to, bytes.data() + written, size_t(bytes.size() - written));
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0)
            return UpdateFailure::file(errno);
        written += part;
    }
    return std::nullopt;
}

// Copies the `size` bytes the source held when it was looked at; a file that has shrunk since
// is an error, and what it may have grown by is not copied (the copy's signature check would
// refuse it anyway).
std::optional<UpdateFailure> copyData(int from, int to, off_t size)
{
    // No offsets are passed, so both descriptors advance by what was copied. An empty file skips
    // the loop and is done at once.
    off_t done = 0;
    while (done < size) {
        const ssize_t count = copy_file_range(from, nullptr, to, nullptr, size_t(size - done), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            break; // Some file systems cannot; plain reading always can.
        if (count < 0)
            return UpdateFailure::file(errno);
        // Zero means the end of the source came before `size`: if 100 bytes were expected and 60
        // are left, the first call copies 60 and the next returns 0.
        if (count == 0)
            return UpdateFailure::file(EIO); // The file shrank under us.
        done += count;
    }
    if (done == size)
        return std::nullopt;
    if (done != 0)
        return UpdateFailure::file(EIO); // A copy that stopped half-way is not resumed by hand.
    std::optional<UpdateFailure> failure;
    qint64 copied = 0;
    const auto read = RegularFile::readPieces(
        from, size,
        [&](QByteArrayView piece) {
            // Counted before the write, so the total says how much was read. It is compared with
            // `size` only after a write error has been ruled out.
            copied += piece.size();
            failure = writeAll(to, piece);
            return !failure;
        },
        RegularFile::Beyond::unread);
    if (read)
        return ConfinedPath::failureOf(*read);
    if (failure)
        return failure;
    if (copied != size)
        return UpdateFailure::file(EIO); // The file shrank under us.
    return std::nullopt;
}

std::optional<UpdateFailure> copyFile(int fromFolder, int toFolder, const char* name)
{
    // O_NONBLOCK keeps the open from waiting if a FIFO has taken the file's place. The check of
    // the opened file then refuses it.
    const Descriptor from(openat(fromFolder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!from.valid())
        return UpdateFailure::file(errno);
    struct stat status {};
    if (fstat(from.get(), &status) != 0)
        return UpdateFailure::file(errno);
    if (!S_ISREG(status.st_mode))
        return UpdateFailure::of(UpdateError::invalidPackage);
    // O_EXCL refuses a name that already exists, so nothing is overwritten. Until the data is
    // complete, only the owner has access.
    const Descriptor to(openat(toFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!to.valid())
        return UpdateFailure::file(errno);
    if (const auto failure = copyData(from.get(), to.get(), status.st_size))
        return failure;
    // Set explicitly, because the mode given to openat is reduced by the process's umask.
    if (fchmod(to.get(), status.st_mode & kPermissions) != 0)
        return UpdateFailure::file(errno);
    return std::nullopt;
}

std::optional<UpdateFailure> copyLink(int fromFolder, int toFolder, const char* name)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = readlinkat(fromFolder, name, target.data(), size_t(target.size()));
    if (length < 0)
        return UpdateFailure::file(errno);
    // readlinkat cuts a long target without saying so. A result that fills the buffer may be cut,
    // so it is refused; a complete one is at least a byte shorter.
    if (length >= target.size())
        return UpdateFailure::of(UpdateError::invalidPackage);
    // readlinkat writes no terminator; truncating the array to the length puts one after the
    // target.
    target.truncate(length);
    if (symlinkat(target.constData(), toFolder, name) != 0)
        return UpdateFailure::file(errno);
    return std::nullopt;
}

std::optional<UpdateFailure> copyContents(int fromFolder, int toFolder, int depth)
{
    // The root's contents are at depth 1. The bound limits the recursion and also the open
    // descriptors, as each level holds two while its subfolders are copied.
    if (depth > FileTree::kDeepest)
        return UpdateFailure::of(UpdateError::invalidPackage);
    auto listed = names(fromFolder);
    if (!listed)
        return listed.error();
    for (const QByteArray& name : listed.value()) {
        struct stat status {};
        if (fstatat(fromFolder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return UpdateFailure::file(errno);
        std::optional<UpdateFailure> failure;
        if (S_ISREG(status.st_mode)) {
            failure = copyFile(fromFolder, toFolder, name.constData());
        } else if (S_ISLNK(status.st_mode)) {
            failure = copyLink(fromFolder, toFolder, name.constData());
        } else if (S_ISDIR(status.st_mode)) {
            // Created with full access for the owner whatever the source's mode, as it has to be
            // filled first.
            if (mkdirat(toFolder, name.constData(), S_IRWXU) != 0)
                return UpdateFailure::file(errno);
            const Descriptor from(openat(fromFolder, name.constData(), kFolderFlags));
            const Descriptor to(openat(toFolder, name.constData(), kFolderFlags));
            if (!from.valid() || !to.valid())
                return UpdateFailure::file(errno);
            failure = copyContents(from.get(), to.get(), depth + 1);
            // Last, so that a read-only folder was still writable while it was filled.
            if (!failure && fchmod(to.get(), status.st_mode & kPermissions) != 0)
                failure = UpdateFailure::file(errno);
        } else {
            // FIFOs, sockets and devices have no content to copy, so finding one fails the whole
            // copy.
            failure = UpdateFailure::of(UpdateError::invalidPackage);
        }
        if (failure)
            return failure;
    }
    return std::nullopt;
}

}

UpdateResult<void> FileTree::copy(const QString& source, const QString& destination)
{
    const Descriptor from(open(QFile::encodeName(source).constData(), kFolderFlags));
    // A link or a file in place of the source folder is the package's fault; other errors keep
    // their code.
    if (!from.valid())
        return errno == ELOOP || errno == ENOTDIR ? UpdateFailure::of(UpdateError::invalidPackage) : UpdateFailure::file(errno);
    struct stat status {};
    if (fstat(from.get(), &status) != 0)
        return UpdateFailure::file(errno);
    const QByteArray target = QFile::encodeName(destination);
    // mkdir fails if the destination exists, so a copy never mixes with older content.
    if (mkdir(target.constData(), S_IRWXU) != 0)
        return UpdateFailure::file(errno);
    const Descriptor to(open(target.constData(), kFolderFlags));
    if (!to.valid())
        return UpdateFailure::file(errno);
    if (const auto failure = copyContents(from.get(), to.get(), 1))
        return *failure;
    // The root gets its mode last for the same reason as the folders below it.
    if (fchmod(to.get(), status.st_mode & kPermissions) != 0)
        return UpdateFailure::file(errno);
    return {};
}

UpdateResult<void> FileTree::remove(const QString& path)
{
    return emptyAt(QFile::encodeName(path), true);
}

UpdateResult<void> FileTree::empty(const QString& path)
{
    return emptyAt(QFile::encodeName(path), false);
}

}
