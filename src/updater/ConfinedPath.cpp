#include "updater/ConfinedPath.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {

namespace {

// Links, FIFOs and the like are the package's fault; other errors are the file system's.
UpdateFailure openFailure(int error)
{
    if (error == ELOOP || error == ENOTDIR || error == ENXIO)
        return UpdateFailure::of(UpdateError::invalidPackage);
    return UpdateFailure::file(error);
}

}

UpdateResult<int> ConfinedPath::openFolder(const QString& path)
{
    const int folder = open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return openFailure(errno);
    return folder;
}

UpdateResult<int> ConfinedPath::openFile(int root, const QString& relative)
{
    const QStringList components = relative.split(u'/');
    int folder = dup(root);
    if (folder < 0)
        return UpdateFailure::file(errno);
    for (qsizetype index = 0; index + 1 < components.size(); ++index) {
        const int next = openat(folder, QFile::encodeName(components[index]).constData(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        close(folder);
        if (next < 0)
            return openFailure(error);
        folder = next;
    }
    const int file = openat(folder, QFile::encodeName(components.last()).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int error = errno;
    close(folder);
    if (file < 0)
        return openFailure(error);
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        return UpdateError::invalidPackage;
    }
    return file;
}

UpdateResult<QByteArray> ConfinedPath::read(int root, const QString& relative, qint64 limit)
{
    const auto opened = openFile(root, relative);
    if (!opened)
        return opened.error();
    const int file = opened.value();
    struct stat status {};
    if (fstat(file, &status) != 0 || status.st_size > limit) {
        close(file);
        return UpdateError::invalidPackage;
    }
    QByteArray content(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t count = ::read(file, content.data() + done, size_t(content.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int readError = count < 0 ? errno : EIO;
            close(file);
            return UpdateFailure::file(readError);
        }
        done += count;
    }
    close(file);
    return content;
}

}
