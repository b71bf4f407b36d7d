#include "updater/UpdateTransport.h"

namespace tessera {

UpdateTransport::UpdateTransport(QObject* parent) : QNetworkAccessManager(parent)
{
    setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    setCache(nullptr);
}

}
