// Preparing and installing an update of 100 MiB in 2,000 files. `install` runs on the main thread
// while the interface waits. Goal: `install` under 300 ms with a warm cache.
#include "ReleaseFixture.h"

#include "updater/UpdatePackage.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>

using namespace tessera;
using tessera::test::ReleaseFixture;

namespace {

constexpr int kFolders = 40;
constexpr int kFilesPerFolder = 50;
constexpr qint64 kTotal = qint64(100) << 20;
const UpdateVersion kInstalled{1, 0, 0};
const UpdateVersion kNext{1, 1, 0};

// The installed bundle, the next bundle and the image made from it, set up once for both
// benchmarks. `fixture` comes first because the initializers after it call it. The unnamed
// namespace keeps this type apart from the other `Release` of the updater benchmarks.
struct Release {
    ReleaseFixture fixture;
    PackageContext context = fixture.context();
    QString target = fixture.path(QStringLiteral("Applications/Tessera.app"));
    QString image = fixture.path(QStringLiteral("images/Tessera-v1.1.0-macos-universal.dmg"));
    UpdateRelease release;

    Release()
    {
        ReleaseFixture::Bundle installed;
        installed.version = kInstalled.description();
        ReleaseFixture::Bundle next;
        next.extra = [](const QString& bundle) { ReleaseFixture::writeRandomFiles(bundle, kTotal, kFolders, kFilesPerFolder); };
        const QString source = fixture.path(QStringLiteral("release/Tessera.app"));
        if (!fixture.makeBundle(target, installed) || !fixture.makeBundle(source, next) || !fixture.makeImage(source, image))
            std::abort();
        release = ReleaseFixture::releaseOf(image, kNext);
        std::fprintf(stderr, "image: %lld bytes\n", static_cast<long long>(*release.size));
    }
};

// The static is built at the first call, which both benchmarks make before their loops, so making
// the image is never timed.
Release& release()
{
    static Release instance;
    return instance;
}

void prepare(benchmark::State& state)
{
    Release& r = release();
    for (auto _ : state) {
        auto prepared = UpdatePackage::prepare(r.image, r.release, kInstalled, r.target, r.context);
        // An update that was prepared but cannot be installed in place also counts as a failure,
        // so the two benchmarks measure the same kind of update.
        if (!prepared || !prepared.value()->inPlace()) {
            state.SkipWithError("prepare failed");
            break;
        }
        state.PauseTiming();
        // Overwriting the result destroys the prepared update while the clock is stopped. Left
        // alone, it would die at the end of the round, after the timing had resumed.
        prepared = UpdateFailure::of(UpdateError::installation); // Removes the staging folder.
        state.ResumeTiming();
    }
    state.SetBytesProcessed(qint64(state.iterations()) * *r.release.size);
}

void install(benchmark::State& state)
{
    Release& r = release();
    // Prepared once, outside the loop, so only `install` is timed. `update` below refers into this
    // result, which therefore has to outlive the loop.
    const auto prepared = UpdatePackage::prepare(r.image, r.release, kInstalled, r.target, r.context);
    if (!prepared || !prepared.value()->inPlace()) {
        state.SkipWithError("prepare failed");
        return;
    }
    const PreparedUpdate& update = *prepared.value();
    for (auto _ : state) {
        if (!UpdatePackage::install(update, kInstalled, r.target, r.context)) {
            state.SkipWithError("install failed");
            break;
        }
        // Swapped back, so that the next round installs the same update again.
        state.PauseTiming();
        // Linux exchanges the two paths in one atomic step, for which both must exist on the same
        // file system. If it fails, later rounds would start from the wrong bundles, so the
        // program stops.
        if (renameat2(AT_FDCWD, QFile::encodeName(update.staged()).constData(), AT_FDCWD, QFile::encodeName(r.target).constData(),
                      RENAME_EXCHANGE)
            != 0)
            std::abort();
        state.ResumeTiming();
    }
}

}

BENCHMARK(prepare)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(install)->Unit(benchmark::kMillisecond)->MinTime(3);
