/*
 * Makes the check and install works for a controller, passes a swap straight to the package code,
 * and lends out one transport that it owns.
 */
#include "updater/LinkedRoads.h"

#include "updater/CheckRoad.h"
#include "updater/InstallRoad.h"
#include "updater/UpdatePackage.h"
#include "updater/UpdateTransport.h"

namespace tessera {

LinkedRoads::LinkedRoads() = default;

// Destroying `m_session` needs the full UpdateTransport type, which is included here.
LinkedRoads::~LinkedRoads() = default;

std::shared_ptr<UpdateWork> LinkedRoads::check(UpdateController& controller, const UpdateVersion& current)
{
    return std::make_shared<CheckRoad>(controller, current);
}

std::shared_ptr<UpdateWork> LinkedRoads::install(UpdateController& controller, PreparedUpdatePointer update)
{
    // The road shares ownership of the update, so the staging folder cannot vanish while the road
    // still holds it.
    return std::make_shared<InstallRoad>(controller, std::move(update));
}

UpdateResult<void> LinkedRoads::swap(const PreparedUpdate& update, const UpdateVersion& current, const QString& target,
                                     const PackageContext& context)
{
    return UpdatePackage::install(update, current, target, context);
}

UpdateTransport& LinkedRoads::session()
{
    if (!m_session)
        m_session = std::make_unique<UpdateTransport>();
    return *m_session;
}

}
