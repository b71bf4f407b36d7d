#include "platform/Prefetch.h"

#include <QDBusConnection>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace tessera::Prefetch {

void fontConfiguration()
{
    // Loads the process-wide configuration that Qt's font database takes up later.
    (void)FcInit();
}

void fontDatabase(const QFont& font)
{
    (void)QFontDatabase::families();
    // The fallback list lives in the font database, shared by every thread.
    (void)QFontInfo(font).family();
}

void sessionBus()
{
    (void)QDBusConnection::sessionBus();
}

}
