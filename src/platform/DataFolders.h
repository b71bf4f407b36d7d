#pragma once

#include <QString>
#include <QStringList>

namespace tessera {

// The XDG data folders, the user's first: XDG_DATA_HOME, then each folder of XDG_DATA_DIRS, with
// the defaults and rules of the XDG base directories (relative paths ignored, each folder once).
// Read anew from the environment at every call.
QStringList dataFolders();

// Tessera's own folder in the user's cache folder (XDG_CACHE_HOME); empty when there is none.
QString cacheFolder();

}
