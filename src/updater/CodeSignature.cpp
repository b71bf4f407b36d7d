/*
 * Decides whether a bundle or a single image is signed under one of the given anchors and meets a
 * requirement. verify builds the requirement from the running application's team, and
 * checkValidity gathers evidence in one of two ways: from a bundle's recorded entries or from an
 * image's payload. Both ways go through verifiedChain, and satisfies judges only evidence that
 * passed. A failed step yields no evidence, so the caller learns that the check failed but not
 * why. The anchors are parsed once, in the constructor, and copies of the object share them.
 */
#include "updater/CodeSignature.h"

#include "updater/BundleScan.h"
#include "updater/CodeResourcesCodec.h"
#include "updater/ConfinedPath.h"
#include "updater/OpenSsl.h"
#include "updater/SignedImage.h"
#include "updater/UpdateRelease.h"

#include "platform/RegularFile.h"

#include <QRegularExpression>

#include <limits>
#include <sys/stat.h>

namespace tessera {

// Defined here, so that the header needs no OpenSSL types.
struct CodeSignature::Anchors {
    openssl::Certificates certificates;
};

namespace {

// 16 << 20 is 16,777,216 bytes, the most that is accepted for CodeResources.
constexpr qint64 kLargestResources = 16 << 20;
// The known flags are 1 | 8 | 16 = 25. A call with any other bit, such as 2 or 32, is refused.
constexpr unsigned kKnownFlags = CodeSignature::kApplicationFlags;

// What a verified signature vouches for: its chain from the leaf to the anchor, and for a bundle
// the resources it signed.
struct Evidence {
    // The leaf is at index 0 and the anchor is last; satisfies relies on this order.
    openssl::Certificates chain;
    std::optional<CodeResources> resources;
};

// OpenSSL keeps errors per thread; none of ours may leak into a later, unrelated call.
struct ClearErrors {
    ~ClearErrors() { ERR_clear_error(); }
};

// The extended key usage must be present and name code signing. OpenSSL reports all bits set for a
// usage extension that is absent, so its presence is tested before its bits. The plain key usage
// may be absent, but one that is there must allow digital signatures.
bool maySignCode(X509* leaf)
{
    const uint32_t flags = X509_get_extension_flags(leaf);
    if (!(flags & EXFLAG_XKUSAGE) || !(X509_get_extended_key_usage(leaf) & XKU_CODE_SIGN))
        return false;
    return !(flags & EXFLAG_KUSAGE) || (X509_get_key_usage(leaf) & KU_DIGITAL_SIGNATURE);
}

// The one organisational unit of a certificate's subject; none when it has none or several.
std::optional<QString> organizationalUnit(X509* certificate)
{
    X509_NAME* name = X509_get_subject_name(certificate);
    const int index = X509_NAME_get_index_by_NID(name, NID_organizationalUnitName, -1);
    // The second search starts after `index`, so a hit means there is another unit.
    if (index < 0 || X509_NAME_get_index_by_NID(name, NID_organizationalUnitName, index) >= 0)
        return std::nullopt;
    // OpenSSL allocates this buffer, so it is released below once the text has been copied. A
    // negative length means the conversion failed.
    unsigned char* text = nullptr;
    const int length = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    if (length < 0)
        return std::nullopt;
    const QString result = QString::fromUtf8(reinterpret_cast<const char*>(text), length);
    OPENSSL_free(text);
    return result;
}

bool hasExtension(X509* certificate, const QString& oid)
{
    // The 1 accepts only the dotted number form, not OpenSSL's names for extensions. Text that
    // does not parse gives a null object and counts as an absent extension.
    const openssl::Object object(OBJ_txt2obj(oid.toLatin1().constData(), 1));
    return object && X509_get_ext_by_OBJ(certificate, object.get(), -1) >= 0;
}

// The content of an image for OpenSSL, read through platform's bounded reader rather than a
// mapping: an image cut short while it is verified then fails the check instead of stopping the
// process.
int readPiece(BIO* bio, char* buffer, int size)
{
    auto* reader = static_cast<RegularFile::Reader*>(BIO_get_data(bio));
    const auto count = reader->next(buffer, size);
    // -1 makes OpenSSL see a failed read, where 0 would look like the regular end of the content.
    if (std::holds_alternative<RegularFile::Error>(count))
        return -1;
    return int(std::get<qsizetype>(count));
}

long controlReader(BIO*, int command, long, void*)
{
    // There is nothing to flush, so that succeeds. Every other command, such as a seek, is
    // answered with 0.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

openssl::Bio readerBio(RegularFile::Reader& reader)
{
    // Made once and kept for the life of the program, as OpenSSL's own methods are.
    static BIO_METHOD* const method = [] {
        // If the setup fails, the null result is kept as well: readerBio then returns an empty Bio
        // on each call, and verifiedChain refuses that.
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "bounded file reader");
        if (made && (!BIO_meth_set_read(made, readPiece) || !BIO_meth_set_ctrl(made, controlReader))) {
            BIO_meth_free(made);
            made = nullptr;
        }
        return made;
    }();
    openssl::Bio bio(method ? BIO_new(method) : nullptr);
    if (bio) {
        // The BIO only borrows the reader, so the reader must outlive it. OpenSSL refuses to read
        // from a BIO that is not marked as initialised.
        BIO_set_data(bio.get(), &reader);
        BIO_set_init(bio.get(), 1);
    }
    return bio;
}

// Verifies a detached CMS signature over what `content` holds and builds its signer's chain to
// an anchor.
std::optional<openssl::Certificates> verifiedChain(BIO* content, QByteArrayView signature, STACK_OF(X509)* anchors)
{
    if (!content || signature.size() > SignedImage::kLargestSignature)
        return std::nullopt;
    const openssl::Bio signatureBio(BIO_new_mem_buf(signature.data(), int(signature.size())));
    const openssl::Cms cms(signatureBio ? d2i_CMS_bio(signatureBio.get(), nullptr) : nullptr);
    // Only detached signed data is accepted. With content embedded in the signature, the bytes in
    // `content` would not be the ones it speaks for.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || CMS_is_detached(cms.get()) != 1)
        return std::nullopt;
    // With exactly one signer there is no question whose certificate is the leaf.
    if (sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) != 1)
        return std::nullopt;
    // The chain is checked below against the anchors alone, with our own rules for the leaf.
    if (CMS_verify(cms.get(), nullptr, nullptr, content, nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1)
        return std::nullopt;
    // The signers can be asked for only after CMS_verify has succeeded. The list is ours to free,
    // but its certificates still belong to the CMS structure.
    const openssl::BorrowedCertificates signers(CMS_get0_signers(cms.get()));
    if (!signers || sk_X509_num(signers.get()) != 1)
        return std::nullopt;
    X509* leaf = sk_X509_value(signers.get(), 0);
    // The carried certificates only help to build the chain. They are passed as untrusted ones and
    // never enter the store, so an intermediate may come from the signature but the end of the
    // chain must be an anchor.
    const openssl::Certificates carried(CMS_get1_certs(cms.get()));
    const openssl::Store store(X509_STORE_new());
    if (!store)
        return std::nullopt;
    for (int index = 0; index < sk_X509_num(anchors); ++index)
        X509_STORE_add_cert(store.get(), sk_X509_value(anchors, index));
    X509_STORE_set_flags(store.get(), X509_V_FLAG_X509_STRICT);
    const openssl::StoreContext context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf, carried.get()) != 1)
        return std::nullopt;
    if (X509_verify_cert(context.get()) != 1 || !maySignCode(leaf))
        return std::nullopt;
    // This chain holds its own references, so it stays usable after the context and the CMS
    // structure are gone.
    return openssl::Certificates(X509_STORE_CTX_get1_chain(context.get()));
}

std::optional<Evidence> bundleEvidence(const QString& path, unsigned flags, STACK_OF(X509)* anchors)
{
    const auto folder = ConfinedPath::openFolder(path);
    if (!folder)
        return std::nullopt;
    // Read once: the signature check and the decoding both use this copy in memory, so the
    // resources decoded are the bytes that were signed, even if the file changes meanwhile.
    const auto resourcesText = ConfinedPath::read(folder.value(), QLatin1String(CodeResources::kPath), kLargestResources);
    const auto signature = ConfinedPath::read(folder.value(), QLatin1String(CodeResources::kSignaturePath), SignedImage::kLargestSignature);
    if (!resourcesText || !signature || resourcesText->size() > std::numeric_limits<int>::max())
        return std::nullopt;
    const openssl::Bio content(BIO_new_mem_buf(resourcesText->data(), int(resourcesText->size())));
    auto chain = verifiedChain(content.get(), signature.value(), anchors);
    auto resources = CodeResourcesCodec::decode(resourcesText.value());
    if (!chain || !resources)
        return std::nullopt;
    // The team in the resources must be the one in the leaf's certificate. A leaf without exactly
    // one unit gives none, which equals no text, not even an empty one.
    if (organizationalUnit(sk_X509_value(chain->get(), 0)) != resources->team)
        return std::nullopt;
    const auto scan = BundleScan::of(path);
    if (!scan)
        return std::nullopt;
    const auto& found = scan.value().entries;
    if (flags & CodeSignature::kStrictValidate) {
        // Comparing whole maps refuses missing, changed and extra entries alike. If A and B are
        // signed and A, B and C are found, this check fails, while the loop for the other case
        // passes because it only looks up what was signed.
        if (scan.value().special || found != resources->files)
            return std::nullopt;
        for (auto entry = found.cbegin(); entry != found.cend(); ++entry) {
            // A link that matches its record can still lead out of the bundle, so matching is not
            // enough.
            if (entry->type == CodeEntry::Type::link && !BundleScan::staysInside(found, entry.key()))
                return std::nullopt;
        }
    } else {
        for (auto entry = resources->files.cbegin(); entry != resources->files.cend(); ++entry) {
            const auto present = found.constFind(entry.key());
            if (present == found.cend() || *present != *entry)
                return std::nullopt;
        }
    }
    return Evidence{std::move(*chain), std::move(resources)};
}

// Works on one open descriptor from the size check to the last read, so a file put at `path` in
// the meantime is not picked up.
std::optional<Evidence> imageEvidence(const QString& path, STACK_OF(X509)* anchors)
{
    const auto opened = RegularFile::open(path, RegularFile::Links::refuse);
    const auto* file = std::get_if<FileDescriptor>(&opened);
    struct stat status {};
    if (!file || fstat(file->get(), &status) != 0 || status.st_size > UpdateRelease::kLargestImage)
        return std::nullopt;
    const auto layout = SignedImage::read(file->get(), status.st_size);
    if (!layout)
        return std::nullopt;
    // The signature starts where the payload ends, so the payload's size is also its offset.
    const auto signature = RegularFile::readAt(file->get(), layout->payloadSize, layout->signatureSize);
    if (!std::holds_alternative<QByteArray>(signature))
        return std::nullopt;
    // The reader is limited to the payload, as the signature cannot cover its own bytes. It is
    // declared before the BIO that borrows it and so is destroyed after it.
    RegularFile::Reader payload(file->get(), layout->payloadSize, RegularFile::Beyond::unread);
    const openssl::Bio content = readerBio(payload);
    auto chain = verifiedChain(content.get(), std::get<QByteArray>(signature), anchors);
    // The total proves that the whole payload went through the check.
    if (!chain || payload.total() != layout->payloadSize)
        return std::nullopt;
    return Evidence{std::move(*chain), std::nullopt};
}

// Every clause must hold, and a requirement without clauses is met by any evidence.
bool satisfies(const CodeRequirement& requirement, const Evidence& evidence)
{
    using Kind = CodeRequirement::Clause::Kind;
    STACK_OF(X509)* chain = evidence.chain.get();
    for (const CodeRequirement::Clause& clause : requirement.clauses) {
        switch (clause.kind) {
        case Kind::anchor:
            break; // Every valid signature already ends in a release anchor.
        case Kind::certificateField:
            // Certificates count from the leaf: a chain of three has the indices 0 to 2, so a
            // clause about certificate 3 fails.
            if (clause.certificate >= sk_X509_num(chain) || !hasExtension(sk_X509_value(chain, clause.certificate), clause.value))
                return false;
            break;
        case Kind::organizationalUnit:
            if (organizationalUnit(sk_X509_value(chain, 0)) != clause.value)
                return false;
            break;
        case Kind::identifier:
            // An image has no resources, so a clause about the identifier can never hold for one.
            if (!evidence.resources || evidence.resources->identifier != clause.value)
                return false;
            break;
        }
    }
    return true;
}

}

CodeSignature::CodeSignature(const QByteArray& anchors)
    : m_anchors(std::make_shared<Anchors>(Anchors{openssl::certificatesFromPem(anchors.constData(), int(anchors.size()))}))
{
}

qsizetype CodeSignature::anchorCount() const
{
    // OpenSSL counts a null list as -1, so the null case is answered with 0 here.
    return m_anchors->certificates ? sk_X509_num(m_anchors->certificates.get()) : 0;
}

std::optional<QString> CodeSignature::updateTeam(const QVariantMap& information)
{
    static const QRegularExpression form(QStringLiteral("^[A-Z0-9]{10}$"));
    const QVariant value = information.value(QStringLiteral("TesseraUpdateTeam"));
    // The type is tested because toString would also convert other values: the number 1234567890
    // would become text of the right form.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString team = value.toString();
    if (!form.match(team).hasMatch())
        return std::nullopt;
    return team;
}

bool CodeSignature::checkValidity(const StaticCode& code, unsigned flags, const CodeRequirement& requirement) const
{
    // Declared first and so destroyed last, after the evidence has released its OpenSSL objects
    // and on every way out.
    const ClearErrors clear;
    if ((flags & ~kKnownFlags) != 0 || anchorCount() == 0)
        return false;
    STACK_OF(X509)* anchors = m_anchors->certificates.get();
    // The flags matter for bundles only; an image is checked in the same way whatever they are.
    const auto evidence = code.kind == StaticCode::Kind::bundle ? bundleEvidence(code.path, flags, anchors)
                                                                : imageEvidence(code.path, anchors);
    return evidence && satisfies(requirement, *evidence);
}

UpdateResult<void> CodeSignature::verify(const QString& path, CodeKind kind, const QVariantMap& information) const
{
    const auto team = updateTeam(information);
    if (!team)
        return UpdateError::invalidPackage;
    const auto requirement = CodeRequirement::compile(CodeRequirement::text(*team, kind));
    const auto code = StaticCode::open(path);
    if (!requirement || !code)
        return UpdateError::invalidPackage;
    const bool application = kind == CodeKind::application;
    // The code found at the path must be of the kind asked for, so an image cannot stand in for an
    // application or a bundle for an image.
    if (code->kind != (application ? StaticCode::Kind::bundle : StaticCode::Kind::image))
        return UpdateError::invalidPackage;
    if (!checkValidity(*code, application ? kApplicationFlags : 0, *requirement))
        return UpdateError::invalidPackage;
    return {};
}

}
