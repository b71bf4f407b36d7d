#pragma once

#include "FakeUpdateHost.h"
#include "LoopbackServer.h"
#include "ReleaseFixture.h"

#include "platform/ManualClock.h"
#include "updater/UpdateController.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessera::test {

// The stage as a short text for test messages: "downloading 0.5", "failed networkError".
QString describe(const UpdateController::Stage& stage);
QStringList describe(const QList<UpdateController::Stage>& stages);

// An installed 1.2.3 in a temporary folder, its update server on 127.0.0.1 and the update
// controller on a ManualClock, with temporary settings and cache folders and a fake host. The
// controller's requests to reveal, relaunch and quit are recorded, and so is every stage.
class RoadTest : public ::testing::Test {
protected:
    using Kind = UpdateController::Stage::Kind;
    using Stage = UpdateController::Stage;
    using Response = LoopbackServer::Response;

    static const UpdateVersion kInstalled;
    static const UpdateVersion kNext;
    static constexpr double kNow = 1'700'000'000;

    void SetUp() override;
    void TearDown() override;

    QString path(const QString& relative) const { return m_release->path(relative); }
    // The application of the release on offer, 1.3.0 unless changed.
    static ReleaseFixture::Bundle next();
    // A signed bundle of its own folder and its disk image, outside the cache.
    QString makeImage(const ReleaseFixture::Bundle& values = next(), ReleaseFixture::Signer signer = ReleaseFixture::Signer::release);
    // The feed names the release of `image` as `version`, and the server has the image.
    void offer(const QString& image, const UpdateVersion& version = kNext, Response::Mode mode = Response::Mode::normal);
    void serveFeed(const QByteArray& document);
    void serveImage(const UpdateVersion& version, const Response& response);
    static QByteArray feed(const UpdateVersion& version, const QString& sha256, qint64 size);
    static QString imageName(const UpdateVersion& version);
    static QString imagePath(const UpdateVersion& version);
    // The image in the controller's cache folder.
    QString cachedImage(const UpdateVersion& version = kNext) const;

    // Makes the controller, replacing one made before; `change` adjusts its environment first.
    void makeController(const std::function<void(UpdateEnvironment&)>& change = {});
    // Runs the event loop until the running road has ended; false when it has not within a minute.
    bool settle();
    bool waitForStage(Kind kind);
    // Runs the event loop for the moment that queued calls need, without time passing on the clock.
    static void spin();

    // A digest of every entry of the installed bundle: names, kinds, modes and contents.
    QByteArray installedDigest() const;
    static QByteArray treeDigest(const QString& root);
    // Whatever a road may leave behind: temporary downloads in the cache folder, mount folders,
    // staging folders, attached images.
    QStringList leftovers() const;
    // Requests the server should never have seen: any method but GET and HEAD, a path other than
    // the feed and the images, the image with a query, the feed without one.
    QStringList forbiddenRequests() const;
    // "METHOD path" of every request.
    QStringList requestLines() const;
    // How many times the image of `version` was asked for.
    int imageRequests(const UpdateVersion& version = kNext) const;

    // The download's fractions among the stages so far, in order.
    QList<double> fractions() const;
    // The stages so far without the download's fractions, each once in a row.
    QStringList steps() const;

    // The version text of the installed bundle.
    QString installedVersion() const;

    std::unique_ptr<ReleaseFixture> m_release;
    PackageContext m_context;
    std::unique_ptr<LoopbackServer> m_server;
    ManualClock m_clock{100};
    double m_now = kNow;
    QString m_target;
    QString m_cache;
    QString m_runtime;
    QString m_settings;
    std::unique_ptr<FakeUpdateHost> m_host;
    std::unique_ptr<TestableUpdateController> m_controller;
    // "reveal PATH", "relaunch PATH", "quit".
    QStringList m_requests;
    UpdateResult<qint64> m_relaunch = qint64(1);
    QList<Stage> m_stages;
    int m_images = 0;
};

}
