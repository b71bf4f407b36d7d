/*
 * Writes a file so that its name leads either to the old bytes or to the complete new ones. The
 * bytes go into a temporary file in the target's own folder, and a rename then puts it in the
 * target's place. A write makes no folders, so they must exist before it.
 */
#include "library/CacheFile.h"

#include "platform/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {

void CacheFile::makeFolders(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    // Starts past the leading slash: "/a/b" gives "/a", then "/a/b".
    qsizetype from = 1;
    while (true) {
        const qsizetype slash = clean.indexOf(u'/', from);
        const QString part = slash < 0 ? clean : clean.left(slash);
        const QByteArray encoded = QFile::encodeName(part);
        if (!encoded.isEmpty() && ::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
            return;
        if (slash < 0)
            return;
        from = slash + 1;
    }
}

bool CacheFile::replace(const QString& path, QByteArrayView bytes)
{
    // Our own temporary file and rename, rather than QSaveFile: a link put in the file's place is
    // replaced, never followed.
    const QFileInfo target(path);
    QByteArray temporary = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    // Fills in the X's in place, so the rename and unlink below use the real name.
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.valid())
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file.get(), bytes.data() + written, static_cast<size_t>(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += count;
    }
    // A close can report a late write error, so it comes before the rename.
    const bool closed = file.close();
    if (written != bytes.size() || !closed
        || ::rename(temporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

}
