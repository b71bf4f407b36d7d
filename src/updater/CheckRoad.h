#pragma once

#include "platform/Clock.h"
#include "updater/PreparedUpdate.h"
#include "updater/UpdateCache.h"
#include "updater/UpdateRelease.h"
#include "updater/UpdateWork.h"

#include <QFutureWatcher>
#include <QObject>

#include <memory>
#include <optional>

namespace tessera {

class ImageDownload;
class UpdateController;
class UpdateHost;

// The check road: asks the update server for the newest release, downloads its disk image into
// the cache unless it is there already, has it verified and staged on the controller's
// preparation pool, publishes the prepared update and shows the update window once the user is
// not busy with the launcher. Every step after a wait first looks whether the road was
// cancelled. Main thread only.
class CheckRoad final : public QObject, public UpdateWork {
public:
    // The wait for an idle launcher polls this often, in seconds.
    static constexpr double kPoll = 1.0;

    CheckRoad(UpdateController& controller, const UpdateVersion& current);
    ~CheckRoad() override;

    // Sends the feed request; the rest follows as the answers come.
    void start() override;

    // The launcher is presented, its panel is on screen, or a layout edit is under way.
    static bool busy(UpdateHost& host);

protected:
    void aborted() override;

private:
    using Prepared = UpdateResult<PreparedUpdatePointer>;

    std::shared_ptr<CheckRoad> self();
    void searched();
    void download();
    void downloaded(UpdateResult<void> outcome);
    void prepare();
    void prepared(QFuture<Prepared> done);
    void announce();
    void fail(const UpdateFailure& failure);
    void end();

    UpdateController& m_controller;
    UpdateVersion m_current;
    UpdateRelease::Search m_search;
    QFutureWatcher<UpdateResult<std::optional<UpdateRelease>>> m_searchWatcher;
    std::optional<UpdateRelease> m_release;
    std::optional<UpdateCache> m_cache;
    QString m_image;
    std::unique_ptr<ImageDownload> m_download;
    Clock::Timer m_poll;
};

}
