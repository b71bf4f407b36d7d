#pragma once

#include "updater/OpenSsl.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace tessera::test {

// Throwaway signing identities, made at test time: no private key is ever stored in the tree.
class SigningFixture {
public:
    struct Identity {
        std::shared_ptr<EVP_PKEY> key;
        std::shared_ptr<X509> certificate;
    };

    // What a certificate below an anchor looks like.
    struct Profile {
        QString commonName;
        QString unit;             // the subject's OU, empty for none
        bool authority = false;   // may issue certificates
        QString marker;           // OID of a marker extension to carry, empty for none
        bool codeSigning = true;  // extended key usage codeSigning (else serverAuth); leaves only
    };

    // A self-signed root.
    static Identity anchor(const QString& commonName);
    static Identity issue(const Identity& issuer, const Profile& profile);

    // The usual release chain below `root`: an intermediate with its marker and a leaf for `team`
    // with the leaf marker and codeSigning; each part can be spoilt.
    struct Chain {
        Identity intermediate;
        Identity leaf;
    };
    struct Spoil {
        bool intermediateMarker = true;
        bool leafMarker = true;
        bool codeSigning = true;
    };
    static Chain releaseChain(const Identity& root, const QString& team, Spoil spoil);

    static QByteArray pem(const Identity& identity);
    static QByteArray keyPem(const Identity& identity);
    // Writes key.pem (the leaf's key) and chain.pem (leaf, then intermediate) into `folder`.
    static void writeSigner(const QString& folder, const Chain& chain);
};

}
