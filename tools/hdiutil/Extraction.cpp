/*
 * Unpacks the tar payload of a disk image into an empty folder, and empties such a folder again.
 * Attaching opens the image, learns the payload's size from SignedImage and sends the payload
 * through an Extractor twice, first to check and then to write, each time with a new libarchive
 * handle and new state. The check alone can also run over bytes in memory. Problems travel back as
 * text, and an empty string means success.
 */
#include "hdiutil/Extraction.h"

#include "platform/ConfinedFolder.h"
#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"
#include "updater/BundleScan.h"
#include "updater/FileTree.h"
#include "updater/SignedImage.h"
#include "updater/UpdateRelease.h"

#include <QByteArrayList>
#include <QFile>
#include <QHash>
#include <QMap>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessera::hdiutil {

namespace {

// With O_NOFOLLOW the open fails when the last component is a link, but links earlier in a path
// would still be followed. That is why walk() opens one component at a time.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t kChunk = 1 << 20;

using Descriptor = FileDescriptor;

struct ReadFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
};

// The text lives in the handle, so this must run before the handle is freed.
QString unreadable(archive* handle)
{
    return QStringLiteral("unreadable payload: ") + QString::fromUtf8(archive_error_string(handle));
}

// The payload part of the image file, read in chunks.
struct Payload {
    // Borrowed: the caller keeps the descriptor open and closes it.
    int file = -1;
    // Bytes consumed so far, by reading or by skipping. The payload begins at byte 0 of the image,
    // so this is also the place in the file.
    qint64 offset = 0;
    qint64 size = 0;
    std::vector<char> buffer = std::vector<char>(kChunk);
};

// libarchive's read callback: a positive count is data, 0 is the end and -1 an error. The block
// points into the payload's own buffer and holds until the next call overwrites it.
la_ssize_t readBlock(archive* handle, void* data, const void** block)
{
    auto* payload = static_cast<Payload*>(data);
    // A reader per block, since a skip may move the place between blocks.
    RegularFile::Reader reader(payload->file, payload->size - payload->offset, RegularFile::Beyond::unread, payload->offset);
    const auto count = reader.next(payload->buffer.data(), qsizetype(payload->buffer.size()));
    if (const auto* error = std::get_if<RegularFile::Error>(&count)) {
        // Stored in the handle so that unreadable() finds a reason to report.
        archive_set_error(handle, error->code, "cannot read the image");
        return -1;
    }
    payload->offset += std::get<qsizetype>(count);
    *block = payload->buffer.data();
    return std::get<qsizetype>(count);
}

// The components of an entry's path: relative, no empty, "." or ".." component. A folder's name
// may end in one slash.
std::optional<QByteArrayList> components(const char* pathname, bool folder)
{
    if (!pathname)
        return std::nullopt;
    QByteArray path(pathname);
    // Only one slash goes: "a/b/" gives "a" and "b", while "a//" becomes "a/" and keeps an empty
    // last component.
    if (folder && path.endsWith('/'))
        path.chop(1);
    // Dots and slashes are the same bytes in any encoding, so the text form judges the bytes.
    if (!ConfinedFolder::isConfinedPath(QString::fromUtf8(path)))
        return std::nullopt;
    return path.split('/');
}

// Reads every entry of the payload. The first pass only checks the headers, so that most refused
// images write nothing; the second repeats every check while it writes, since the image is read
// anew.
class Extractor {
public:
    enum class Pass { check, write };

    // The root is borrowed, and only the write pass uses it. An Extractor serves one pass, since
    // its counts and maps grow with each entry.
    Extractor(int root, Pass pass) : m_root(root), m_pass(pass) {}

    QString run(archive* handle)
    {
        archive_entry* entry = nullptr;
        for (;;) {
            const int status = archive_read_next_header(handle, &entry);
            if (status == ARCHIVE_EOF)
                break;
            // A mere warning from libarchive refuses the image too.
            if (status != ARCHIVE_OK)
                return unreadable(handle);
            if (++m_entries > Extraction::kMostEntries)
                return QStringLiteral("more than 100000 entries");
            if (const QString problem = take(handle, entry); !problem.isEmpty())
                return problem;
        }
        // Links are judged after the last header, since one link may lead through another that
        // comes later in the archive. In the write pass they exist on disk by then, but
        // openParent() never goes through one.
        for (auto link = m_links.cbegin(); link != m_links.cend(); ++link) {
            if (!BundleScan::staysInside(m_links, link.key()))
                return QStringLiteral("a link leads outside: ") + link.key();
        }
        return m_pass == Pass::write ? finishFolders() : QString();
    }

private:
    struct Folder {
        QByteArrayList path;
        mode_t mode;
    };

    // Judges one entry and, in the write pass, hands it on to write(). The first problem ends the
    // whole run, so state recorded before a later refusal does no harm.
    QString take(archive* handle, archive_entry* entry)
    {
        const char* pathname = archive_entry_pathname(entry);
        const QString shown = QString::fromUtf8(pathname ? pathname : "");
        if (archive_entry_hardlink(entry))
            return QStringLiteral("a hard link: ") + shown;
        const mode_t type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            return QStringLiteral("neither a file, a folder nor a link: ") + shown;
        const mode_t mode = archive_entry_perm(entry);
        if (mode & (S_ISUID | S_ISGID))
            return QStringLiteral("a set-user or set-group entry: ") + shown;
        const auto parts = components(pathname, type == AE_IFDIR);
        if (!parts)
            return QStringLiteral("an absolute path or a bad component: ") + shown;
        if (parts->size() > Extraction::kDeepest)
            return QStringLiteral("too deep: ") + shown;
        // What no file system here can hold is refused before anything is written, and so the
        // links' check never walks a target longer than a link can have.
        if (std::any_of(parts->cbegin(), parts->cend(), [](const QByteArray& part) { return part.size() > NAME_MAX; }))
            return QStringLiteral("a name longer than 255 bytes: ") + shown;
        const QByteArray path = parts->join('/');
        // Compared without the closing slash, so a folder "a/" and a file "a" are the same name.
        if (m_types.contains(path))
            return QStringLiteral("a repeated name: ") + shown;
        // The parent must have come earlier as a folder: "a/b/c" needs "a/b" listed before it. An
        // unknown path yields 0, which is not AE_IFDIR. As "a/b" passed the same test, the whole
        // chain above an entry consists of folders.
        if (parts->size() > 1 && m_types.value(parts->mid(0, parts->size() - 1).join('/')) != AE_IFDIR)
            return QStringLiteral("a path through a link or below no folder: ") + shown;
        m_types.insert(path, type);
        qint64 size = 0;
        if (type == AE_IFREG) {
            size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
            // Compares with what is left instead of adding first, so a huge declared size cannot
            // overflow the sum. With 10 bytes left, a size of 10 passes and 11 is refused.
            if (size < 0 || size > Extraction::kLargestTotal - m_total)
                return QStringLiteral("more than 1 GiB: ") + shown;
            m_total += size;
        }
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target || !*target || *target == '/')
                return QStringLiteral("an empty or absolute link: ") + shown;
            // PATH_MAX counts the closing null byte, so 4095 bytes pass and 4096 do not.
            if (std::strlen(target) >= PATH_MAX)
                return QStringLiteral("a link target longer than 4095 bytes: ") + shown;
            m_links.insert(QString::fromUtf8(path), CodeEntry{CodeEntry::Type::link, false, {}, QString::fromUtf8(target)});
        }
        // The entry's data stays unread here; libarchive passes over it when the next header is
        // asked for.
        if (m_pass == Pass::check)
            return {};
        // The mask also drops the sticky bit, which the test above lets through.
        return write(handle, entry, *parts, type, mode_t(mode & 0777), size, shown);
    }

    // Creates the entry relative to its parent's open descriptor, so the folders above it are not
    // looked up again by path. A failure may leave a partial file, which attach() clears away.
    QString write(archive* handle, archive_entry* entry, const QByteArrayList& parts, mode_t type, mode_t mode, qint64 size, const QString& shown)
    {
        const Descriptor parent = openParent(parts);
        if (!parent.valid())
            return QStringLiteral("a path through a link or a missing folder: ") + shown;
        const QByteArray& name = parts.last();
        if (type == AE_IFDIR) {
            // Open to the owner alone until finishFolders() sets the archive's mode.
            if (mkdirat(parent.get(), name.constData(), S_IRWXU) != 0)
                return failed(QStringLiteral("cannot create "), shown);
            m_folders.push_back(Folder{parts, mode});
            return {};
        }
        if (type == AE_IFLNK) {
            // The target is stored as text and not looked up, so it may name an entry still to
            // come.
            if (symlinkat(archive_entry_symlink(entry), parent.get(), name.constData()) != 0)
                return failed(QStringLiteral("cannot create "), shown);
            return {};
        }
        // O_EXCL fails on any existing name, a link included. The mode stays private until the
        // data is complete.
        const Descriptor out(openat(parent.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!out.valid())
            return failed(QStringLiteral("cannot create "), shown);
        for (;;) {
            const void* block = nullptr;
            size_t length = 0;
            la_int64_t offset = 0;
            const int status = archive_read_data_block(handle, &block, &length, &offset);
            if (status == ARCHIVE_EOF)
                break;
            if (status != ARCHIVE_OK)
                return QStringLiteral("unreadable entry ") + shown + QStringLiteral(": ") + QString::fromUtf8(archive_error_string(handle));
            // The length is compared first, so that the subtraction cannot go below zero. For a
            // size of 100 and a block of 40, offset 60 passes and 61 is refused.
            if (offset < 0 || qint64(length) > size || offset > size - qint64(length))
                return QStringLiteral("data beyond the entry's size: ") + shown;
            for (size_t written = 0; written < length;) {
                // pwrite may take less than it was given; the loop goes on behind the part already
                // written.
                const ssize_t count = pwrite(out.get(), static_cast<const char*>(block) + written, length - written, off_t(offset) + off_t(written));
                if (count < 0 && errno == EINTR)
                    continue;
                if (count < 0)
                    return failed(QStringLiteral("cannot write "), shown);
                written += size_t(count);
            }
        }
        // Holes stay holes; the size is the header's.
        if (ftruncate(out.get(), off_t(size)) != 0 || fchmod(out.get(), mode) != 0)
            return failed(QStringLiteral("cannot finish "), shown);
        return {};
    }

    // Reads errno, so it must be called straight after the system call that failed.
    static QString failed(const QString& what, const QString& shown)
    {
        return what + shown + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
    }

    // The folder that holds the entry, opened from the root one component at a time; none when a
    // component is a link, not a folder or missing. The last folder opened is kept, since entries
    // come folder by folder.
    Descriptor openParent(const QByteArrayList& parts)
    {
        const QByteArrayList folderPath = parts.mid(0, parts.size() - 1);
        // The validity test matters at the start: the remembered path is then empty, just like the
        // folder path of a top-level entry, and would match without a descriptor behind it.
        if (!m_lastParent.valid() || folderPath != m_lastParentPath) {
            m_lastParent = walk(folderPath);
            m_lastParentPath = folderPath;
        }
        // The caller gets its own duplicate, so closing it leaves the remembered folder open.
        return Descriptor(m_lastParent.valid() ? dup(m_lastParent.get()) : -1);
    }

    Descriptor walk(const QByteArrayList& folders) const
    {
        // A duplicate, since the loop replaces the descriptor and the root must stay open.
        Descriptor folder(dup(m_root));
        for (const QByteArray& name : folders) {
            if (!folder.valid())
                break;
            folder.reset(openat(folder.get(), name.constData(), kFolderFlags));
        }
        return folder;
    }

    // Folder modes come last, innermost first, so that read-only folders were writable while they
    // were filled.
    QString finishFolders()
    {
        // Parents precede their children in the list, as take() demands, so going backwards
        // reaches "a/b" before "a". If "a" lost its search permission first, "a/b" might no longer
        // open.
        for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder) {
            const Descriptor opened = walk(folder->path);
            if (!opened.valid() || fchmod(opened.get(), folder->mode) != 0)
                return QStringLiteral("cannot set the mode of ") + QString::fromUtf8(folder->path.join('/'));
        }
        return {};
    }

    int m_root;
    Pass m_pass;
    qsizetype m_entries = 0;
    // Sum of the file sizes declared in the headers, never above kLargestTotal.
    qint64 m_total = 0;
    QHash<QByteArray, mode_t> m_types; // every entry by path
    QMap<QString, CodeEntry> m_links;
    std::vector<Folder> m_folders;
    Descriptor m_lastParent;
    QByteArrayList m_lastParentPath;
};

bool isEmptyFolder(int folder)
{
    // closedir() closes the descriptor it was given, so the listing gets a duplicate. A folder
    // that cannot be listed counts as not empty.
    DIR* listing = fdopendir(dup(folder));
    if (!listing)
        return false;
    bool empty = true;
    while (const dirent* item = readdir(listing)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(listing);
    return empty;
}

la_int64_t skipPayload(archive*, void* data, la_int64_t request)
{
    auto* payload = static_cast<Payload*>(data);
    // Never moves past the payload's end: at offset 900 of 1000, a request for 512 skips 100 and
    // reports 100.
    const la_int64_t skipped = std::min<la_int64_t>(request, payload->size - payload->offset);
    payload->offset += skipped;
    return skipped;
}

using Reader = std::unique_ptr<archive, ReadFree>;

// A reader of tar payloads only: every other format libarchive knows stays unread.
Reader tarReader()
{
    Reader handle(archive_read_new());
    if (handle)
        archive_read_support_format_tar(handle.get());
    return handle;
}

// Each pass starts again at offset 0 with a new handle. The callbacks must be set before the open,
// which already reads through them.
QString readPayload(int image, qint64 payloadSize, int root, Extractor::Pass pass)
{
    const Reader handle = tarReader();
    if (!handle)
        return QStringLiteral("out of memory");
    Payload payload{image, 0, payloadSize};
    archive_read_set_callback_data(handle.get(), &payload);
    archive_read_set_read_callback(handle.get(), readBlock);
    archive_read_set_skip_callback(handle.get(), skipPayload);
    if (archive_read_open1(handle.get()) != ARCHIVE_OK)
        return unreadable(handle.get());
    return Extractor(root, pass).run(handle.get());
}

}

QString Extraction::attach(const QString& image, const QString& mountPoint)
{
    auto opened = RegularFile::open(image, RegularFile::Links::refuse);
    struct stat status {};
    // The alternative is tested first, because std::get throws on the wrong one.
    if (!std::holds_alternative<Descriptor>(opened) || fstat(std::get<Descriptor>(opened).get(), &status) != 0)
        return QStringLiteral("not a regular file: ") + image;
    // This one descriptor serves both passes, so replacing the file at that path in between does
    // not switch images.
    const Descriptor file = std::get<Descriptor>(std::move(opened));
    if (status.st_size > UpdateRelease::kLargestImage)
        return QStringLiteral("larger than 256 MiB: ") + image;
    const auto layout = SignedImage::read(file.get(), status.st_size);
    if (!layout)
        return QStringLiteral("not a disk image: ") + image;
    const Descriptor root(open(QFile::encodeName(mountPoint).constData(), kFolderFlags));
    if (!root.valid())
        return QStringLiteral("the mount point is not a folder: ") + mountPoint;
    // Emptiness also protects existing content: after a failed write everything below the mount
    // point is removed.
    if (!isEmptyFolder(root.get()))
        return QStringLiteral("the mount point is not empty: ") + mountPoint;
    if (const QString problem = readPayload(file.get(), layout->payloadSize, root.get(), Extractor::Pass::check); !problem.isEmpty())
        return problem;
    const QString problem = readPayload(file.get(), layout->payloadSize, root.get(), Extractor::Pass::write);
    // The write problem is the one to report; what cannot be emptied the caller removes with the mount point.
    if (!problem.isEmpty())
        static_cast<void>(FileTree::empty(mountPoint));
    return problem;
}

// The payload is read in place, so its bytes must stay valid until this returns. File contents are
// not examined, only the headers.
QString Extraction::check(QByteArrayView payload)
{
    const Reader handle = tarReader();
    if (!handle)
        return QStringLiteral("out of memory");
    if (archive_read_open_memory(handle.get(), payload.data(), size_t(payload.size())) != ARCHIVE_OK)
        return unreadable(handle.get());
    // The check pass never touches the folder.
    return Extractor(-1, Extractor::Pass::check).run(handle.get());
}

// Attaching leaves plain files rather than a real mount, so detaching means deleting them.
QString Extraction::detach(const QString& mountPoint)
{
    const auto emptied = FileTree::empty(mountPoint);
    if (!emptied)
        return QStringLiteral("cannot remove everything below ") + mountPoint;
    return {};
}

}
