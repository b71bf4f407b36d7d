#include "updater/UpdateRoads.h"

#include <QLibrary>
#include <QtDebug>

namespace tessera {

std::unique_ptr<UpdateRoads> UpdateRoads::load(const QString& path)
{
    // Never unloaded: its roads and their continuations may outlive any one owner.
    QLibrary module(path);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const auto entry = reinterpret_cast<Entry>(module.resolve(kEntry));
    if (!entry) {
        qWarning().noquote() << "The updater's module does not load:" << module.errorString();
        return nullptr;
    }
    return std::unique_ptr<UpdateRoads>(entry());
}

}
