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
    // Hashes an open regular file of `size` bytes by reading it, never through a mapping: a file
    // cut short under a mapping would stop the process. A file that holds other than `size`
    // bytes by the end of the read (cut short, or grown) is `invalidPackage`; read errors pass
    // through.
    [[nodiscard]] static UpdateResult<Digest> ofFile(int descriptor, qint64 size);

    // Each byte as two lowercase hexadecimal digits, in digest order, without separators.
    static QString text(const Digest& digest);
    // Whether a text is exactly 64 lowercase hexadecimal digits.
    static bool isDigestText(QStringView text);
};

}
