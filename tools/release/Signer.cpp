/*
 * Loads a private key with its certificate chain and makes detached signatures with them. load
 * lets an object exist only when the chain has a first certificate and the key matches it; sign
 * and team rely on this when they take the certificate at index 0 without a check.
 */
#include "Signer.h"

#include <QFile>

namespace tessera::release {

namespace {

// Takes at most 1 << 20 = 1048576 bytes, which also keeps the later conversions of the sizes to
// int exact.
std::optional<QByteArray> readSmall(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20))
        return std::nullopt;
    return file.readAll();
}

}

std::optional<Signer> Signer::load(const QString& keyPath, const QString& chainPath, QString& problem)
{
    const auto keyText = readSmall(keyPath);
    const auto chainText = readSmall(chainPath);
    if (!keyText || !chainText) {
        problem = QStringLiteral("cannot read the key or the chain");
        return std::nullopt;
    }
    // The memory BIO reads the text in place, so keyText has to outlive it.
    const openssl::Bio keyBio(BIO_new_mem_buf(keyText->constData(), int(keyText->size())));
    openssl::Key key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    openssl::Certificates chain = openssl::certificatesFromPem(chainText->constData(), int(chainText->size()));
    if (!key || !chain || sk_X509_num(chain.get()) == 0) {
        problem = QStringLiteral("the key or the chain does not parse");
        return std::nullopt;
    }
    if (X509_check_private_key(sk_X509_value(chain.get(), 0), key.get()) != 1) {
        problem = QStringLiteral("the key does not belong to the chain's first certificate");
        return std::nullopt;
    }
    return Signer(std::move(key), std::move(chain));
}

std::optional<QByteArray> Signer::sign(QByteArrayView content) const
{
    const openssl::Bio input(BIO_new_mem_buf(content.data(), int(content.size())));
    openssl::Certificates extra(sk_X509_new_null());
    // Starts at 1 because CMS_sign adds the signer's certificate itself. The extra reference gives
    // the second stack its own hold on a certificate that m_chain also keeps.
    for (int index = 1; index < sk_X509_num(m_chain.get()); ++index) {
        X509* certificate = sk_X509_value(m_chain.get(), index);
        X509_up_ref(certificate);
        sk_X509_push(extra.get(), certificate);
    }
    // CMS_BINARY signs the bytes as they are, without converting line ends; CMS_DETACHED leaves
    // the content out of the result.
    const openssl::Cms cms(CMS_sign(sk_X509_value(m_chain.get(), 0), m_key.get(), extra.get(), input.get(),
                                    CMS_BINARY | CMS_DETACHED | CMS_NOSMIMECAP));
    if (!cms)
        return std::nullopt;
    const openssl::Bio output(BIO_new(BIO_s_mem()));
    if (i2d_CMS_bio(output.get(), cms.get()) != 1)
        return std::nullopt;
    char* data = nullptr;
    // The pointer leads into the BIO's own memory, so the bytes are copied before `output` goes
    // away.
    const long size = BIO_get_mem_data(output.get(), &data);
    return QByteArray(data, qsizetype(size));
}

QString Signer::team() const
{
    X509_NAME* name = X509_get_subject_name(sk_X509_value(m_chain.get(), 0));
    // Searching from -1 finds the first such entry; a subject without one gives an empty team.
    const int index = X509_NAME_get_index_by_NID(name, NID_organizationalUnitName, -1);
    if (index < 0)
        return {};
    // OpenSSL allocates the UTF-8 text, which is freed once the string has been copied.
    unsigned char* text = nullptr;
    const int length = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    if (length < 0)
        return {};
    const QString result = QString::fromUtf8(reinterpret_cast<const char*>(text), length);
    OPENSSL_free(text);
    return result;
}

}
