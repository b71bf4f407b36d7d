/*
 * Computes SHA-256 digests through OpenSSL and turns them into text. A file goes piece by piece
 * from its descriptor into one digest context, which is finished only after the read succeeded and
 * the byte count matched `size`; bytes in memory are hashed in one call. `text` writes the
 * lowercase form that `isDigestText` accepts.
 */
#include "updater/Sha256.h"

#include "platform/RegularFile.h"
#include "updater/ConfinedPath.h"

#include <openssl/evp.h>

#include <cerrno>
#include <memory>

namespace tessera {

namespace {

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}

UpdateResult<Sha256::Digest> Sha256::ofFile(int descriptor, qint64 size)
{
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || !EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr))
        return UpdateFailure::file(ENOMEM);
    qint64 hashed = 0;
    bool digesting = true;
    const auto failure = RegularFile::readPieces(descriptor, size, [&](QByteArrayView piece) {
        hashed += piece.size();
        digesting = EVP_DigestUpdate(context.get(), piece.data(), size_t(piece.size())) == 1;
        return digesting;
    });
    if (failure)
        return ConfinedPath::failureOf(*failure);
    // The flag tells a failed digest step from a failed read, which has returned above with its
    // own error.
    if (!digesting)
        return UpdateFailure::file(ENOMEM);
    if (hashed != size)
        return UpdateError::invalidPackage; // Cut short while it was read.
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1)
        return UpdateFailure::file(ENOMEM);
    return digest;
}

Sha256::Digest Sha256::of(QByteArrayView bytes)
{
    Digest digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), size_t(bytes.size()), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

QString Sha256::text(const Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    QString result;
    result.reserve(qsizetype(digest.size() * 2));
    for (const unsigned char byte : digest) {
        // High half first: the byte 0xa7 gives 'a' for 10, then '7'.
        result.append(QChar(kDigits[byte >> 4]));
        result.append(QChar(kDigits[byte & 0x0f]));
    }
    return result;
}

bool Sha256::isDigestText(QStringView text)
{
    // Two digits for each of the 32 bytes. Uppercase digits are refused, so one digest has one
    // accepted text.
    if (text.size() != 64)
        return false;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (!((unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f')))
            return false;
    }
    return true;
}

}
