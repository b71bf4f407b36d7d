#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace tessera {

// The folder of cached icon files: one PNG file per cache key, named by the key's digest.
// Every function works on the disk alone and may run on any thread.
class IconCacheFolder {
public:
    // Creates the folder (mode 0700) and, once it holds more than kPruneAbove entries of any
    // kind, deletes all but the kKeep most recently modified icon files. Failures are ignored.
    static void prepare(const QString& folder);

    // The icon in the file: a complete PNG image of exactly `pixels` × `pixels` (StoredPng).
    // Nothing for a missing, linked, truncated, damaged, foreign, oversized or wrongly sized file.
    [[nodiscard]] static std::optional<QImage> read(const QString& path, int pixels);

    // Encodes the image as StoredPng does and puts it in place of the file in one step; false on
    // failure.
    [[nodiscard]] static bool write(const QString& path, const QImage& image);

    // Whether a file name is that of an icon file: 64 digest digits and ".png".
    static bool isIconFileName(const QString& name);

    static constexpr int kPruneAbove = 400;
    static constexpr int kKeep = 320;
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
};

}
