#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tessera {

// The PNG form of cached icons: 8-bit RGBA rows without filters in stored (uncompressed) deflate
// blocks. Larger than a compressed file (about 260 KB for 256 × 256 instead of about 30), but a
// warm start decodes dozens at once, and stored rows need no inflating and no unfiltering, so
// they read four to five times faster than libpng decodes a compressed file.
namespace StoredPng {

// The image as such a PNG stream; empty when it cannot be converted.
[[nodiscard]] QByteArray encode(const QImage& image);

// The image of a complete PNG stream of exactly `pixels` × `pixels`, premultiplied; nothing for a
// truncated, damaged or wrongly sized stream. Streams as encode() makes them are read directly,
// any other PNG through libpng.
[[nodiscard]] std::optional<QImage> decode(const QByteArray& bytes, int pixels);

}

}
