#pragma once

#include "updater/CodeKind.h"
#include "updater/CodeRequirement.h"
#include "updater/StaticCode.h"
#include "updater/UpdateFailure.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace tessera {

// Checks code signatures against the release anchors it was given. A signature is valid when its
// CMS signature verifies, its chain ends in one of the anchors, and its leaf may sign code; with
// no anchors nothing is valid.
//
// A bundle carries "Contents/_CodeSignature/CodeResources" and a detached signature over it; every
// other entry must match what CodeResources records. An image carries a signature over its payload.
class CodeSignature {
public:
    static constexpr unsigned kCheckAllArchitectures = 1;
    static constexpr unsigned kCheckNestedCode = 8;
    static constexpr unsigned kStrictValidate = 16;
    // How applications are checked. Every file of a bundle is hashed by its one CodeResources, so
    // nested code and every architecture are covered whatever the flags; strict validation adds that
    // nothing unlisted is present, no FIFO, socket or device, and each link stays inside.
    static constexpr unsigned kApplicationFlags = kCheckAllArchitectures | kCheckNestedCode | kStrictValidate;

    // `anchors` is PEM text of the trusted root certificates.
    explicit CodeSignature(const QByteArray& anchors);

    qsizetype anchorCount() const;

    // The running application's signing team from its information values, "TesseraUpdateTeam":
    // exactly ten characters A to Z or 0 to 9; none when missing, not text or of another form.
    [[nodiscard]] static std::optional<QString> updateTeam(const QVariantMap& information);

    bool checkValidity(const StaticCode& code, unsigned flags, const CodeRequirement& requirement) const;

    // The whole check of an update: the running application's team, the requirement for `kind`,
    // and the signature of the code at `path` with the flags of that kind. Every failure is
    // `invalidPackage`.
    UpdateResult<void> verify(const QString& path, CodeKind kind, const QVariantMap& information) const;

private:
    struct Anchors;
    std::shared_ptr<const Anchors> m_anchors;
};

}
