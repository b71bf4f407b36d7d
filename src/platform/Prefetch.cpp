#include "platform/Prefetch.h"

#include <QDBusConnection>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStringList>

#include <dlfcn.h>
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
    const QDir folder(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
    for (const QString& name : folder.entryList({QStringLiteral("*.so")}, QDir::Files)) {
        // Never closed: Qt keeps its plugins loaded for the life of the program as well.
        (void)::dlopen(QFile::encodeName(folder.filePath(name)).constData(), RTLD_LAZY | RTLD_LOCAL);
    }
}

void sessionBus()
{
    (void)QDBusConnection::sessionBus();
}

}
