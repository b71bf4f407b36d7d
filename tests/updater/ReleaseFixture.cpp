/*
 * Produces the signed bundles, disk images and raw payloads that the updater tests work on. The
 * constructor makes throwaway anchors and signers and an assessment tool beside its own anchors;
 * bundles are then written as plain files and passed to the release tool, which signs them and
 * packs them into images. TarWriter goes round that packing: it builds a tar in memory through
 * libarchive, and signPayload turns it into an image with any content a test needs. A bundle has
 * to be complete before it is signed, and a payload before finish() hands it over.
 */
#include "ReleaseFixture.h"

#include "SigningFixture.h"

#include "updater/FileTree.h"
#include "updater/Sha256.h"
#include "updater/UpdateVersion.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tessera::test {

namespace {

namespace fs = std::filesystem;

// Checks in every build type, unlike assert, so the calls inside its condition are always made
// too.
void require(bool condition)
{
    if (!condition)
        std::abort(); // A fixture that cannot be made would only give misleading results.
}

// The write callback of libarchive: `buffer` is the client pointer given to archive_write_open,
// here the writer's m_bytes. Returning the full size reports the block as taken.
la_ssize_t collect(archive*, void* buffer, const void* data, size_t size)
{
    static_cast<QByteArray*>(buffer)->append(static_cast<const char*>(data), qsizetype(size));
    return la_ssize_t(size);
}

// The values go in without XML escaping, so they have to be free of characters such as & and <.
QByteArray information(const ReleaseFixture::Bundle& values)
{
    auto entry = [](const char* key, const QString& value) {
        return QByteArray("\t<key>") + key + "</key>\n\t<string>" + value.toUtf8() + "</string>\n";
    };
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n")
           + entry("CFBundleExecutable", values.executable) + entry("CFBundleIdentifier", values.identifier)
           + entry("CFBundleShortVersionString", values.version) + entry("TesseraUpdateTeam", values.team) + "</dict>\n</plist>\n";
}

}

// The same team is used for the release signer, a default Bundle and context(), so the three agree
// unless a test changes one of them.
const QString ReleaseFixture::kTeam = QStringLiteral("B7RV4LT3SS");
const QString ReleaseFixture::kOtherTeam = QStringLiteral("Q4ZK2W9XPE");

TarWriter::TarWriter()
    : m_archive(archive_write_new(), [](archive* handle) { archive_write_free(handle); })
{
    archive_write_set_format_pax(m_archive.get());
    // A last block of 1 byte means no filling up to a full block, so the payload ends where the
    // archive does.
    archive_write_set_bytes_in_last_block(m_archive.get(), 1);
    // libarchive keeps the address of m_bytes for later writes, so the writer must stay where it
    // was made; deleting the copy operations ensures that.
    require(archive_write_open(m_archive.get(), &m_bytes, nullptr, collect, nullptr) == ARCHIVE_OK);
}

TarWriter::~TarWriter() = default;

// Starts an entry for every kind of content. `more` runs after the common fields and can add to or
// override them; data, if there is any, must follow before the next header and match `size`.
void TarWriter::header(const QString& path, unsigned type, int mode, qint64 size, const std::function<void(archive_entry*)>& more)
{
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), path.toUtf8().constData());
    archive_entry_set_filetype(entry.get(), type);
    archive_entry_set_perm(entry.get(), mode_t(mode));
    archive_entry_set_size(entry.get(), size);
    // A fixed time keeps the payload independent of when the test runs and of the times of the
    // source files.
    archive_entry_set_mtime(entry.get(), 1700000000, 0);
    // The user stays at -1 until owner() is called, and until then the entry's owner is left
    // unset.
    if (m_user >= 0) {
        archive_entry_set_uid(entry.get(), m_user);
        archive_entry_set_gid(entry.get(), m_group);
    }
    if (more)
        more(entry.get());
    require(archive_write_header(m_archive.get(), entry.get()) == ARCHIVE_OK);
}

// Walks the folder depth first and writes a folder's entry ahead of its children, so an extractor
// meets each parent first.
TarWriter& TarWriter::tree(const QString& root, const QString& name)
{
    struct stat status {};
    // lstat describes a link itself; stat would follow it and pack the target in its place.
    require(lstat(QFile::encodeName(root).constData(), &status) == 0);
    // Drops the file type and keeps the permission, set-id and sticky bits: 040555 for a read-only
    // folder becomes 0555.
    const int mode = int(status.st_mode & 07777);
    if (S_ISDIR(status.st_mode)) {
        folder(name, mode);
        // Hidden brings in names with a leading dot, and System brings in links whose target is
        // missing; both would otherwise be left out.
        QStringList children = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& child : children)
            tree(root + u'/' + child, name + u'/' + child);
    } else if (S_ISLNK(status.st_mode)) {
        // Takes the target as it is written in the link. A relative "en.lproj" stays relative,
        // where Qt's own link lookup would give an absolute path of this machine.
        link(name, QString::fromStdString(fs::read_symlink(root.toStdString()).string()));
    } else {
        QFile source(root);
        require(source.open(QIODevice::ReadOnly));
        file(name, source.readAll(), mode);
    }
    return *this;
}

TarWriter& TarWriter::folder(const QString& path, int mode)
{
    header(path, AE_IFDIR, mode, 0);
    return *this;
}

TarWriter& TarWriter::file(const QString& path, const QByteArray& content, int mode)
{
    header(path, AE_IFREG, mode, content.size());
    if (!content.isEmpty())
        require(archive_write_data(m_archive.get(), content.constData(), size_t(content.size())) == content.size());
    return *this;
}

TarWriter& TarWriter::link(const QString& path, const QString& target)
{
    header(path, AE_IFLNK, 0777, 0, [&](archive_entry* entry) { archive_entry_set_symlink(entry, target.toUtf8().constData()); });
    return *this;
}

TarWriter& TarWriter::hardLink(const QString& path, const QString& target)
{
    // A hard link has a regular file's type but no data of its own, only the name of another
    // entry. Nothing here checks that such an entry was written.
    header(path, AE_IFREG, 0644, 0, [&](archive_entry* entry) { archive_entry_set_hardlink(entry, target.toUtf8().constData()); });
    return *this;
}

TarWriter& TarWriter::fifo(const QString& path)
{
    header(path, AE_IFIFO, 0644, 0);
    return *this;
}

TarWriter& TarWriter::device(const QString& path)
{
    // Only an archive entry is made and no device node, so the test needs no special rights.
    header(path, AE_IFCHR, 0644, 0, [](archive_entry* entry) { archive_entry_set_rdev(entry, makedev(1, 3)); });
    return *this;
}

TarWriter& TarWriter::sparse(const QString& path, qint64 size)
{
    header(path, AE_IFREG, 0644, size, [](archive_entry* entry) { archive_entry_sparse_add_entry(entry, 0, 1); });
    // The writer takes the whole length and keeps only the data; holes cost no bytes.
    static const QByteArray zeros(1 << 20, '\0');
    QByteArray first = zeros;
    first[0] = 'x';
    // For a size of 1048586 the first pass writes 1048576 bytes beginning with 'x', and the second
    // the remaining 10 zeros.
    for (qint64 done = 0; done < size;) {
        const qint64 part = std::min<qint64>(zeros.size(), size - done);
        require(archive_write_data(m_archive.get(), (done == 0 ? first : zeros).constData(), size_t(part)) == part);
        done += part;
    }
    return *this;
}

// Holds for the entries added after this call, until it is called again, so it comes before them
// in a chain.
TarWriter& TarWriter::owner(int user, int group)
{
    m_user = user;
    m_group = group;
    return *this;
}

// Closing writes the end of the archive and flushes what libarchive still holds, so the bytes are
// complete only now and no entry can follow.
QByteArray TarWriter::finish()
{
    require(archive_write_close(m_archive.get()) == ARCHIVE_OK);
    return m_bytes;
}

ReleaseFixture::ReleaseFixture()
{
    require(m_folder.isValid());
    const auto root = SigningFixture::anchor(QStringLiteral("Tessera Release Root"));
    m_anchors = SigningFixture::pem(root);
    SigningFixture::writeSigner(path(QStringLiteral("signer")), SigningFixture::releaseChain(root, kTeam, {}));
    SigningFixture::writeSigner(path(QStringLiteral("signer-other-team")), SigningFixture::releaseChain(root, kOtherTeam, {}));
    // The name and the team equal those of the release signer, so a check that compares only these
    // cannot tell the two apart; the anchor has to decide.
    const auto foreign = SigningFixture::anchor(QStringLiteral("Tessera Release Root"));
    SigningFixture::writeSigner(path(QStringLiteral("signer-foreign")), SigningFixture::releaseChain(foreign, kTeam, {}));
    // The assessment tool trusts the anchors of the bundle it lives in.
    const QString tool = path(QStringLiteral("Tool.app/Contents/MacOS/tessera-spctl"));
    // QFile::copy does not create folders, so the tool's folder has to exist first.
    require(QDir().mkpath(QFileInfo(tool).path()));
    require(QFile::copy(QStringLiteral(TESSERA_SPCTL_TOOL), tool));
    write(path(QStringLiteral("Tool.app/Contents/Resources/release-anchors.pem")), m_anchors);
    require(QDir().mkpath(path(QStringLiteral("tmp"))));
}

// This body runs before the destructor of m_folder, which then finds little or nothing left to
// remove.
ReleaseFixture::~ReleaseFixture()
{
    // Read-only trees that QTemporaryDir cannot remove; what still stays, it tries again.
    static_cast<void>(FileTree::remove(m_folder.path()));
}

QString ReleaseFixture::path(const QString& relative) const
{
    return m_folder.filePath(relative);
}

PackageContext ReleaseFixture::context() const
{
    PackageContext context;
    context.information = {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.brenvale.tessera")},
                           {QStringLiteral("TesseraUpdateTeam"), kTeam}};
    context.anchors = m_anchors;
    // The copy made by the constructor, not the built tool itself, because the anchors it should
    // trust lie in the copy's bundle.
    context.assessmentTool = path(QStringLiteral("Tool.app/Contents/MacOS/tessera-spctl"));
    context.imageTool = QStringLiteral(TESSERA_HDIUTIL_TOOL);
    context.temporary = path(QStringLiteral("tmp"));
    context.cache = path(QStringLiteral("cache"));
    return context;
}

QStringList ReleaseFixture::identity(Signer signer) const
{
    // The folder names must match those the constructor passes to writeSigner; otherTeam is what
    // remains after the two comparisons.
    const QString folder = signer == Signer::release         ? QStringLiteral("signer")
                           : signer == Signer::foreignAnchor ? QStringLiteral("signer-foreign")
                                                             : QStringLiteral("signer-other-team");
    return {QStringLiteral("--key"), path(folder + QStringLiteral("/key.pem")), QStringLiteral("--chain"),
            path(folder + QStringLiteral("/chain.pem"))};
}

bool ReleaseFixture::makeBundle(const QString& bundle, const Bundle& values, Signer signer) const
{
    write(bundle + QStringLiteral("/Contents/Info.plist"), information(values));
    write(bundle + QStringLiteral("/Contents/MacOS/Tessera"), values.program, 0755);
    write(bundle + QStringLiteral("/Contents/Resources/en.lproj/Localizable.strings"), "\"done\" = \"Done\";\n");
    write(bundle + QStringLiteral("/Contents/Resources/Locked/notes.txt"), "kept read-only\n");
    // Locked only after its file is written, since a folder without write permission takes no new
    // files from an ordinary user.
    chmod(QFile::encodeName(bundle + QStringLiteral("/Contents/Resources/Locked")).constData(), 0555);
    std::error_code error;
    // A relative target keeps the link inside the bundle wherever the bundle is copied or moved.
    fs::create_directory_symlink("en.lproj", (bundle + QStringLiteral("/Contents/Resources/English.lproj")).toStdString(), error);
    // Runs before signing, so the added content is part of what gets signed. A test that wants a
    // broken signature has to change the bundle after makeBundle returns.
    if (values.extra)
        values.extra(bundle);
    return sign(bundle, signer);
}

// The identifier given to the tool is fixed. A Bundle with another identifier therefore gets an
// information list that disagrees with the one it is signed under.
bool ReleaseFixture::sign(const QString& bundle, Signer signer) const
{
    return run(QStringLiteral(TESSERA_RELEASE_TOOL), QStringList{QStringLiteral("sign-bundle")} + identity(signer)
                                                       + QStringList{QStringLiteral("--identifier"), QStringLiteral("com.brenvale.tessera"), bundle})
           == 0;
}

bool ReleaseFixture::makeImage(const QString& bundle, const QString& image, Signer signer) const
{
    QDir().mkpath(QFileInfo(image).path());
    return run(QStringLiteral(TESSERA_RELEASE_TOOL), QStringList{QStringLiteral("image")} + identity(signer) + QStringList{bundle, image}) == 0;
}

// The tool reads the payload from a file, so it is put beside the image for the call and removed
// whether or not signing succeeds.
bool ReleaseFixture::signPayload(const QByteArray& payload, const QString& image) const
{
    const QString file = image + QStringLiteral(".tar");
    write(file, payload);
    const bool signed_ = run(QStringLiteral(TESSERA_RELEASE_TOOL), QStringList{QStringLiteral("sign-payload")} + identity(Signer::release) + QStringList{file, image}) == 0;
    QFile::remove(file);
    return signed_;
}

// The version comes from the caller and is not read from the image, so a test can announce a
// version that the bundle inside does not have.
UpdateRelease ReleaseFixture::releaseOf(const QString& image, const UpdateVersion& version)
{
    QFile file(image);
    require(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    return UpdateRelease{version, Sha256::text(Sha256::of(bytes)), bytes.size()};
}

// The walk has no defined order; sorted relative paths let the listings of two folders be compared
// directly.
QStringList ReleaseFixture::listing(const QString& folder)
{
    QStringList result;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext())
        result.append(QDir(folder).relativeFilePath(walk.next()));
    result.sort();
    return result;
}

void ReleaseFixture::writeRandomFiles(const QString& bundle, qint64 total, int folders, int files)
{
    // A fixed seed gives the same content on every run.
    QRandomGenerator generator(7);
    // Whole division sets the file size, so the sum can fall short of `total`: 1000000 bytes in 3
    // folders of 7 files make 47619 each, 999999 together. Both counts must be above zero.
    QByteArray content(int(total / (folders * files)), Qt::Uninitialized);
    for (int folder = 0; folder < folders; ++folder) {
        for (int file = 0; file < files; ++file) {
            generator.fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
            write(bundle + QStringLiteral("/Contents/Resources/Part%1/file%2.bin").arg(folder).arg(file), content);
        }
    }
}

int ReleaseFixture::run(const QString& program, const QStringList& arguments, int timeout)
{
    QProcess process;
    // The release tool's complaints are shown; the verdicts of the stand-in tools are not.
    if (program == QStringLiteral(TESSERA_RELEASE_TOOL))
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // A program that does not start, runs past the timeout or crashes gives -1, which no normal
    // exit code equals. One still running is killed when `process` is destroyed.
    if (!process.waitForFinished(timeout) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void ReleaseFixture::write(const QString& path, const QByteArray& content, int mode)
{
    require(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(content) == content.size());
    // Closing flushes the buffered content and releases the file; Linux refuses to execute a
    // program that is still open for writing.
    file.close();
    // Set explicitly because the mode of a new file depends on the umask, and an existing file
    // would keep its old one.
    require(chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
}

}
