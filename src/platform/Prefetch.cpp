#include "platform/Prefetch.h"

#include <QDBusConnection>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImageReader>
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

void imagePlugins()
{
    // Asking what can be read loads every plugin to ask it.
    (void)QImageReader::supportedImageFormats();
}

void sessionBus()
{
    (void)QDBusConnection::sessionBus();
}

}
