/*
 * Checks how UpdateRelease::latest finds a newer release, against a real HTTP server on the
 * loopback interface. A test scripts the answers, starts the search with an UpdateTransport and
 * waits for it in the event loop, which also drives the server. The result is then compared, and
 * in most tests the server's request log as well, because the requests that must not be sent
 * matter as much as the answer. The later tests cover broken transfers, refused addresses,
 * cancelling and a transport destroyed during a search.
 */
#include "LoopbackServer.h"

#include "updater/UpdateRelease.h"
#include "updater/UpdateTransport.h"

#include "support/QtPrinting.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tessera;
using tessera::test::LoopbackServer;
using Response = LoopbackServer::Response;

namespace {

const QString kFeed = QStringLiteral("/tessera/latest-macos.json");
// 64 hexadecimal digits, the length of a SHA-256 digest. No image is downloaded here, so it need
// not belong to any content.
const QByteArray kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

QString image(const char* version)
{
    return QStringLiteral("/tessera/Tessera-v%1-macos-universal.dmg").arg(QLatin1String(version));
}

Response answer(int status, const QByteArray& body)
{
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

Response feed(const char* version)
{
    return answer(200, R"({"version": ")" + QByteArray(version) + R"(", "sha256": ")" + kDigest + R"(", "size": 1000})");
}

Response status(int code)
{
    Response response;
    response.status = code;
    // With a target to go to, a redirect that was followed would show up in the log as a request
    // for /elsewhere/.
    if (code == 301 || code == 302)
        response.headers.insert("Location", "/elsewhere/");
    return response;
}

using Found = UpdateResult<std::optional<UpdateRelease>>;

// Waits in the event loop, without which neither the server nor the transport would get on. A
// search that times out or ends without exactly one result gives the installation error, which no
// test here expects, so it fails the comparison instead of blocking in result().
Found await(UpdateRelease::Search search)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return search.isFinished(); }, 20000));
    return search.isFinished() && search.resultCount() == 1 ? search.result() : Found(UpdateError::installation);
}

// The requests of the log as "METHOD path".
QStringList requests(const LoopbackServer& server)
{
    QStringList result;
    for (const auto& request : server.log())
        result.append(QString::fromLatin1(request.method) + u' ' + request.path);
    return result;
}

}

TEST(ReleaseSearch, FeedAndProbes)
{
    // With 1.2.5 installed and no feed, the probes ask for 1.2.8, 1.2.7 and 1.2.6 in that order
    // and stop at the first image found.
    const UpdateVersion installed{1, 2, 5};
    const std::optional<UpdateRelease> none;
    const auto network = UpdateFailure::of(UpdateError::network);
    // The rows separate a missing feed from a failing one: an unscripted feed is answered 404 and
    // leads to the probes, while 302, 500 or broken JSON ends the search after one request.
    struct Case {
        const char* name;
        QList<std::pair<QString, Response>> script; // GET for the feed, HEAD for images
        Found result;
        QStringList log;
    } cases[] = {
        {"newer feed", {{kFeed, feed("1.3.0")}}, std::optional(UpdateRelease{{1, 3, 0}, QString::fromLatin1(kDigest), 1000}), {"GET " + kFeed}},
        {"same version, no probe", {{kFeed, feed("1.2.5")}}, none, {"GET " + kFeed}},
        {"older feed", {{kFeed, feed("1.2.4")}}, none, {"GET " + kFeed}},
        {"feed broken", {{kFeed, answer(200, "{")}}, UpdateError::invalidFeed, {"GET " + kFeed}},
        {"feed 302", {{kFeed, status(302)}}, network, {"GET " + kFeed}},
        {"feed 500", {{kFeed, status(500)}}, network, {"GET " + kFeed}},
        {"second candidate", {{image("1.2.7"), status(200)}}, std::optional(UpdateRelease{{1, 2, 7}, std::nullopt, std::nullopt}),
         {"GET " + kFeed, "HEAD " + image("1.2.8"), "HEAD " + image("1.2.7")}},
        {"probe 301 ends probing", {{image("1.2.8"), status(301)}}, network, {"GET " + kFeed, "HEAD " + image("1.2.8")}},
        {"probe 500", {{image("1.2.7"), status(500)}}, network, {"GET " + kFeed, "HEAD " + image("1.2.8"), "HEAD " + image("1.2.7")}},
        {"nothing anywhere", {}, none,
         {"GET " + kFeed, "HEAD " + image("1.2.8"), "HEAD " + image("1.2.7"), "HEAD " + image("1.2.6")}},
    };
    for (const Case& row : cases) {
        // A new server and transport for each row, so that no log entry or open connection carries
        // over.
        LoopbackServer server;
        for (const auto& [path, response] : row.script)
            server.script(path == kFeed ? "GET" : "HEAD", path, response);
        UpdateTransport session;
        const Found result = await(UpdateRelease::latest(installed, session, server.url()));
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(requests(server), row.log) << row.name;
    }
}

TEST(ReleaseSearch, RequestsAskPastEveryCache)
{
    LoopbackServer server;
    UpdateTransport session;
    // The query value is the number of the current quarter hour: 1700000099 seconds give 1888888,
    // and one second later it is 1888889. It is taken before and after the search because such a
    // boundary may pass in between.
    const qint64 before = QDateTime::currentSecsSinceEpoch() / 900;
    const Found found = await(UpdateRelease::latest(UpdateVersion{1, 2, 5}, session, server.url()));
    EXPECT_TRUE(found.ok());
    const qint64 after = QDateTime::currentSecsSinceEpoch() / 900;
    // The feed and three probes, all answered 404, so the loop below sees both kinds of request.
    ASSERT_EQ(server.log().size(), 4);
    for (const auto& request : server.log()) {
        const QUrlQuery query(request.query);
        EXPECT_EQ(query.queryItems().size(), 1);
        const qint64 check = query.queryItemValue(QStringLiteral("check")).toLongLong();
        EXPECT_TRUE(check == before || check == after) << request.query.toStdString();
        EXPECT_EQ(request.headers.value("cache-control"), "no-cache");
    }
}

TEST(ReleaseSearch, FeedIsReadToItsLimitOnly)
{
    const QByteArray valid = feed("1.3.0").body;
    QByteArray exact = valid;
    // Spaces after the opening brace keep the JSON valid, so the 4096 and 4097 byte bodies differ
    // only in length and a refusal must come from the limit.
    exact.insert(1, QByteArray(4096 - valid.size(), ' '));
    QByteArray over = exact;
    over.insert(1, ' ');
    Response endless;
    // This body has no end to wait for, so the search can finish only by giving up on its own.
    endless.mode = Response::Mode::endless;
    struct Case {
        const char* name;
        Response response;
        bool found;
    } cases[] = {
        {"4096 bytes", answer(200, exact), true},
        {"4097 bytes", answer(200, over), false},
        {"endless", endless, false},
    };
    for (const Case& row : cases) {
        LoopbackServer server;
        server.script("GET", kFeed, row.response);
        UpdateTransport session;
        const Found result = await(UpdateRelease::latest(UpdateVersion{1, 2, 5}, session, server.url()));
        if (row.found) {
            EXPECT_TRUE(result.ok() && result.value().has_value()) << row.name;
        } else {
            EXPECT_EQ(result, Found(UpdateError::invalidFeed)) << row.name;
        }
    }
}

TEST(ReleaseSearch, TransferErrorsPassThrough)
{
    LoopbackServer server;
    Response dropped;
    dropped.mode = Response::Mode::dropped;
    server.script("GET", kFeed, dropped);
    UpdateTransport session;
    const Found result = await(UpdateRelease::latest(UpdateVersion{1, 2, 5}, session, server.url()));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().origin, UpdateFailure::Origin::transfer);
    // Qt sends a request once more when the connection closes before any answer.
    EXPECT_FALSE(server.log().isEmpty());
    // A broken connection says nothing about whether the feed exists, so unlike a 404 it must not
    // start the probes.
    EXPECT_EQ(requests(server).filter(QStringLiteral("HEAD")), QStringList());
}

TEST(ReleaseSearch, OnlyHttpsOrLoopback)
{
    LoopbackServer server;
    UpdateTransport session;
    // Localhost by name, another scheme, a folder without its closing slash and a relative
    // address. The first three carry the port of the running server, so a request sent in spite of
    // the refusal could reach its log.
    const QUrl others[] = {
        QUrl(QStringLiteral("http://localhost:%1/tessera/").arg(server.port())),
        QUrl(QStringLiteral("ftp://127.0.0.1:%1/tessera/").arg(server.port())),
        QUrl(QStringLiteral("http://127.0.0.1:%1/tessera").arg(server.port())),
        QUrl(QStringLiteral("tessera/")),
    };
    for (const QUrl& base : others) {
        const Found result = await(UpdateRelease::latest(UpdateVersion{1, 2, 5}, session, base));
        EXPECT_EQ(result, Found(UpdateError::network)) << base.toString().toStdString();
    }
    EXPECT_TRUE(server.log().isEmpty());
}

TEST(ReleaseSearch, CancellingStopsTheProbes)
{
    LoopbackServer server;
    // The first probe's answer is held back for 300 milliseconds, which leaves time to cancel
    // while the request is open.
    Response slow = status(404);
    slow.mode = Response::Mode::slow;
    slow.delay = 300;
    server.script("HEAD", image("1.2.8"), slow);
    UpdateTransport session;
    UpdateRelease::Search search = UpdateRelease::latest(UpdateVersion{1, 2, 5}, session, server.url());
    // Two entries mean that the feed has been answered and the first probe has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.log().size() == 2; }, 10000));
    search.cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return search.isFinished(); }, 10000));
    EXPECT_TRUE(search.isCanceled());
    // A cancelled search delivers no result at all, so it is examined directly and not through
    // await().
    EXPECT_EQ(search.resultCount(), 0);
    // Twice the delay of the held answer, so a probe for 1.2.7 sent after it would be in the log
    // by now.
    QTest::qWait(600);
    EXPECT_EQ(requests(server), (QStringList{"GET " + kFeed, "HEAD " + image("1.2.8")}));
}

TEST(ReleaseSearch, SessionTornDownUnderTheSearch)
{
    LoopbackServer server;
    Response slow = status(404);
    slow.mode = Response::Mode::slow;
    slow.delay = 5000;
    server.script("GET", kFeed, slow);
    auto session = std::make_unique<UpdateTransport>();
    UpdateRelease::Search search = UpdateRelease::latest(UpdateVersion{1, 2, 5}, *session, server.url());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.log().size() == 1; }, 10000));
    // Destroys the transport while the feed request is still unanswered. The search has to end
    // with a cancelled transfer as its result, not stay unfinished or end without one.
    session.reset();
    const Found result = await(search);
    EXPECT_EQ(result, Found(UpdateFailure::transfer(QNetworkReply::OperationCanceledError)));
}
