/*
 * Lists the direct entries of a folder by name and kind, and tells whether a path is a regular
 * file. The listing does not follow links and reports them as such, while isRegularFile() judges a
 * link by its target.
 */
#include "FolderListing.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace tessera::FolderListing {
namespace {

Kind kindOf(const QString& folder, const QString& name, unsigned char type)
{
    switch (type) {
    case DT_DIR: return Kind::folder;
    case DT_REG: return Kind::regular;
    case DT_LNK: return Kind::link;
    case DT_UNKNOWN: break;
    default: return Kind::other;
    }
    // Some file systems do not say; ask the file itself.
    struct stat status {};
    // An entry removed since readdir() returned it fails here and stays in the list as other.
    if (::lstat(QFile::encodeName(folder + u'/' + name).constData(), &status) != 0)
        return Kind::other;
    if (S_ISDIR(status.st_mode))
        return Kind::folder;
    if (S_ISREG(status.st_mode))
        return Kind::regular;
    return S_ISLNK(status.st_mode) ? Kind::link : Kind::other;
}

}

std::optional<QList<Entry>> list(const QString& folder)
{
    DIR* directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory)
        return std::nullopt;
    QList<Entry> entries;
    while (const dirent* item = ::readdir(directory)) {
        const char* name = item->d_name;
        // Skips just "." and ".."; names such as ".config" or "..." are kept.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const QString decoded = QFile::decodeName(name);
        entries.append({decoded, kindOf(folder, decoded, item->d_type)});
    }
    ::closedir(directory);
    // readdir() promises no order. The comparison is by code unit, so "Z" comes before "a".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

bool isRegularFile(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

}
