/*
 * Opens and reads files below a folder through ConfinedFolder and turns each platform error into
 * an updater failure. The three operations share failureOf, so one kind of error is told the same
 * way whichever of them met it. read goes through openFile and so has the same rules for paths.
 */
#include "updater/ConfinedPath.h"

#include <cerrno>

namespace tessera {

UpdateFailure ConfinedPath::failureOf(const RegularFile::Error& error)
{
    // Only an unreadable file is judged by its error code; each other failure is the package's
    // fault whatever the code.
    if (error.failure != RegularFile::Failure::unreadable)
        return UpdateError::invalidPackage;
    // Something that is no folder on the way, a pipe without a writer, or a path that is not
    // confined: the package's fault as much as a link.
    switch (error.code) {
    case ENOTDIR:
    case ENXIO:
    case EINVAL:
    case ELOOP:
    case EXDEV:
        return UpdateError::invalidPackage;
    // Errors such as EACCES or EIO concern this machine rather than the package, so their code is
    // kept.
    default:
        return UpdateFailure::file(error.code);
    }
}

UpdateResult<ConfinedFolder> ConfinedPath::openFolder(const QString& path)
{
    auto folder = ConfinedFolder::openPlain(path);
    if (const auto* error = std::get_if<RegularFile::Error>(&folder))
        return failureOf(*error);
    // Moved out, so that the caller becomes the owner of the open folder.
    return std::get<ConfinedFolder>(std::move(folder));
}

UpdateResult<FileDescriptor> ConfinedPath::openFile(const ConfinedFolder& root, const QString& relative)
{
    auto file = root.openFile(relative);
    if (const auto* error = std::get_if<RegularFile::Error>(&file))
        return failureOf(*error);
    return std::get<FileDescriptor>(std::move(file));
}

UpdateResult<QByteArray> ConfinedPath::read(const ConfinedFolder& root, const QString& relative, qint64 limit)
{
    const auto file = openFile(root, relative);
    if (!file)
        return file.error();
    auto bytes = RegularFile::readAll(file->get(), limit);
    if (const auto* error = std::get_if<RegularFile::Error>(&bytes))
        return failureOf(*error);
    return std::get<QByteArray>(std::move(bytes));
}

}
