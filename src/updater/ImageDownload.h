#pragma once

#include "updater/UpdateCache.h"
#include "updater/UpdateFailure.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkReply;

namespace tessera {

class UpdateTransport;

// One disk image fetched into the update cache: a GET without query or extra header, whose body
// is streamed into a new private file in the cache and renamed to the image's own name once the
// whole body has arrived. On every other ending, and when the download is destroyed first, the
// file is removed. Redirects are not followed, so only status 200 delivers an image. Main thread
// only.
class ImageDownload : public QObject {
public:
    using Progress = std::function<void(double fraction)>;
    using Done = std::function<void(UpdateResult<void> outcome)>;

    static constexpr int kTransferTimeout = 90000; // milliseconds without data
    // What Qt may hold of the body at a time before it reaches the file.
    static constexpr qint64 kReadBuffer = qint64(4) << 20;

    // `size` is the release's size, when the feed gave one: a longer body is cut off at once.
    ImageDownload(UpdateTransport& session, QUrl address, UpdateCache cache, QString name, std::optional<qint64> size);
    ~ImageDownload() override;

    // Sends the request. `progress` receives the fraction done whenever it changes with a known
    // total; a download that grows past the image limit is cancelled. `done` is called once, on a
    // later turn of the event loop, unless the download is destroyed first; it may destroy it.
    void start(Progress progress, Done done);

private:
    void headersArrived();
    void received();
    void progressed(qint64 received, qint64 total);
    void transferred();
    UpdateResult<void> store(const char* data, qint64 length);
    UpdateResult<void> complete();
    void finish(UpdateResult<void> outcome);
    void stop();

    UpdateTransport& m_session;
    QUrl m_address;
    UpdateCache m_cache;
    QString m_name;
    std::optional<qint64> m_size;
    Progress m_progress;
    Done m_done;

    QPointer<QNetworkReply> m_reply;
    std::optional<UpdateCache::Temporary> m_temporary;
    QByteArray m_buffer;
    qint64 m_written = 0;
    bool m_finished = false;
};

}
