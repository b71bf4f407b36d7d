/*
 * Serves the updater a table of outdated, forged, damaged or oddly answered releases from a
 * loopback server and checks the stage each one ends in. Each row carries a function that prepares
 * files and server answers; the loop runs it after setting up a new server and removing the cache,
 * and before it builds the controller. The controller then checks for an update and, where the row
 * asks for it, installs. The same closing checks follow for each row: the window shows the same
 * stage, the installed bundle is unchanged and nothing is left over.
 */
#include "RoadFixture.h"

#include "updater/FileTree.h"
#include "updater/Sha256.h"
#include "updater/UpdateView.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace tessera;
using tessera::test::describe;
using tessera::test::FakeUpdateHost;
using tessera::test::LoopbackServer;
using tessera::test::ReleaseFixture;
using tessera::test::RoadTest;
using tessera::test::TarWriter;

namespace {

class HostileServerTest : public RoadTest {
protected:
    QByteArray bytesOf(const QString& file)
    {
        QFile source(file);
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        return source.readAll();
    }

    // Leaves the response mode at its default; the rows that need an endless body set the mode on
    // a Response of their own.
    Response answer(int status, const QByteArray& body = {}, QMap<QByteArray, QByteArray> headers = {})
    {
        Response response;
        response.status = status;
        response.body = body;
        response.headers = std::move(headers);
        return response;
    }

    // The feed of a good image under a wrong name, or with numbers of our choice.
    void offerFeed(const QString& image, const UpdateVersion& version)
    {
        // Digest and size are those of the real image, so the feed is truthful about them. Only
        // the feed is served here; the row itself scripts how the image request is answered.
        const UpdateRelease release = ReleaseFixture::releaseOf(image, version);
        serveFeed(feed(version, *release.sha256, *release.size));
    }
};

}

TEST_F(HostileServerTest, EveryRowEndsInItsStageAndLeavesNothingBehind)
{
    // The rows capture these locals by reference and run later in the loop, so the locals have to
    // stay in the same scope as the table.
    const QString good = makeImage();
    const QByteArray goodBytes = bytesOf(good);
    const UpdateVersion probed{1, 2, 6};
    using Serve = std::function<void()>;
    struct Row {
        const char* name;
        Serve serve;
        Stage expected;
        bool install = false;
    };
    const Row rows[] = {
        {"a feed of 1.2.2", [&] { offer(good, UpdateVersion{1, 2, 2}); }, Stage::of(Kind::current)},
        {"a feed of 1.2.3", [&] { offer(good, kInstalled); }, Stage::of(Kind::current)},
        {"an image whose bundle says 1.2.2", [&] {
             // Here the old number sits in the bundle, so the row expects a verification error and
             // not the current stage that an old number in the feed gives above.
             ReleaseFixture::Bundle older = next();
             older.version = QStringLiteral("1.2.2");
             offer(makeImage(older));
         }, Stage::failed(Message::verificationError)},
        {"a signature under another anchor", [&] { offer(makeImage(next(), ReleaseFixture::Signer::foreignAnchor)); },
         Stage::failed(Message::verificationError)},
        {"a signature of another team", [&] { offer(makeImage(next(), ReleaseFixture::Signer::otherTeam)); },
         Stage::failed(Message::verificationError)},
        {"a file changed after signing", [&] {
             const QString bundle = path(QStringLiteral("changed/Tessera.app"));
             ASSERT_TRUE(m_release->makeBundle(bundle, next()));
             // The executable is overwritten before the image is packed, so the download itself is
             // whole and the refusal has to come from the bundle inside it.
             ReleaseFixture::write(bundle + QStringLiteral("/Contents/MacOS/Tessera"), "#!/bin/sh\nexit 1\n", 0755);
             const QString image = path(QStringLiteral("images/changed.dmg"));
             ASSERT_TRUE(m_release->makeImage(bundle, image));
             offer(image);
         }, Stage::failed(Message::verificationError)},
        {"a truncated download", [&] { offer(good, kNext, Response::Mode::truncated); }, Stage::failed(Message::networkError)},
        {"a bad digest", [&] {
             // The size is the true one and only the digest is wrong, so a comparison of lengths
             // alone would let this image through.
             serveFeed(feed(kNext, Sha256::text(Sha256::of("other bytes")), goodBytes.size()));
             serveImage(kNext, answer(200, goodBytes));
         }, Stage::failed(Message::verificationError)},
        {"a feed size over the cap", [&] {
             // One byte over the cap is the smallest size that must be refused. The digest is
             // right, and the failure is an invalid release rather than a failed verification.
             serveFeed(feed(kNext, Sha256::text(Sha256::of(goodBytes)), UpdateRelease::kLargestImage + 1));
             serveImage(kNext, answer(200, goodBytes));
         }, Stage::failed(Message::invalidRelease)},
        {"an endless body", [&] {
             offerFeed(good, kNext);
             Response endless;
             endless.mode = Response::Mode::endless;
             serveImage(kNext, endless);
         }, Stage::failed(Message::networkError)},
        {"an endless body of a probed release", [&] {
             // With the feed answering 404, the release is found through the HEAD request for the
             // image of 1.2.6. No feed means no announced size or digest that could bound the
             // endless body.
             m_server->script("GET", QStringLiteral("/tessera/latest-macos.json"), answer(404));
             m_server->script("HEAD", imagePath(probed), answer(200));
             Response endless;
             endless.mode = Response::Mode::endless;
             serveImage(probed, endless);
         }, Stage::failed(Message::networkError)},
        {"a path escape in the archive", [&] {
             const QString bundle = path(QStringLiteral("escape/Tessera.app"));
             ASSERT_TRUE(m_release->makeBundle(bundle, next()));
             TarWriter payload;
             // The archive holds the proper bundle plus one entry that climbs out of the target
             // folder. The whole payload is signed afterwards, so the signature does not give it
             // away.
             payload.tree(bundle, QStringLiteral("Tessera.app")).file(QStringLiteral("../escaped"), "x");
             const QString image = path(QStringLiteral("images/escape.dmg"));
             ASSERT_TRUE(m_release->signPayload(payload.finish(), image));
             offer(image);
         }, Stage::failed(Message::verificationError)},
        {"a redirected feed", [&] {
             m_server->script("GET", QStringLiteral("/tessera/latest-macos.json"),
                              answer(301, {}, {{"Location", "/elsewhere/latest-macos.json"}}));
             // The new place holds a good feed, so a client that followed the redirect would get
             // past the network error expected here.
             m_server->script("GET", QStringLiteral("/elsewhere/latest-macos.json"), answer(200, feed(kNext, Sha256::text(Sha256::of(goodBytes)), goodBytes.size())));
         }, Stage::failed(Message::networkError)},
        {"a redirected image", [&] {
             offerFeed(good, kNext);
             serveImage(kNext, answer(302, {}, {{"Location", "/elsewhere/" + imageName(kNext).toLatin1()}}));
             m_server->script("GET", QStringLiteral("/elsewhere/") + imageName(kNext), answer(200, goodBytes));
         }, Stage::failed(Message::networkError)},
        {"206", [&] {
             offerFeed(good, kNext);
             // The partial answer is consistent in itself, 100 bytes labelled 0-99 of the full
             // size, so it has to be refused for its status or its missing rest.
             serveImage(kNext, answer(206, goodBytes.left(100), {{"Content-Range", "bytes 0-99/" + QByteArray::number(goodBytes.size())}}));
         }, Stage::failed(Message::networkError)},
        {"304", [&] {
             offerFeed(good, kNext);
             serveImage(kNext, answer(304));
         }, Stage::failed(Message::networkError)},
        {"a library error at install", [&] {
             offer(good);
             // A library whose folder cannot be made fails its save, and with it the swap.
             test::writeFile(path(QStringLiteral("blocked")), "a file, not a folder");
             // The host is replaced before the loop calls makeController, so the controller is
             // built on this one. The loop does not put the old host back, so a row added below
             // would run with the failing library too.
             m_host = std::make_unique<FakeUpdateHost>(path(QStringLiteral("blocked/library")), m_clock);
             m_host->setLanguage(Language::italian);
         }, Stage::failed(Message::installationError), true},
    };
    // Taken once before the loop, so each row is compared with the bundle as it was before any
    // update was tried.
    const QByteArray installed = installedDigest();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows script the same paths, such as the feed, so a new server keeps the answers of one
        // row from reaching the next.
        m_server = std::make_unique<LoopbackServer>();
        // The install row leaves its image in the cache, and an image from an earlier row could
        // stand in for a download. Removing a missing folder succeeds, so the first row needs no
        // special case.
        ASSERT_TRUE(FileTree::remove(m_cache).ok());
        m_requests.clear();
        // An ASSERT inside a row's function returns from that function only; the loop goes on and
        // the test is still marked as failed.
        row.serve();
        makeController();
        // Cleared after the controller is built, so the stages printed on a mismatch start with
        // the check.
        m_stages.clear();
        m_controller->check();
        ASSERT_TRUE(settle());
        if (row.install) {
            // The row must have passed download and verification first; otherwise an error from
            // the check could pass for one from the install.
            ASSERT_EQ(m_controller->stage().kind, Kind::ready);
            m_controller->install();
            ASSERT_TRUE(settle());
            EXPECT_EQ(m_controller->pending(), nullptr);
        }
        EXPECT_EQ(describe(m_controller->stage()), describe(row.expected)) << describe(m_stages).join(u',').toStdString();
        ASSERT_TRUE(m_controller->windowVisible());
        // The cast is unchecked and relies on the window being an UpdateView; the assertion above
        // makes sure that a window is showing before it is used.
        EXPECT_EQ(static_cast<UpdateView*>(m_controller->window())->state().stage, row.expected) << "shown in the window";
        EXPECT_EQ(installedDigest(), installed);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
        EXPECT_TRUE(m_requests.isEmpty()) << m_requests.join(u',').toStdString();
        // A failed image goes; one that failed only at the swap stays for the next try.
        EXPECT_EQ(QDir(m_cache).entryList(QDir::Files | QDir::Hidden).isEmpty(), !row.install);
        EXPECT_TRUE(forbiddenRequests().isEmpty()) << forbiddenRequests().join(u',').toStdString();
        // The final stage alone would not show a redirect that was followed and then failed, so
        // the server's own record of requests is searched as well.
        EXPECT_FALSE(requestLines().join(u',').contains(QStringLiteral("/elsewhere/")));
        // The controller goes before the next row replaces the server, removes the cache or swaps
        // the host under it.
        m_controller.reset();
    }
}
