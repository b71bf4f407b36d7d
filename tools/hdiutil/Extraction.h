#pragma once

#include <QByteArrayView>
#include <QString>

namespace tessera::hdiutil {

// Extracts the tar payload of a disk image into an empty folder, standing in for mounting it.
// Only regular files, folders and relative links that stay inside the folder come out; owners are
// never restored and the sticky bit is dropped. Any other entry refuses the image, and so does an
// absolute path, a ".." or "." component, a path through a link or below a missing folder, a
// repeated name, a hard link, a set-user or set-group file, a name or link target longer than the
// system allows, or a payload of more than 1 GiB or 100,000 entries. A refused image leaves the
// folder empty.
class Extraction {
public:
    static constexpr qint64 kLargestTotal = qint64(1) << 30;
    static constexpr qsizetype kMostEntries = 100000;
    // Deeper paths are refused, so that every tree that comes out can be removed again.
    static constexpr int kDeepest = 65;

    // Returns an empty text on success, else what was wrong.
    [[nodiscard]] static QString attach(const QString& image, const QString& mountPoint);
    // The checks that attach makes of every header before it writes anything, over a payload in
    // memory: empty when attach would go on to extract it, else what was wrong.
    [[nodiscard]] static QString check(QByteArrayView payload);
    // Makes every folder below the mount point writable and removes the tree below it, never
    // following a link. The mount point itself stays.
    [[nodiscard]] static QString detach(const QString& mountPoint);
};

}
