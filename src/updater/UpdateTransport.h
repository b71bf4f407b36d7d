#pragma once

#include <QNetworkAccessManager>

namespace tessera {

// The updater's network session: nothing is cached, redirects are handed back as responses
// instead of being followed, and TLS errors are never ignored.
class UpdateTransport : public QNetworkAccessManager {
public:
    explicit UpdateTransport(QObject* parent = nullptr);
};

}
