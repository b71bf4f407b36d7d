#include "model/Persistence.h"

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"
#include "model/LayoutBackup.h"
#include "model/LayoutBackupCodec.h"
#include "model/LibraryFileCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {
namespace {

FileError systemError(FileError::Kind kind, const char* action, const QString& path, int error)
{
    return FileError{kind, QStringLiteral("cannot %1 %2: %3").arg(QLatin1String(action), path, QString::fromLocal8Bit(std::strerror(error)))};
}

FileError unwritable(const char* action, const QString& path, int error)
{
    return systemError(FileError::Kind::unwritable, action, path, error);
}

// Whether anything, of any type, stands at the path. A path that cannot be looked at counts as
// taken, so that nothing is overwritten on a guess.
bool exists(const QByteArray& path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

using Descriptor = FileDescriptor;

// All bytes of a regular file (reached through links, as the user's own files may be), and with a
// limit never more than limit - 1 of them. Pipes, devices, sockets and folders are refused before
// they are opened and again on the opened descriptor, so that none can block the read or feed it
// without end.
FileResult<QByteArray> readRegularFile(const QString& path, std::optional<qint64> limit)
{
    const qint64 largest = limit ? *limit - 1 : std::numeric_limits<qint64>::max();
    auto opened = RegularFile::open(path, RegularFile::Links::follow);
    auto bytes = std::holds_alternative<FileDescriptor>(opened)
        ? RegularFile::readAll(std::get<FileDescriptor>(opened).get(), largest)
        : std::variant<QByteArray, RegularFile::Error>(std::get<RegularFile::Error>(opened));
    if (QByteArray* read = std::get_if<QByteArray>(&bytes))
        return std::move(*read);
    const RegularFile::Error& error = std::get<RegularFile::Error>(bytes);
    switch (error.failure) {
    case RegularFile::Failure::notRegular:
        return FileError{FileError::Kind::notRegular, QStringLiteral("%1 is not a regular file").arg(path)};
    case RegularFile::Failure::tooLarge:
        return FileError{FileError::Kind::tooLarge, QStringLiteral("%1 holds %2 bytes or more; such files are refused").arg(path, QString::number(largest + 1))};
    case RegularFile::Failure::unreadable:
        break;
    }
    return systemError(FileError::Kind::unreadable, "read", path, error.code);
}

FileResult<void> syncFolder(const QString& folder)
{
    Descriptor directory(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0)
        return unwritable("open the folder", folder, errno);
    // Some file systems cannot sync a folder at all (EINVAL); nothing more can be done there.
    if (::fsync(directory.get()) != 0 && errno != EINVAL)
        return unwritable("sync the folder", folder, errno);
    return {};
}

// Writes the bytes to a new file beside the target, syncs it, renames it over the target and
// syncs the folder: after a crash or a power cut the target holds the old bytes or the new ones.
FileResult<void> writeDurably(const QString& path, QByteArrayView bytes)
{
    const QFileInfo target(path);
    const QString folder = target.path();
    QString temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder + QStringLiteral("/.") + target.fileName() + u'.'
            + QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral(".tmp");
        fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 16))
            return unwritable("create a file in", folder, errno);
    }
    Descriptor file(fd);
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    const auto abandon = [&](const char* action, int error) {
        ::unlink(nativeTemporary.constData());
        return unwritable(action, path, error);
    };

    const char* cursor = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t count = ::write(file.get(), cursor, static_cast<size_t>(left));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return abandon("write", errno);
        cursor += count;
        left -= count;
    }
    if (::fsync(file.get()) != 0)
        return abandon("sync", errno);
    if (!file.close())
        return abandon("write", errno);
    if (::rename(nativeTemporary.constData(), QFile::encodeName(path).constData()) != 0)
        return abandon("replace", errno);
    return syncFolder(folder);
}

// Creates the folder and any missing parents, each new one owner-only; existing ones stay as they are.
FileResult<void> ensureFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat status;
    if (::stat(native.constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return {};
        return unwritable("create the folder", folder, ENOTDIR);
    }
    if (errno != ENOENT)
        return unwritable("create the folder", folder, errno);
    const QString parent = QFileInfo(folder).path();
    if (parent != folder) {
        if (FileResult<void> made = ensureFolder(parent); !made)
            return made;
    }
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return unwritable("create the folder", folder, errno);
    // The new entry in the parent must survive a power cut as well as the files put into it.
    return syncFolder(parent);
}

}

QString Persistence::libraryPath() const
{
    return m_folder + QStringLiteral("/Library.json");
}

QString Persistence::previousPath() const
{
    return m_folder + QStringLiteral("/Previous.json");
}

QString Persistence::recoveredPath() const
{
    return m_folder + QStringLiteral("/Recovered-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".json");
}

Persistence::Loaded Persistence::read() const
{
    for (const QString& candidate : {libraryPath(), previousPath()}) {
        FileResult<QByteArray> bytes = readRegularFile(candidate, std::nullopt);
        if (!bytes)
            continue;
        FileResult<LibraryFile> file = LibraryFileCodec::decode(*bytes);
        if (!file || file->format != LayoutBackup::kFormat)
            continue;
        if (!LayoutBackup{LayoutBackup::kFormat, file->layout}.validated())
            continue;
        return Loaded{std::move(file).value(), candidate == previousPath()};
    }
    return Loaded{LibraryFile(), exists(QFile::encodeName(libraryPath()))};
}

FileResult<void> Persistence::save(const LibraryFile& file, bool recovered) const
{
    if (FileResult<void> made = ensureFolder(m_folder); !made)
        return made;
    const FileResult<QByteArray> bytes = LibraryFileCodec::encode(file);
    if (!bytes)
        return bytes.error();

    const QString library = libraryPath();
    const FileResult<QByteArray> current = readRegularFile(library, std::nullopt);
    if (current) {
        if (*current != *bytes) {
            if (FileResult<void> backup = writeDurably(recovered ? recoveredPath() : previousPath(), *current); !backup)
                return backup;
        }
    } else if (exists(QFile::encodeName(library))) {
        // What cannot be read cannot be copied, so it is kept by moving it aside whole.
        const QString aside = recoveredPath();
        if (::rename(QFile::encodeName(library).constData(), QFile::encodeName(aside).constData()) != 0)
            return unwritable("move aside", library, errno);
    }
    return writeDurably(library, *bytes);
}

FileResult<void> Persistence::exportLayout(const ArrangementState& layout, const QString& path)
{
    const FileResult<QByteArray> bytes = LayoutBackupCodec::encode(LayoutBackup{LayoutBackup::kFormat, layout});
    if (!bytes)
        return bytes.error();
    return writeDurably(path, *bytes);
}

FileResult<ArrangementState> Persistence::importLayout(const QString& path)
{
    const FileResult<QByteArray> bytes = readRegularFile(path, kImportLimit);
    if (!bytes)
        return bytes.error();
    const FileResult<LayoutBackup> backup = LayoutBackupCodec::decode(*bytes);
    if (!backup)
        return backup.error();
    return backup->validated();
}

}
