#include "updater/ImageDownload.h"

#include "updater/FileStream.h"
#include "updater/UpdateProgress.h"
#include "updater/UpdateTransport.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessera {

namespace {

constexpr int kImageFound = 200;
constexpr qint64 kChunk = qint64(1) << 20;

}

ImageDownload::ImageDownload(UpdateTransport& session, QThreadPool& writer, QUrl address, UpdateCache cache, QString name,
                             std::optional<qint64> size)
    : m_session(session), m_writer(writer), m_address(std::move(address)), m_cache(std::move(cache)), m_name(std::move(name)), m_size(size)
{
    connect(&m_drained, &QFutureWatcherBase::finished, this, &ImageDownload::received);
    connect(&m_closed, &QFutureWatcherBase::finished, this, &ImageDownload::closed);
}

ImageDownload::~ImageDownload()
{
    stop();
}

void ImageDownload::start(Progress progress, Done done)
{
    m_progress = std::move(progress);
    m_done = std::move(done);
    // A failure before the request is told on a later turn too, never inside this call.
    auto failLater = [this](UpdateFailure failure) {
        QMetaObject::invokeMethod(this, [this, failure] { finish(failure); }, Qt::QueuedConnection);
    };
    if (!UpdateTransport::allows(m_address) || !m_address.query().isEmpty())
        return failLater(UpdateError::network);
    auto temporary = m_cache.createTemporary(m_name);
    if (!temporary)
        return failLater(temporary.error());
    m_temporary = temporary.value().name;
    m_stream = std::make_unique<FileStream>(std::move(temporary.value().file), m_writer);

    QNetworkRequest request(m_address);
    request.setTransferTimeout(kTransferTimeout);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_session.get(request);
    reply->setReadBufferSize(kReadBuffer);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &ImageDownload::headersArrived);
    connect(reply, &QNetworkReply::readyRead, this, &ImageDownload::received);
    connect(reply, &QNetworkReply::downloadProgress, this, &ImageDownload::progressed);
    connect(reply, &QNetworkReply::finished, this, &ImageDownload::transferred);
    // A session torn down under the download ends it as a cancelled transfer.
    connect(reply, &QObject::destroyed, this, [this] { finish(UpdateFailure::transfer(QNetworkReply::OperationCanceledError)); });
}

void ImageDownload::headersArrived()
{
    // Any status but 200 decides the download at once; its body is never written.
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != kImageFound)
        finish(UpdateError::network);
}

void ImageDownload::received()
{
    while (!m_finished && m_reply && m_reply->bytesAvailable() > 0) {
        if (const auto failure = m_stream->failure())
            return finish(*failure);
        // The rest waits in the reply, which stops reading from the network once it is full.
        if (m_stream->backlog() >= kBacklog) {
            if (!m_drained.isRunning())
                m_drained.setFuture(m_stream->flushed());
            return;
        }
        QByteArray chunk = m_reply->read(kChunk);
        // A body longer than the release cannot be its image.
        if (m_size && m_received + chunk.size() > *m_size)
            return finish(UpdateError::network);
        m_received += chunk.size();
        m_stream->write(std::move(chunk));
    }
    if (m_transferred && !m_finished && m_reply && m_reply->bytesAvailable() == 0)
        complete();
}

void ImageDownload::progressed(qint64 received, qint64 total)
{
    if (m_finished)
        return;
    const UpdateProgress progress = UpdateProgress::of(received, total);
    if (progress.action == UpdateProgress::Action::cancel)
        return finish(UpdateFailure::transfer(QNetworkReply::OperationCanceledError));
    if (progress.action == UpdateProgress::Action::report && m_progress)
        m_progress(progress.fraction);
}

void ImageDownload::transferred()
{
    if (m_finished)
        return;
    if (m_reply->error() != QNetworkReply::NoError)
        return finish(UpdateFailure::transfer(m_reply->error()));
    m_transferred = true;
    received();
}

void ImageDownload::complete()
{
    if (m_completing)
        return;
    m_completing = true;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() != kImageFound)
        return finish(UpdateError::network);
    // A connection closed early must never pass for a whole image.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != m_received)
        return finish(UpdateError::network);
    m_closed.setFuture(m_stream->close());
}

void ImageDownload::closed()
{
    if (m_finished)
        return;
    const UpdateResult<void> written = m_closed.future().result();
    if (!written)
        return finish(written);
    if (auto renamed = m_cache.rename(m_temporary, m_name); !renamed)
        return finish(renamed);
    m_temporary.clear();
    finish({});
}

void ImageDownload::finish(UpdateResult<void> outcome)
{
    if (m_finished)
        return;
    m_finished = true;
    stop();
    // Nothing of this object is touched after the call: the receiver may destroy it.
    if (Done done = std::move(m_done))
        done(std::move(outcome));
}

void ImageDownload::stop()
{
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        // No more signals reach us; aborting inside the reply's own signal is left to the loop.
        reply->disconnect(this);
        QMetaObject::invokeMethod(reply, [reply] {
            if (reply->isRunning())
                reply->abort();
            reply->deleteLater();
        }, Qt::QueuedConnection);
    }
    // Writes still queued are dropped; the name goes at once, and the file with the last write.
    m_stream.reset();
    if (!m_temporary.isEmpty()) {
        m_cache.remove(m_temporary);
        m_temporary.clear();
    }
}

}
