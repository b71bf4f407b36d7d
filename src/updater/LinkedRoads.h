#pragma once

#include "updater/UpdateRoads.h"

namespace tessera {

// The roads themselves, as the module makes them and as the tests and tools link them.
class LinkedRoads final : public UpdateRoads {
public:
    LinkedRoads();
    ~LinkedRoads() override;

    std::shared_ptr<UpdateWork> check(UpdateController& controller, const UpdateVersion& current) override;
    std::shared_ptr<UpdateWork> install(UpdateController& controller, PreparedUpdatePointer update) override;
    UpdateResult<void> swap(const PreparedUpdate& update, const UpdateVersion& current, const QString& target,
                            const PackageContext& context) override;
    UpdateTransport& session() override;

private:
    // Made on the first check: Qt's network access looks for its plugins when one is made.
    std::unique_ptr<UpdateTransport> m_session;
};

}
