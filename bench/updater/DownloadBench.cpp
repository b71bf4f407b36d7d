// Downloading a 100 MiB disk image into the update cache and checking its bytes, beside a plain
// QTcpSocket copy of the same body into a file plus OpenSSL's SHA-256 of it in memory. The server
// runs on a thread of its own. Goal: at most 1.5 times the plain copy and hash.
//
// The check road from the feed to `ready` on the same image also reports the main thread's
// longest stall while the image downloads and is prepared. Goal: under 16 ms.
#include "LoopbackServer.h"
#include "ReleaseFixture.h"

#include "updater/ImageDownload.h"
#include "updater/LinkedRoads.h"
#include "updater/Sha256.h"
#include "updater/UpdateCache.h"
#include "updater/UpdateController.h"
#include "updater/UpdateTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <unistd.h>

using namespace tessera;
using tessera::test::LoopbackServer;
using tessera::test::ReleaseFixture;

namespace {

// The 40 folders of 50 files each make the 2,000 files of the release, and 100 << 20 is
// 104,857,600 bytes.
constexpr int kFolders = 40;
constexpr int kFilesPerFolder = 50;
constexpr qint64 kTotal = qint64(100) << 20;
const UpdateVersion kInstalled{1, 2, 3};
const UpdateVersion kNext{1, 3, 0};
// The server scripts its answer under this path, and both `download` and `socketCopy` request it.
// Its folder is the `releaseBase` that `checkRoad` hands to the controller. The version in the
// name must move together with `kNext`.
const QString kImagePath = QStringLiteral("/tessera/Tessera-v1.3.0-macos-universal.dmg");

// The update server on a thread of its own, serving the feed and the image.
class ServerThread : public QThread {
public:
    ServerThread(QByteArray feed, QByteArray image) : m_feed(std::move(feed)), m_image(std::move(image))
    {
        // The thread starts in the constructor's body, when the members that `run` reads already
        // exist. The wait on the future then blocks until the server has a port, so `m_port` is
        // written before anyone can call `port()` and needs no lock.
        start();
        m_port = m_ready.get_future().get();
    }
    // The join has to come before the members go, since `run` works on this object and its server
    // lives on that thread's stack.
    ~ServerThread() override
    {
        quit();
        wait();
    }
    quint16 port() const { return m_port; }

protected:
    void run() override
    {
        // Built here and not in the constructor, so that it belongs to this thread and the `exec`
        // below serves its events.
        LoopbackServer server;
        LoopbackServer::Response feed;
        feed.body = m_feed;
        server.script("GET", QStringLiteral("/tessera/latest-macos.json"), feed);
        LoopbackServer::Response image;
        image.body = m_image;
        server.script("GET", kImagePath, image);
        // Released only after both answers are scripted, so no client can learn the port before
        // the server knows what to reply.
        m_ready.set_value(server.port());
        exec();
    }

private:
    QByteArray m_feed;
    QByteArray m_image;
    std::promise<quint16> m_ready;
    quint16 m_port = 0;
};

// The longest gap between the turns of the main thread's event loop while it runs, in
// milliseconds, seen by a timer due every millisecond.
class StallWatch {
public:
    StallWatch()
    {
        // Qt's default coarse timer may shift its timeouts, which would blur gaps of a few
        // milliseconds.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        // Each timeout books the time since the previous one and restarts the clock in the same
        // step, so no time falls between two gaps.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
        m_clock.start();
        m_timer.start();
    }
    // Takes off the 1 ms the timer waits anyway: a gap of 17 ms counts as a stall of 16. The floor
    // of 0 covers a watch whose timer has not fired yet.
    double longest() const { return double(std::max<qint64>(m_longest - 1, 0)); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// A signed release of 100 MiB in 2,000 files, its image, an installed 1.2.3 and the server.
struct Release {
    // Has to stay the first member, because the initializers of the context and the paths below
    // call it.
    ReleaseFixture fixture;
    PackageContext context = fixture.context();
    QString target = fixture.path(QStringLiteral("Applications/Tessera.app"));
    QString image = fixture.path(QStringLiteral("images/Tessera-v1.3.0-macos-universal.dmg"));
    QString cache = fixture.path(QStringLiteral("cache/updates"));
    UpdateRelease release;
    QByteArray bytes;
    // Declared last and therefore destroyed first, so the server thread has ended before the
    // fixture goes.
    std::unique_ptr<ServerThread> server;

    Release()
    {
        ReleaseFixture::Bundle installed;
        installed.version = kInstalled.description();
        ReleaseFixture::Bundle next;
        next.version = kNext.description();
        next.extra = [](const QString& bundle) { ReleaseFixture::writeRandomFiles(bundle, kTotal, kFolders, kFilesPerFolder); };
        const QString source = fixture.path(QStringLiteral("release/Tessera.app"));
        // A failure ends the program, as there is no benchmark state here to report it to.
        if (!fixture.makeBundle(target, installed) || !fixture.makeBundle(source, next) || !fixture.makeImage(source, image))
            std::abort();
        release = ReleaseFixture::releaseOf(image, kNext);
        QFile file(image);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        bytes = file.readAll();
        // Gives `{"version": "1.3.0", "sha256": "…", "size": …}`. Hash and size come from the
        // release computed from the image, but the version is written out and has to be changed
        // along with `kNext`.
        const QByteArray feed = R"({"version": "1.3.0", "sha256": ")" + release.sha256->toLatin1() + R"(", "size": )"
                                + QByteArray::number(*release.size) + "}";
        server = std::make_unique<ServerThread>(feed, bytes);
        std::fprintf(stderr, "image: %lld bytes\n", static_cast<long long>(bytes.size()));
    }

    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server->port()) + path); }
};

// Built on the first call and then shared by the three benchmarks. The library may call a
// benchmark function several times to settle its iteration count, and the image is still made only
// once. Each benchmark calls this ahead of its loop, which keeps the building out of the timing.
Release& release()
{
    static Release instance;
    return instance;
}

void download(benchmark::State& state)
{
    Release& r = release();
    UpdateTransport session;
    // With one thread, work given to the pool runs one piece at a time.
    QThreadPool writer;
    writer.setMaxThreadCount(1);
    const auto cache = UpdateCache::open(r.cache, UpdateCache::Creation::create);
    if (!cache) {
        state.SkipWithError("no cache folder");
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        ImageDownload fetch(session, writer, r.url(kImagePath), cache.value(), QStringLiteral("Tessera-v1.3.0-macos-universal.dmg"), r.release.size);
        QEventLoop loop;
        bool stored = false;
        // Created just before the start, so whatever `start` does on the main thread before the
        // loop turns is part of the first gap.
        StallWatch watch;
        fetch.start({}, [&](UpdateResult<void> outcome) {
            stored = outcome.ok();
            loop.quit();
        });
        loop.exec();
        longest = std::max(longest, watch.longest());
        // The check of the stored file is timed on purpose, as the counterpart of the hash in
        // `socketCopy`.
        if (!stored || !r.release.checkBytes(cache->filePath(QStringLiteral("Tessera-v1.3.0-macos-universal.dmg")))) {
            state.SkipWithError("the download failed");
            break;
        }
        // The stored image is removed off the clock, so that the next round begins without it.
        state.PauseTiming();
        cache->remove(QStringLiteral("Tessera-v1.3.0-macos-universal.dmg"));
        state.ResumeTiming();
    }
    // The worst gap over all rounds, not an average.
    state.counters["longest stall ms"] = longest;
    state.SetBytesProcessed(qint64(state.iterations()) * r.bytes.size());
}

void socketCopy(benchmark::State& state)
{
    Release& r = release();
    const QString copy = r.fixture.path(QStringLiteral("copy.dmg"));
    // One buffer of 1 MiB serves every round. It can stay uninitialized because only the bytes
    // just read into it are written out.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (auto _ : state) {
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        QTcpSocket socket;
        QEventLoop loop;
        QByteArray head;
        bool body = false;
        qint64 written = 0;
        QObject::connect(&socket, &QTcpSocket::connected, [&] {
            socket.write("GET " + kImagePath.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        });
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
            while (socket.bytesAvailable() > 0) {
                if (!body) {
                    // The head is gathered across reads, so a blank line split between two of them
                    // is still found. Body bytes that came along are kept: with a head of 120
                    // bytes in a read of 4096, `end` is 116 and the 3976 bytes from 120 on go to
                    // the file.
                    head += socket.read(4096);
                    const qsizetype end = head.indexOf("\r\n\r\n");
                    if (end < 0)
                        continue;
                    body = true;
                    const QByteArray start = head.mid(end + 4);
                    file.write(start);
                    written += start.size();
                    continue;
                }
                const qint64 count = socket.read(buffer.data(), buffer.size());
                file.write(buffer.constData(), count);
                written += count;
            }
            // The end is known from the image's size in memory, so the response's own length
            // header need not be parsed.
            if (written >= r.bytes.size())
                loop.quit();
        });
        socket.connectToHost(QStringLiteral("127.0.0.1"), r.server->port());
        loop.exec();
        // `QFile` buffers writes, so closing here puts the last of them inside the timed round.
        file.close();
        benchmark::DoNotOptimize(Sha256::of(r.bytes));
    }
    state.SetBytesProcessed(qint64(state.iterations()) * r.bytes.size());
}

void checkRoad(benchmark::State& state)
{
    Release& r = release();
    double longest = 0;
    for (auto _ : state) {
        UpdateEnvironment environment;
        environment.settings = std::make_shared<QSettings>(r.fixture.path(QStringLiteral("settings.ini")), QSettings::IniFormat);
        environment.cache = r.cache;
        environment.releaseBase = r.url(QStringLiteral("/tessera/"));
        environment.bundle = r.target;
        environment.current = kInstalled;
        environment.package = r.context;
        environment.roads = [] { return std::make_unique<LinkedRoads>(); };
        UpdateController controller(std::move(environment));
        QEventLoop loop;
        // The loop runs on through the stages in between and ends at either final one. Which of
        // the two it was is checked after the loop.
        QObject::connect(&controller, &UpdateController::stageChanged, [&] {
            const auto kind = controller.stage().kind;
            if (kind == UpdateController::Stage::Kind::ready || kind == UpdateController::Stage::Kind::failed)
                loop.quit();
        });
        StallWatch watch;
        controller.begin();
        loop.exec();
        longest = std::max(longest, watch.longest());
        if (controller.stage().kind != UpdateController::Stage::Kind::ready) {
            state.SkipWithError("the check failed");
            break;
        }
        state.PauseTiming();
        controller.cancel(); // The staging folder goes with the update.
        // The downloaded image goes as well, so that the next round starts with none in the cache.
        QFile::remove(r.cache + QStringLiteral("/Tessera-v1.3.0-macos-universal.dmg"));
        state.ResumeTiming();
    }
    state.counters["longest stall ms"] = longest;
}

}

// Wall time is used because much of the work happens on other threads or is spent waiting for the
// socket, which the main thread's CPU time would not show.
BENCHMARK(download)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(socketCopy)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(checkRoad)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
