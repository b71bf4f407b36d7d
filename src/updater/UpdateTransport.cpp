/*
 * Sets the session's redirect and cache rules and judges addresses by scheme and host.
 */
#include "updater/UpdateTransport.h"

#include <QUrl>

namespace tessera {

UpdateTransport::UpdateTransport(QObject* parent) : QNetworkAccessManager(parent)
{
    setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    setCache(nullptr);
}

bool UpdateTransport::allows(const QUrl& address)
{
    if (!address.isValid() || address.isRelative())
        return false;
    if (address.scheme() == u"https")
        return true;
    // The host is compared as text, so "localhost" is refused.
    return address.scheme() == u"http" && address.host() == u"127.0.0.1";
}

}
