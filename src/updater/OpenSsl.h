#pragma once

// Owning handles for the OpenSSL objects the updater and its tools use.
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace tessera::openssl {

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* object) const { Free(object); }
};

using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo_free>>;
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Object = std::unique_ptr<ASN1_OBJECT, Deleter<ASN1_OBJECT_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX_free>>;

inline void freeCertificates(STACK_OF(X509)* stack) { sk_X509_pop_free(stack, X509_free); }
using Certificates = std::unique_ptr<STACK_OF(X509), Deleter<freeCertificates>>;

// Certificates held by a stack that does not own them (CMS_get0_signers).
inline void freeStackOnly(STACK_OF(X509)* stack) { sk_X509_free(stack); }
using BorrowedCertificates = std::unique_ptr<STACK_OF(X509), Deleter<freeStackOnly>>;

// Every certificate of a PEM text, in order; certificates that do not parse are skipped.
inline Certificates certificatesFromPem(const void* data, int size)
{
    Certificates result(sk_X509_new_null());
    Bio bio(BIO_new_mem_buf(data, size));
    if (!result || !bio)
        return result;
    while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        sk_X509_push(result.get(), certificate);
    ERR_clear_error(); // The end of the text reads as an error.
    return result;
}

}
