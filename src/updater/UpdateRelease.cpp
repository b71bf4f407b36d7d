#include "updater/UpdateRelease.h"

#include "platform/FileDescriptor.h"
#include "updater/Sha256.h"
#include "updater/UpdateManifestCodec.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {

namespace {

using Descriptor = FileDescriptor;

bool acceptableImageSize(qint64 size, const std::optional<qint64>& expected)
{
    if (size < 1 || size > UpdateRelease::kLargestImage)
        return false;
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
    return folder.resolved(QUrl(QStringLiteral("Tessera-v") + version.description() + QStringLiteral("-macos-universal.dmg")));
}

UpdateResult<void> UpdateRelease::checkBytes(const QString& path) const
{
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    const Descriptor file(open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        const int openError = errno;
        struct stat link {};
        if (lstat(name.constData(), &link) != 0)
            return UpdateFailure::file(errno);
        if (S_ISLNK(link.st_mode) || !S_ISREG(link.st_mode))
            return UpdateError::invalidPackage;
        return UpdateFailure::file(openError);
    }
    struct stat status {};
    if (fstat(file.get(), &status) != 0)
        return UpdateFailure::file(errno);
    if (!S_ISREG(status.st_mode) || !acceptableImageSize(status.st_size, size))
        return UpdateError::invalidPackage;
    if (!sha256)
        return {};
    const auto digest = Sha256::ofDescriptor(file.get(), status.st_size);
    if (!digest)
        return digest.error();
    if (Sha256::text(digest.value()) != *sha256)
        return UpdateError::invalidPackage;
    return {};
}

}
