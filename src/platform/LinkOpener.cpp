/*
 * Passes an address to the stored handler and reports false when the handler is empty or the
 * address invalid.
 */
#include "LinkOpener.h"

#include <QDesktopServices>

namespace tessera {

LinkOpener::LinkOpener() : m_handler([](const QUrl& address) { return QDesktopServices::openUrl(address); }) {}

LinkOpener::LinkOpener(Handler handler) : m_handler(std::move(handler)) {}

bool LinkOpener::open(const QUrl& address) const
{
    return m_handler && address.isValid() && m_handler(address);
}

}
