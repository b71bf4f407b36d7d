#pragma once

#include "updater/UpdateFailure.h"

#include <QByteArrayView>
#include <QString>

#include <array>

namespace tessera {

// SHA-256 of bytes in memory or of an open file, and the digest's text form.
class Sha256 {
public:
    using Digest = std::array<unsigned char, 32>;

    static Digest of(QByteArrayView bytes);
    // Hashes the first `size` bytes of an open file through a read-only mapping, or by reading
    // when the file cannot be mapped. Fails with the file error.
    static UpdateResult<Digest> ofDescriptor(int descriptor, qint64 size);
    // Hashes the first `size` bytes of an open file by reading it; a shorter file is an error.
    static UpdateResult<Digest> ofReading(int descriptor, qint64 size);

    // Each byte as two lowercase hexadecimal digits, in digest order, without separators.
    static QString text(const Digest& digest);
    // Whether a text is exactly 64 lowercase hexadecimal digits.
    static bool isDigestText(QStringView text);
};

}
