#pragma once

#include "updater/PackageContext.h"
#include "updater/PreparedUpdate.h"
#include "updater/UpdateFailure.h"
#include "updater/UpdateVersion.h"
#include "updater/UpdateWork.h"

#include <QString>

#include <memory>

namespace tessera {

class UpdateController;
class UpdateTransport;

// The updater's work that needs the network and OpenSSL: the check and installation roads, the
// network session and the in-place swap. The launcher keeps them in a module of its own, loaded on
// the first check or installation, so that a start loads neither Qt Network nor OpenSSL.
class UpdateRoads {
public:
    // The module's file inside the bundle's Contents/.
    static constexpr auto kModule = "PlugIns/libtessera-update-roads.so";
    // The module's one exported function, which makes its roads.
    static constexpr auto kEntry = "tesseraUpdateRoads";
    using Entry = UpdateRoads* (*)();

    UpdateRoads() = default;
    virtual ~UpdateRoads() = default;
    UpdateRoads(const UpdateRoads&) = delete;
    UpdateRoads& operator=(const UpdateRoads&) = delete;

    // A check for a release newer than `current`, not started yet.
    virtual std::shared_ptr<UpdateWork> check(UpdateController& controller, const UpdateVersion& current) = 0;
    // An installation of the prepared update, not started yet.
    virtual std::shared_ptr<UpdateWork> install(UpdateController& controller, PreparedUpdatePointer update) = 0;
    // UpdatePackage::install: checks both bundles again and exchanges them.
    virtual UpdateResult<void> swap(const PreparedUpdate& update, const UpdateVersion& current, const QString& target,
                                    const PackageContext& context) = 0;
    // The network session of the checks, made on first use.
    virtual UpdateTransport& session() = 0;

    // Loads the module at `path` and makes its roads; none, with a warning, when the file is
    // missing or does not load.
    static std::unique_ptr<UpdateRoads> load(const QString& path);
};

}
