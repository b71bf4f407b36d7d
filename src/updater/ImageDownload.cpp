#include "updater/ImageDownload.h"

#include "updater/UpdateProgress.h"
#include "updater/UpdateTransport.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <cerrno>
#include <unistd.h>

namespace tessera {

namespace {

constexpr int kImageFound = 200;
constexpr qsizetype kChunk = qsizetype(1) << 20;

}

ImageDownload::ImageDownload(UpdateTransport& session, QUrl address, UpdateCache cache, QString name, std::optional<qint64> size)
    : m_session(session), m_address(std::move(address)), m_cache(std::move(cache)), m_name(std::move(name)), m_size(size)
{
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
    m_temporary = std::move(temporary).value();
    m_buffer.resize(kChunk);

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
        const qint64 count = m_reply->read(m_buffer.data(), m_buffer.size());
        if (count <= 0)
            return;
        if (auto stored = store(m_buffer.constData(), count); !stored)
            return finish(stored.error());
    }
}

UpdateResult<void> ImageDownload::store(const char* data, qint64 length)
{
    // A body longer than the release cannot be its image.
    if (m_size && m_written + length > *m_size)
        return UpdateError::network;
    while (length > 0) {
        const ssize_t count = ::write(m_temporary->file.get(), data, size_t(length));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return UpdateFailure::file(errno);
        }
        data += count;
        length -= count;
        m_written += count;
    }
    return {};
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
    received();
    if (m_finished)
        return;
    if (m_reply->error() != QNetworkReply::NoError)
        return finish(UpdateFailure::transfer(m_reply->error()));
    finish(complete());
}

UpdateResult<void> ImageDownload::complete()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() != kImageFound)
        return UpdateError::network;
    // A connection closed early must never pass for a whole image.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != m_written)
        return UpdateError::network;
    if (!m_temporary->file.close())
        return UpdateFailure::file(errno);
    if (auto renamed = m_cache.rename(m_temporary->name, m_name); !renamed)
        return renamed;
    m_temporary.reset();
    return {};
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
    if (m_temporary) {
        m_temporary->file.reset();
        m_cache.remove(m_temporary->name);
        m_temporary.reset();
    }
}

}
