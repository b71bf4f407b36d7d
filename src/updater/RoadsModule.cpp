// The entry of the updater's module: the launcher resolves it by name once it has loaded the file.
#include "updater/LinkedRoads.h"

extern "C" Q_DECL_EXPORT tessera::UpdateRoads* tesseraUpdateRoads()
{
    return new tessera::LinkedRoads();
}
