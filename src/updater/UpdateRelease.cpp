/*
 * Builds release records from the feed document, forms disk-image addresses and checks a
 * downloaded image against its record. A manifest is accepted only when its version, size and
 * digest text all pass, so a record from the feed carries both optional fields, and `checkBytes`
 * then holds the file to them.
 */
#include "updater/UpdateRelease.h"

#include "platform/RegularFile.h"
#include "updater/ConfinedPath.h"
#include "updater/Sha256.h"
#include "updater/UpdateManifestCodec.h"

#include <cerrno>
#include <sys/stat.h>

namespace tessera {

namespace {

bool acceptableImageSize(qint64 size, const std::optional<qint64>& expected)
{
    if (size < 1 || size > UpdateRelease::kLargestImage)
        return false;
    // Without an announced size the range alone decides; with 5000 announced, 4999 bytes fail.
    return !expected || *expected == size;
}

}

QUrl UpdateRelease::base()
{
    static const QUrl folder(QStringLiteral(TESSERA_RELEASE_BASE));
    return folder;
}

UpdateResult<UpdateRelease> UpdateRelease::fromManifest(QByteArrayView document)
{
    // Tested before decoding, so an oversized document is never parsed.
    if (document.size() > kLargestFeed)
        return UpdateError::invalidFeed;
    const auto manifest = UpdateManifestCodec::decode(document);
    if (!manifest)
        return UpdateError::invalidFeed;
    const auto version = UpdateVersion::parse(manifest->version);
    if (!version)
        return UpdateError::invalidFeed;
    if (manifest->size < 1 || manifest->size > kLargestImage)
        return UpdateError::invalidFeed;
    if (!Sha256::isDigestText(manifest->sha256))
        return UpdateError::invalidFeed;
    return UpdateRelease{*version, manifest->sha256, manifest->size};
}

QUrl UpdateRelease::url(const QUrl& folder) const
{
    // Resolving replaces what follows the folder's last slash: version 1.2.3 gives
    // "Tessera-v1.2.3-macos-universal.dmg" inside it.
    return folder.resolved(QUrl(QStringLiteral("Tessera-v") + version.description() + QStringLiteral("-macos-universal.dmg")));
}

UpdateResult<void> UpdateRelease::checkBytes(const QString& path) const
{
    // Opened once, never through a link and without blocking on a FIFO; that same descriptor is
    // checked and read.
    const auto opened = RegularFile::open(path, RegularFile::Links::refuse);
    if (const auto* error = std::get_if<RegularFile::Error>(&opened))
        return ConfinedPath::failureOf(*error);
    const FileDescriptor& file = std::get<FileDescriptor>(opened);
    struct stat status {};
    if (fstat(file.get(), &status) != 0)
        return UpdateFailure::file(errno);
    if (!acceptableImageSize(status.st_size, size))
        return UpdateError::invalidPackage;
    // A release found by probing has no digest; for it the check ends with the file kind and the
    // size range.
    if (!sha256)
        return {};
    const auto digest = Sha256::ofFile(file.get(), status.st_size);
    if (!digest)
        return digest.error();
    if (Sha256::text(digest.value()) != *sha256)
        return UpdateError::invalidPackage;
    return {};
}

}
