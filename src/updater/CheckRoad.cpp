#include "updater/CheckRoad.h"

#include "platform/ThreadPriority.h"
#include "updater/ImageDownload.h"
#include "updater/UpdateController.h"
#include "updater/UpdateHost.h"
#include "updater/UpdatePackage.h"

#include <QNetworkReply>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace tessera {

namespace {

using Kind = UpdateController::Stage::Kind;

// What the window says about a failed check.
Message messageOf(const UpdateFailure& failure)
{
    if (failure.is(UpdateError::invalidFeed))
        return Message::invalidRelease;
    if (failure.is(UpdateError::invalidPackage))
        return Message::verificationError;
    return Message::networkError;
}

}

CheckRoad::CheckRoad(UpdateController& controller, const UpdateVersion& current) : m_controller(controller), m_current(current)
{
    connect(&m_searchWatcher, &QFutureWatcherBase::finished, this, &CheckRoad::searched);
}

CheckRoad::~CheckRoad()
{
    m_searchWatcher.disconnect(this);
    m_search.cancel();
}

bool CheckRoad::busy(UpdateHost& host)
{
    return host.visible() || host.panelVisible() || host.editingLayout();
}

std::shared_ptr<CheckRoad> CheckRoad::self()
{
    return std::static_pointer_cast<CheckRoad>(shared_from_this());
}

void CheckRoad::start()
{
    m_search = UpdateRelease::latest(m_current, m_controller.session(), m_controller.environment().releaseBase);
    m_searchWatcher.setFuture(m_search);
}

void CheckRoad::aborted()
{
    // The search stops its request and sends no further probe; the download removes its file.
    m_searchWatcher.disconnect(this);
    m_search.cancel();
    m_download.reset();
    m_poll.cancel();
}

void CheckRoad::searched()
{
    if (cancelled())
        return;
    const auto keep = self();
    // A search that ends without a result was cancelled under the road: its session went away.
    if (m_search.resultCount() == 0)
        return fail(UpdateFailure::transfer(QNetworkReply::OperationCanceledError));
    const auto found = m_search.result();
    if (!found)
        return fail(found.error());
    if (!found.value()) {
        m_controller.setStage(UpdateController::Stage::of(Kind::current));
        return end();
    }
    m_release = *found.value();
    m_controller.setAvailableVersion(m_release->version);
    // Whoever hears of a change may cancel the road on the spot.
    if (cancelled())
        return;
    auto cache = UpdateCache::open(m_controller.environment().cache, UpdateCache::Creation::create);
    if (!cache)
        return fail(cache.error());
    m_cache = std::move(cache).value();
    m_image = QLatin1String(UpdateController::kImagePrefix) + m_release->version.description() + QLatin1String(UpdateController::kImageSuffix);
    // An image kept from an earlier check is verified again instead of fetched again.
    if (m_cache->contains(m_image)) {
        m_controller.setStage(UpdateController::Stage::of(Kind::verifying));
        if (!cancelled())
            prepare();
        return;
    }
    download();
}

void CheckRoad::download()
{
    m_controller.setStage(UpdateController::Stage::downloading(std::nullopt));
    if (cancelled())
        return;
    const QUrl address = m_release->url(m_controller.environment().releaseBase);
    m_download = std::make_unique<ImageDownload>(m_controller.session(), m_controller.writingPool(), address, *m_cache, m_image,
                                                 m_release->size);
    // Each report reaches the stage as a call of its own, after whatever the loop already holds;
    // one that comes after the road has moved on, or was cancelled, changes nothing.
    QPointer<UpdateController> controller(&m_controller);
    auto progress = [controller](double fraction) {
        QMetaObject::invokeMethod(controller, [controller, fraction] {
            const auto stage = UpdateController::Stage::downloading(fraction);
            if (controller && controller->stage().kind == Kind::downloading && controller->stage() != stage)
                controller->setStage(stage);
        }, Qt::QueuedConnection);
    };
    // The download goes with the road, so its ending never finds the road gone.
    m_download->start(progress, [this](UpdateResult<void> outcome) {
        if (!cancelled())
            downloaded(std::move(outcome));
    });
}

void CheckRoad::downloaded(UpdateResult<void> outcome)
{
    const auto keep = self();
    m_download.reset();
    if (!outcome)
        return fail(outcome.error());
    m_controller.setStage(UpdateController::Stage::of(Kind::verifying));
    if (!cancelled())
        prepare();
}

void CheckRoad::prepare()
{
    const UpdateEnvironment& environment = m_controller.environment();
    QThreadPool& pool = m_controller.preparationPool();
    // Not cancelled with the road: a preparation that runs finishes, and its result is dropped
    // (with the staged copy) when the road is gone or cancelled by then.
    QtConcurrent::run(&pool, [image = m_cache->filePath(m_image), release = *m_release, current = m_current, target = environment.bundle,
                              context = environment.package] {
        ThreadPriority::lowerToUtility();
        return UpdatePackage::prepare(image, release, current, target, context);
    })
        .then(&m_controller.resultReceiver(), [weak = weak_from_this()](QFuture<Prepared> done) {
            if (const auto road = weak.lock(); road && !road->cancelled())
                static_cast<CheckRoad&>(*road).prepared(std::move(done));
        });
}

void CheckRoad::prepared(QFuture<Prepared> done)
{
    const auto keep = self();
    if (done.resultCount() == 0)
        return fail(UpdateError::invalidPackage);
    Prepared result = done.takeResult();
    if (!result) {
        // Downloaded again by the next check.
        m_cache->remove(m_image);
        return fail(UpdateError::invalidPackage);
    }
    m_controller.setPending(std::move(result).value());
    if (cancelled())
        return;
    m_controller.setStage(UpdateController::Stage::of(Kind::ready));
    announce();
}

void CheckRoad::announce()
{
    if (cancelled())
        return;
    const auto keep = self();
    // The window is up already, or the update waits for the quit.
    if (m_controller.windowVisible() || m_controller.autoInstall())
        return end();
    UpdateHost* host = m_controller.host();
    if (host && busy(*host)) {
        m_poll = m_controller.environment().clock->after(kPoll, [this] { announce(); }, Clock::Precision::precise);
        return;
    }
    m_controller.show(UpdateController::Activation::none);
    end();
}

void CheckRoad::fail(const UpdateFailure& failure)
{
    if (cancelled())
        return;
    m_download.reset();
    m_controller.setStage(UpdateController::Stage::failed(messageOf(failure)));
    end();
}

void CheckRoad::end()
{
    m_controller.ended(*this);
}

}
