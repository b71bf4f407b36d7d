#pragma once

#include "updater/UpdateFailure.h"
#include "updater/UpdateVersion.h"

#include <QByteArrayView>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessera {

class UpdateTransport;

// One release found on the update server. A release read from the feed has a digest and a size;
// one found by probing for its disk image has neither.
struct UpdateRelease {
    UpdateVersion version;
    std::optional<QString> sha256;
    std::optional<qint64> size;

    // Disk images are at most 256 MiB, and the feed document at most 4 KiB.
    static constexpr qint64 kLargestImage = 268435456;
    static constexpr qsizetype kLargestFeed = 4096;

    // The release folder on the update server, a build setting ending in "tessera/".
    static QUrl base();

    // Checks the feed document; any broken rule gives `invalidFeed`.
    static UpdateResult<UpdateRelease> fromManifest(QByteArrayView document);

    using Search = QFuture<UpdateResult<std::optional<UpdateRelease>>>;
    // Finds the newest release after `installed` in the release folder `base`: the feed first,
    // then, when the feed is missing, a HEAD probe for each candidate version. The base must be
    // HTTPS (plain HTTP only to 127.0.0.1, for tests), else the search fails with `network`.
    // Runs on the calling thread's event loop; cancelling the future aborts the request under way
    // and sends no further probe.
    static Search latest(const UpdateVersion& installed, UpdateTransport& session, const QUrl& base);

    // The release's disk image in the release folder.
    QUrl url(const QUrl& folder = base()) const;

    // Checks a downloaded image: a regular file (never through a link), of a size within the
    // limit and equal to `size`, whose SHA-256 is `sha256`. The file is opened once, and that
    // same descriptor is checked and read to be hashed, so a file cut short or grown meanwhile
    // fails the check. Fails with `invalidPackage` or the file error.
    [[nodiscard]] UpdateResult<void> checkBytes(const QString& path) const;

    bool operator==(const UpdateRelease&) const = default;
};

}
