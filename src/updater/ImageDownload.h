#pragma once

#include "updater/UpdateCache.h"
#include "updater/UpdateFailure.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;
class QThreadPool;

namespace tessera {

class FileStream;
class UpdateTransport;

// One disk image fetched into the update cache: a GET without query or extra header, whose body
// is streamed into a new private file in the cache and renamed to the image's own name once the
// whole body has arrived and is written. On every other ending, and when the download is
// destroyed first, the file is removed. Redirects are not followed, so only status 200 delivers
// an image. The file is written on a pool of its own, so that a slow disk never holds up the
// main thread; the network waits for the disk instead. Main thread only.
class ImageDownload : public QObject {
public:
    using Progress = std::function<void(double fraction)>;
    using Done = std::function<void(UpdateResult<void> outcome)>;

    static constexpr int kTransferTimeout = 90000; // milliseconds without data
    // What Qt may hold of the body before it is read, and what may wait to be written.
    static constexpr qint64 kReadBuffer = qint64(4) << 20;
    static constexpr qint64 kBacklog = qint64(16) << 20;

    // `size` is the release's size, when the feed gave one: a longer body is cut off at once.
    // `writer` runs one task at a time and outlives the download's tasks.
    ImageDownload(UpdateTransport& session, QThreadPool& writer, QUrl address, UpdateCache cache, QString name,
                  std::optional<qint64> size);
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
    void complete();
    void closed();
    void finish(UpdateResult<void> outcome);
    void stop();

    UpdateTransport& m_session;
    QThreadPool& m_writer;
    QUrl m_address;
    UpdateCache m_cache;
    QString m_name;
    std::optional<qint64> m_size;
    Progress m_progress;
    Done m_done;

    QPointer<QNetworkReply> m_reply;
    QString m_temporary; // the file's name until it is renamed
    std::unique_ptr<FileStream> m_stream;
    QFutureWatcher<void> m_drained;
    QFutureWatcher<UpdateResult<void>> m_closed;
    qint64 m_received = 0;
    bool m_transferred = false;
    bool m_completing = false;
    bool m_finished = false;
};

}
