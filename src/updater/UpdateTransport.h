#pragma once

#include <QNetworkAccessManager>

class QUrl;

namespace tessera {

// The updater's network session: nothing is cached, redirects are handed back as responses
// instead of being followed, and TLS errors are never ignored.
class UpdateTransport : public QNetworkAccessManager {
public:
    explicit UpdateTransport(QObject* parent = nullptr);

    // Whether the updater may send a request to this address: HTTPS, or plain HTTP to 127.0.0.1
    // only, for tests.
    static bool allows(const QUrl& address);
};

}
