#include "updater/Sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace tessera {

namespace {

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}

UpdateResult<Sha256::Digest> Sha256::ofReading(int descriptor, qint64 size)
{
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || !EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr))
        return UpdateFailure::file(ENOMEM);
    std::vector<unsigned char> buffer(1 << 16);
    qint64 offset = 0;
    while (offset < size) {
        const size_t wanted = size_t(std::min<qint64>(qint64(buffer.size()), size - offset));
        const ssize_t count = pread(descriptor, buffer.data(), wanted, offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return UpdateFailure::file(errno);
        if (count == 0)
            return UpdateFailure::file(EIO); // The file shrank under us.
        EVP_DigestUpdate(context.get(), buffer.data(), size_t(count));
        offset += count;
    }
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &length);
    return digest;
}

Sha256::Digest Sha256::of(QByteArrayView bytes)
{
    Digest digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), size_t(bytes.size()), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

UpdateResult<Sha256::Digest> Sha256::ofDescriptor(int descriptor, qint64 size)
{
    // Reading stands in where a mapping is refused (a file system without mmap, a size of zero).
    if (size <= 0)
        return ofReading(descriptor, 0);
    // Populating maps the whole (bounded) file in one go instead of one fault per few pages.
    void* mapping = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
    if (mapping == MAP_FAILED)
        return ofReading(descriptor, size);
    const Digest digest = of(QByteArrayView(static_cast<const char*>(mapping), size));
    munmap(mapping, size_t(size));
    return digest;
}

QString Sha256::text(const Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    QString result;
    result.reserve(qsizetype(digest.size() * 2));
    for (const unsigned char byte : digest) {
        result.append(QChar(kDigits[byte >> 4]));
        result.append(QChar(kDigits[byte & 0x0f]));
    }
    return result;
}

bool Sha256::isDigestText(QStringView text)
{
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
