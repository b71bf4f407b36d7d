#pragma once

#include "platform/Clock.h"
#include "updater/ImageMount.h"
#include "updater/PreparedUpdate.h"
#include "updater/UpdateWork.h"

#include <QFuture>
#include <QObject>

#include <memory>

namespace tessera {

class UpdateController;

// The installation road of one prepared update. In place, it waits until no layout edit is under
// way, swaps the installed bundle, starts the relaunch and asks the application to quit. By hand,
// it verifies the image again and attaches it on the controller's verification pool, then reveals
// the attached application to the user and postpones automatic checks. Every step after a wait
// first looks whether the road was cancelled. Main thread only.
class InstallRoad final : public QObject, public UpdateWork {
public:
    // The wait for the end of a layout edit polls this often, in seconds.
    static constexpr double kPoll = 1.0;

    InstallRoad(UpdateController& controller, PreparedUpdatePointer update);

    // Runs the road from the next turn of the event loop on.
    void start() override;

protected:
    void aborted() override;

private:
    using Opened = UpdateResult<std::shared_ptr<ImageMount>>;

    std::shared_ptr<InstallRoad> self();
    void swapWhenIdle();
    void verify();
    void verified(QFuture<Opened> done);
    void fail();
    void end();

    UpdateController& m_controller;
    PreparedUpdatePointer m_update;
    Clock::Timer m_poll;
};

}
