#pragma once

#include "updater/OpenSsl.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessera::release {

// A signing identity: a private key and its certificate chain, leaf first.
class Signer {
public:
    // Reads an unencrypted PEM private key and a PEM chain; none when either is unusable or the
    // key does not belong to the chain's first certificate.
    static std::optional<Signer> load(const QString& keyPath, const QString& chainPath, QString& problem);

    // A detached CMS signature (DER) over `content` that carries the whole chain.
    std::optional<QByteArray> sign(QByteArrayView content) const;

    // The signing team: the leaf's organisational unit.
    QString team() const;

private:
    Signer(openssl::Key key, openssl::Certificates chain) : m_key(std::move(key)), m_chain(std::move(chain)) {}

    std::shared_ptr<EVP_PKEY> m_key;
    std::shared_ptr<STACK_OF(X509)> m_chain;
};

}
