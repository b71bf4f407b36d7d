#include "updater/InstallRoad.h"

#include "updater/UpdateController.h"
#include "updater/UpdateHost.h"
#include "updater/UpdatePackage.h"

#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>

namespace tessera {

namespace {

using Kind = UpdateController::Stage::Kind;

}

InstallRoad::InstallRoad(UpdateController& controller, PreparedUpdatePointer update) : m_controller(controller), m_update(std::move(update)) {}

std::shared_ptr<InstallRoad> InstallRoad::self()
{
    return std::static_pointer_cast<InstallRoad>(shared_from_this());
}

void InstallRoad::start()
{
    QMetaObject::invokeMethod(this, [this] {
        if (cancelled())
            return;
        if (m_update->inPlace())
            swapWhenIdle();
        else
            verify();
    }, Qt::QueuedConnection);
}

void InstallRoad::aborted()
{
    m_poll.cancel();
}

void InstallRoad::swapWhenIdle()
{
    if (cancelled())
        return;
    const auto keep = self();
    // A visible launcher does not hold the swap up; only an edit does.
    if (UpdateHost* host = m_controller.host(); host && host->editingLayout()) {
        m_poll = m_controller.environment().clock->after(kPoll, [this] { swapWhenIdle(); }, Clock::Precision::precise);
        return;
    }
    m_controller.setStage(UpdateController::Stage::of(Kind::installing));
    if (!m_controller.replace(m_update))
        return fail();
    const UpdateEnvironment& environment = m_controller.environment();
    // The new bundle is in place whatever happens now; without a relaunch the application runs on.
    const auto relaunched = environment.relaunch ? environment.relaunch(environment.bundle) : UpdateFailure::process(QProcess::FailedToStart);
    if (!relaunched) {
        m_controller.setStage(UpdateController::Stage::failed(Message::reopenAfterInstall));
        return end();
    }
    // The normal quit runs `finish`, which finds nothing pending any more.
    if (environment.quit)
        environment.quit();
    end();
}

void InstallRoad::verify()
{
    m_controller.setStage(UpdateController::Stage::of(Kind::verifying));
    const UpdateEnvironment& environment = m_controller.environment();
    QThreadPool& pool = m_controller.verificationPool();
    // Not cancelled with the road: when the road is gone or cancelled by the time the work ends,
    // its mount is dropped, which detaches the image again.
    QtConcurrent::run(&pool, [image = m_update->image, release = m_update->release, context = environment.package,
                              folder = environment.openedImages]() -> Opened {
        if (auto checked = UpdatePackage::verifyImage(image, release, context); !checked)
            return checked.error();
        return ImageMount::attachInside(image, folder, context);
    }).then(&m_controller.resultReceiver(), [weak = weak_from_this()](QFuture<Opened> done) {
        if (const auto road = weak.lock(); road && !road->cancelled())
            static_cast<InstallRoad&>(*road).verified(std::move(done));
    });
}

void InstallRoad::verified(QFuture<Opened> done)
{
    const auto keep = self();
    const UpdateEnvironment& environment = m_controller.environment();
    if (done.resultCount() == 0 || !environment.reveal)
        return fail();
    const Opened opened = done.takeResult();
    if (!opened)
        return fail();
    // The user copies the application from the attached image, which stays.
    environment.reveal(opened.value()->bundle());
    opened.value()->keep();
    m_controller.postpone();
    m_controller.setStage(UpdateController::Stage::of(Kind::opened));
    end();
}

void InstallRoad::fail()
{
    if (cancelled())
        return;
    m_controller.setPending(nullptr);
    m_controller.setStage(UpdateController::Stage::failed(Message::installationError));
    end();
}

void InstallRoad::end()
{
    m_controller.ended(*this);
}

}
