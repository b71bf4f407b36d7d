/*
 * Makes EC keys and X.509 certificates in memory with OpenSSL and links them into a chain of root,
 * intermediate and leaf. anchor() signs a root with its own key, issue() signs a certificate with
 * the key of its issuer, and releaseChain() calls issue() twice. writeSigner() then stores the
 * leaf's key and the two lower certificates as PEM. Copies of an Identity share one key and one
 * certificate, which are freed with the last copy. A step guarded by require() ends the whole test
 * program when it fails.
 */
#include "SigningFixture.h"

#include "updater/CodeRequirement.h"

#include <QDir>
#include <QFile>

#include <openssl/ec.h>
#include <openssl/rand.h>

#include <cstdlib>

namespace tessera::test {

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort(); // A fixture that cannot be made would only give misleading results.
}

std::shared_ptr<EVP_PKEY> newKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    require(key);
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context names both certificates because "hash" is computed from the subject's public key
    // and "keyid" is copied from the issuer's key identifier. The subject's key must therefore be
    // set before its extensions are added.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension);
    // X509_add_ext() stores a copy, so the extension is still ours to free; -1 appends it.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

void addMarker(X509* certificate, const QString& oid)
{
    // The 1 accepts only dotted numbers and no OpenSSL names, so a malformed OID stops at the
    // check below.
    const openssl::Object object(OBJ_txt2obj(oid.toLatin1().constData(), 1));
    require(bool(object));
    static const unsigned char kNull[] = {0x05, 0x00};
    ASN1_OCTET_STRING* value = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(value, kNull, sizeof kNull);
    // The 0 marks the extension as not critical. The value is copied, which is why it is freed
    // separately below.
    X509_EXTENSION* extension = X509_EXTENSION_create_by_OBJ(nullptr, object.get(), 0, value);
    require(extension);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    ASN1_OCTET_STRING_free(value);
}

// Leaves the issuer name, the extensions and the signature to the caller. The signature covers all
// the rest, so it has to come last.
std::shared_ptr<X509> newCertificate(EVP_PKEY* key, const QString& commonName, const QString& unit)
{
    X509* certificate = X509_new();
    require(certificate);
    X509_set_version(certificate, X509_VERSION_3);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear the DER form needs no additional leading zero byte: a first byte of
    // 0x9c becomes 0x1c.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    // Starting an hour in the past makes the certificate valid at once, even where clocks differ a
    // little.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    if (!unit.isEmpty()) {
        const QByteArray ou = unit.toUtf8();
        X509_NAME_add_entry_by_txt(name, "OU", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(ou.constData()), -1, -1, 0);
    }
    return std::shared_ptr<X509>(certificate, X509_free);
}

}

SigningFixture::Identity SigningFixture::anchor(const QString& commonName)
{
    const auto key = newKey();
    const auto certificate = newCertificate(key.get(), commonName, {});
    // Subject and issuer are the same name, and the certificate's own key signs it, which makes it
    // a root.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    addExtension(certificate.get(), certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate.get(), certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash");
    require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0);
    return {key, certificate};
}

SigningFixture::Identity SigningFixture::issue(const Identity& issuer, const Profile& profile)
{
    const auto key = newKey();
    const auto certificate = newCertificate(key.get(), profile.commonName, profile.unit);
    X509* self = certificate.get();
    // A verifier finds the issuer by this name, so it must equal the subject of the issuing
    // certificate.
    X509_set_issuer_name(self, X509_get_subject_name(issuer.certificate.get()));
    if (profile.authority) {
        // pathlen:0 lets this authority issue leaves but no further authority below it.
        addExtension(self, issuer.certificate.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        addExtension(self, issuer.certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(self, issuer.certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
        addExtension(self, issuer.certificate.get(), NID_key_usage, "critical,digitalSignature");
        addExtension(self, issuer.certificate.get(), NID_ext_key_usage, profile.codeSigning ? "codeSigning" : "serverAuth");
    }
    addExtension(self, issuer.certificate.get(), NID_subject_key_identifier, "hash");
    // "always" makes the extension fail when the issuer has no key identifier, and addExtension()
    // then aborts. Certificates from anchor() and issue() carry one.
    addExtension(self, issuer.certificate.get(), NID_authority_key_identifier, "keyid:always");
    if (!profile.marker.isEmpty())
        addMarker(self, profile.marker);
    require(X509_sign(self, issuer.key.get(), EVP_sha256()) > 0);
    return {key, certificate};
}

// A flag set to false leaves its marker out, or for codeSigning gives the leaf serverAuth instead.
// The root is not part of the result, so a caller keeps it for verification.
SigningFixture::Chain SigningFixture::releaseChain(const Identity& root, const QString& team, Spoil spoil)
{
    Profile middle{QStringLiteral("Tessera Release Intermediate"), {}, true, {}, false};
    if (spoil.intermediateMarker)
        middle.marker = CodeRequirement::intermediateMarker();
    const Identity intermediate = issue(root, middle);
    Profile last{QStringLiteral("Tessera Release: Brenvale"), team, false, {}, spoil.codeSigning};
    if (spoil.leafMarker)
        last.marker = CodeRequirement::leafMarker();
    return {intermediate, issue(intermediate, last)};
}

QByteArray SigningFixture::pem(const Identity& identity)
{
    const openssl::Bio bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), identity.certificate.get());
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The bytes belong to the BIO, which is freed on return, so they are copied into the array
    // first.
    return QByteArray(data, qsizetype(size));
}

QByteArray SigningFixture::keyPem(const Identity& identity)
{
    const openssl::Bio bio(BIO_new(BIO_s_mem()));
    // Without a cipher and a passphrase the key is written unencrypted.
    PEM_write_bio_PrivateKey(bio.get(), identity.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, qsizetype(size));
}

void SigningFixture::writeSigner(const QString& folder, const Chain& chain)
{
    QDir().mkpath(folder);
    QFile key(folder + QStringLiteral("/key.pem"));
    require(key.open(QIODevice::WriteOnly));
    // Set before the key is written, so the file is already restricted to its owner when it
    // receives the content.
    key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    key.write(keyPem(chain.leaf));
    QFile certificates(folder + QStringLiteral("/chain.pem"));
    require(certificates.open(QIODevice::WriteOnly));
    certificates.write(pem(chain.leaf) + pem(chain.intermediate));
}

}
