/*
 * Writes and reads the footer that tells where the payload ends and how long the signature after
 * it is. The sizes are checked against the file's real size before they are handed out.
 */
#include "updater/SignedImage.h"

#include "platform/RegularFile.h"

#include <QtEndian>

namespace tessera {

namespace {

constexpr char kMagic[8] = {'T', 'S', 'R', 'I', 'M', 'G', '0', '1'};

}

QByteArray SignedImage::footer() const
{
    QByteArray result(kMagic, sizeof kMagic);
    char number[8];
    qToBigEndian(quint64(payloadSize), number);
    result.append(number, sizeof number);
    qToBigEndian(quint64(signatureSize), number);
    result.append(number, sizeof number);
    return result;
}

std::optional<SignedImage> SignedImage::read(int descriptor, qint64 fileSize)
{
    if (fileSize < kFooterSize)
        return std::nullopt;
    const auto bytes = RegularFile::readAt(descriptor, fileSize - kFooterSize, kFooterSize);
    if (!std::holds_alternative<QByteArray>(bytes))
        return std::nullopt;
    const char* footer = std::get<QByteArray>(bytes).constData();
    if (QByteArrayView(footer, sizeof kMagic) != QByteArrayView(kMagic, sizeof kMagic))
        return std::nullopt;
    const quint64 payload = qFromBigEndian<quint64>(footer + 8);
    const quint64 signature = qFromBigEndian<quint64>(footer + 16);
    if (signature < 1 || signature > quint64(kLargestSignature) || payload < 1)
        return std::nullopt;
    // The payload is bounded first, so that the sum cannot wrap around in 64 bits. In a file of
    // 1000 bytes, sizes 900 and 76 pass, as 900 + 76 + 24 = 1000.
    if (payload > quint64(fileSize) || payload + signature + kFooterSize != quint64(fileSize))
        return std::nullopt;
    return SignedImage{qint64(payload), qint64(signature)};
}

}
