/*
 * Turns a bundle folder into an uncompressed tar archive held in memory. ofBundle opens a
 * libarchive writer whose output goes through collect into a byte array, and add writes the root
 * entry and then calls itself for what lies below, so a folder comes before its contents. The
 * archive is complete only once the writer has been closed.
 */
#include "Payload.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace tessera::release {

namespace {

namespace fs = std::filesystem;

struct ArchiveFree {
    void operator()(archive* handle) const { archive_write_free(handle); }
};
struct EntryFree {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// The write callback of libarchive: `buffer` is the byte array that ofBundle gave to
// archive_write_open. Returning the full size reports that everything was taken.
la_ssize_t collect(archive* handle, void* buffer, const void* data, size_t size)
{
    (void)handle;
    static_cast<QByteArray*>(buffer)->append(static_cast<const char*>(data), qsizetype(size));
    return la_ssize_t(size);
}

bool add(archive* handle, const fs::path& path, const std::string& name, QString& problem)
{
    // lstat keeps a link a link: it is stored with its target text, and a link to a folder is not
    // descended into.
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        problem = QStringLiteral("cannot read ") + QString::fromStdString(path.string());
        return false;
    }
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), name.c_str());
    // Only the nine permission bits are kept, so mode 0104755 is stored as 0755 without its setuid
    // bit.
    archive_entry_set_perm(entry.get(), status.st_mode & 0777);
    archive_entry_set_mtime(entry.get(), status.st_mtime, 0);
    QByteArray content;
    if (S_ISDIR(status.st_mode)) {
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
    } else if (S_ISLNK(status.st_mode)) {
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), fs::read_symlink(path).c_str());
    } else if (S_ISREG(status.st_mode)) {
        QFile file(QString::fromStdString(path.string()));
        if (!file.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("cannot read ") + file.fileName();
            return false;
        }
        content = file.readAll();
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // The header goes out before the data, so the size has to be known here.
        archive_entry_set_size(entry.get(), content.size());
    } else {
        problem = QStringLiteral("not a file, folder or link: ") + QString::fromStdString(path.string());
        return false;
    }
    if (archive_write_header(handle, entry.get()) != ARCHIVE_OK
        || (!content.isEmpty() && archive_write_data(handle, content.constData(), size_t(content.size())) != content.size())) {
        problem = QString::fromUtf8(archive_error_string(handle));
        return false;
    }
    if (!S_ISDIR(status.st_mode))
        return true;
    std::error_code error;
    for (const auto& child : fs::directory_iterator(path, error)) {
        // Names grow from the root's own name: "Notes.app", then "Notes.app/Contents".
        if (!add(handle, child.path(), name + "/" + child.path().filename().string(), problem))
            return false;
    }
    return !error;
}

}

std::optional<QByteArray> Payload::ofBundle(const QString& bundle, QString& problem)
{
    // Declared before the writer, so that it is still alive if freeing an unfinished writer
    // flushes more output into it.
    QByteArray result;
    std::unique_ptr<archive, ArchiveFree> handle(archive_write_new());
    archive_write_set_format_pax_restricted(handle.get());
    // A last block of 1 byte means that the end is not padded to a full block.
    archive_write_set_bytes_in_last_block(handle.get(), 1);
    if (archive_write_open(handle.get(), &result, nullptr, collect, nullptr) != ARCHIVE_OK) {
        problem = QString::fromUtf8(archive_error_string(handle.get()));
        return std::nullopt;
    }
    // cleanPath drops a trailing slash, without which filename() would be empty: "/tmp/Notes.app/"
    // gives "Notes.app".
    const fs::path root(QDir::cleanPath(bundle).toStdString());
    if (!add(handle.get(), root, root.filename().string(), problem))
        return std::nullopt;
    if (archive_write_close(handle.get()) != ARCHIVE_OK) {
        problem = QString::fromUtf8(archive_error_string(handle.get()));
        return std::nullopt;
    }
    return result;
}

}
