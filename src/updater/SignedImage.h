#pragma once

#include <QByteArray>

#include <optional>

namespace tessera {

// The layout of a disk image here: a tar payload, a detached CMS signature (DER) over the payload
// that carries the certificate chain, and a footer of 24 bytes: the magic "TSRIMG01", then the
// payload's and the signature's sizes as unsigned 64-bit big-endian numbers.
struct SignedImage {
    qint64 payloadSize = 0;
    qint64 signatureSize = 0;

    static constexpr qint64 kFooterSize = 24;
    static constexpr qint64 kLargestSignature = 1 << 20;

    // The footer for these sizes.
    QByteArray footer() const;
    // Reads the footer of an open image of `fileSize` bytes; none unless the three parts fill
    // the file exactly, the payload is not empty and the signature is within its bound.
    [[nodiscard]] static std::optional<SignedImage> read(int descriptor, qint64 fileSize);

    bool operator==(const SignedImage&) const = default;
};

}
