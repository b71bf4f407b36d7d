// The network side of UpdateRelease: the feed request and the probes for disk images.
#include "updater/UpdateRelease.h"

#include "updater/UpdateTransport.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace tessera {

namespace {

using Found = UpdateResult<std::optional<UpdateRelease>>;

constexpr int kRequestTimeout = 15000;
constexpr int kProbeFound = 200;
constexpr int kMissing = 404;

// What one request came back with: an HTTP status (and for the feed its body), or a failure.
struct Answer {
    int status = 0;
    QByteArray body;
    std::optional<UpdateFailure> failure;
};

bool acceptableBase(const QUrl& base)
{
    // Resolving "latest-macos.json" against a path ending in "tessera/" keeps that folder; without
    // the slash it would replace the last segment.
    return UpdateTransport::allows(base) && base.path().endsWith(u'/');
}

// Errors below 200 are failures of the connection itself (refused, dropped, timed out, TLS, proxy);
// the others describe an HTTP response, which the status decides.
bool isTransferError(QNetworkReply::NetworkError error)
{
    // A 404 arrives as ContentNotFoundError, above this bound, so the request goes on to be judged
    // by its status.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// One search, run as a chain of single requests: the feed, then one probe after another. Once
// `latest` returns, the handlers connected to the reply under way hold the shared pointer that
// keeps the search alive. `m_finished` lets one outcome through, whether it comes from an answer
// or from a cancellation.
class ReleaseSearch : public std::enable_shared_from_this<ReleaseSearch> {
public:
    // `m_check` is the time in 900-second steps, so requests within one step share an address and
    // the next step changes it: 1800 to 2699 seconds give 2, 2700 gives 3.
    ReleaseSearch(const UpdateVersion& installed, UpdateTransport& session, const QUrl& base)
        : m_installed(installed), m_session(&session), m_base(base),
          m_check(QString::number(QDateTime::currentSecsSinceEpoch() / 900))
    {
        m_promise.start();
    }

    UpdateRelease::Search future() { return m_promise.future(); }

    // Separate from the constructor because `weak_from_this` and `shared_from_this` work only once
    // a shared pointer owns the object.
    void start()
    {
        m_watcher.setFuture(m_promise.future());
        // The watcher is a member, so a strong reference here would make the search own itself and
        // never be freed.
        QObject::connect(&m_watcher, &QFutureWatcherBase::canceled, [weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->abandon();
        });
        if (!acceptableBase(m_base))
            return finish(UpdateError::network);
        send(QStringLiteral("latest-macos.json"), Method::get, [this](const Answer& answer) { readFeed(answer); });
    }

private:
    enum class Method { get, head };
    // Whether the reply still exists when its answer is taken.
    enum class Ending { live, gone };

    QNetworkRequest request(const QString& file) const
    {
        QUrl address = m_base.resolved(QUrl(file));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("check"), m_check);
        address.setQuery(query);
        QNetworkRequest request(address);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("Cache-Control", "no-cache");
        request.setTransferTimeout(kRequestTimeout);
        return request;
    }

    // Sends one request and calls `then` at most once with its answer. The headers, an overlong
    // body, the end of the reply and its destruction can each conclude it; `answered`, shared by
    // their handlers, lets the first through.
    void send(const QString& file, Method method, std::function<void(const Answer&)> then)
    {
        // The session may have been destroyed between two probes.
        if (!m_session)
            return finish(UpdateFailure::transfer(QNetworkReply::OperationCanceledError));
        QNetworkReply* reply = method == Method::head ? m_session->head(request(file)) : m_session->get(request(file));
        // Qt buffers no more than this, so a server cannot make the feed grow in memory.
        reply->setReadBufferSize(UpdateRelease::kLargestFeed + 1);
        m_reply = reply;
        auto answered = std::make_shared<bool>(false);
        auto conclude = [this, self = shared_from_this(), reply, answered, then](Answer answer, Ending ending = Ending::live) {
            if (*answered)
                return;
            *answered = true;
            // Cleared before `then`, which may send the next request and store its reply here.
            m_reply = nullptr;
            // Aborting from inside the reply's own signal would make it report a second error.
            if (ending == Ending::live) {
                QMetaObject::invokeMethod(reply, [reply] {
                    if (reply->isRunning())
                        reply->abort();
                    reply->deleteLater();
                }, Qt::QueuedConnection);
            }
            then(answer);
        };
        // A status other than 200 decides the request at once; its body is never read.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, conclude, method] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // A HEAD answer has no body to wait for, so its status settles it, 200 included; a GET
            // with 200 waits for its body.
            if (status.isValid() && (status.toInt() != kProbeFound || method == Method::head))
                conclude(Answer{status.toInt(), {}, std::nullopt});
        });
        auto body = std::make_shared<QByteArray>();
        // Reads what has arrived; false once the body has passed the feed limit.
        auto collect = [reply, body] {
            // Asks for at most one byte over the limit in total: a body of 4096 bytes passes, and
            // a 4097th byte is enough to fail it.
            body->append(reply->read(UpdateRelease::kLargestFeed + 1 - body->size()));
            return body->size() <= UpdateRelease::kLargestFeed;
        };
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [conclude, collect, answered] {
            if (!*answered && !collect())
                conclude(Answer{0, {}, UpdateFailure::of(UpdateError::invalidFeed)});
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, conclude, collect, body] {
            if (isTransferError(reply->error()))
                return conclude(Answer{0, {}, UpdateFailure::transfer(reply->error())});
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid())
                return conclude(Answer{0, {}, UpdateFailure::of(UpdateError::network)});
            if (!collect())
                return conclude(Answer{0, {}, UpdateFailure::of(UpdateError::invalidFeed)});
            conclude(Answer{status.toInt(), *body, std::nullopt});
        });
        // A session torn down under the search ends it as a cancelled transfer.
        QObject::connect(reply, &QObject::destroyed, [conclude] {
            // `gone` skips the queued abort and deletion, since the reply is already being
            // destroyed. After an ordinary answer this call finds `answered` set and does nothing.
            conclude(Answer{0, {}, UpdateFailure::transfer(QNetworkReply::OperationCanceledError)}, Ending::gone);
        });
    }

    void readFeed(const Answer& answer)
    {
        if (answer.failure)
            return finish(*answer.failure);
        if (answer.status == kProbeFound) {
            auto release = UpdateRelease::fromManifest(answer.body);
            if (!release)
                return finish(release.error());
            // A feed that offers nothing newer is a final answer: no probes follow.
            if (release.value().version > m_installed)
                return finish(std::optional<UpdateRelease>(std::move(release).value()));
            return finish(std::optional<UpdateRelease>());
        }
        // Only a 404 counts as a missing feed and starts the probes; another status, such as 500,
        // ends the search.
        if (answer.status != kMissing)
            return finish(UpdateError::network);
        m_candidates = m_installed.candidates();
        probeNext();
    }

    // Probes one candidate per call, in the order `candidates` gives. A 404 moves on, a 200 ends
    // the search with that version, without digest or size, and another status or a failure ends
    // it with an error.
    void probeNext()
    {
        if (m_next >= m_candidates.size())
            return finish(std::optional<UpdateRelease>());
        // The watcher's signal comes through the event loop, so a cancellation may be visible here
        // before `abandon` has been called.
        if (m_promise.isCanceled())
            return abandon();
        const UpdateVersion candidate = m_candidates[m_next++];
        const QString file = QStringLiteral("Tessera-v") + candidate.description() + QStringLiteral("-macos-universal.dmg");
        send(file, Method::head, [this, candidate](const Answer& answer) {
            if (answer.failure)
                return finish(*answer.failure);
            if (answer.status == kMissing)
                return probeNext();
            if (answer.status == kProbeFound)
                return finish(std::optional<UpdateRelease>(UpdateRelease{candidate, std::nullopt, std::nullopt}));
            finish(UpdateError::network);
        });
    }

    void finish(Found result)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_promise.addResult(std::move(result));
        m_promise.finish();
    }

    // The caller cancelled: stop the request under way and send nothing more.
    void abandon()
    {
        if (m_finished)
            return;
        // Set before the abort, because `abort` emits `finished` at once and its handler leads
        // back to `finish`, which must then do nothing.
        m_finished = true;
        if (m_reply)
            m_reply->abort();
        m_promise.finish();
    }

    UpdateVersion m_installed;
    QPointer<UpdateTransport> m_session;
    QUrl m_base;
    QString m_check;
    QList<UpdateVersion> m_candidates;
    qsizetype m_next = 0;
    QPointer<QNetworkReply> m_reply;
    bool m_finished = false;
    QPromise<Found> m_promise;
    QFutureWatcher<Found> m_watcher;
};

}

// The future is taken before `start`, which may already finish it when the base is refused. The
// local pointer ends here; the pending reply's handlers carry the search on.
UpdateRelease::Search UpdateRelease::latest(const UpdateVersion& installed, UpdateTransport& session, const QUrl& base)
{
    auto search = std::make_shared<ReleaseSearch>(installed, session, base);
    UpdateRelease::Search future = search->future();
    search->start();
    return future;
}

}
