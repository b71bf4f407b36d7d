// The byte check of a 256 MiB image beside OpenSSL's SHA-256 of the same bytes in memory.
// Goal: the check runs at 90 % of the in-memory speed or better.
#include "updater/Sha256.h"
#include "updater/UpdateRelease.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace tessera;

namespace {

// Holds the same bytes in memory and in a file, so both benchmarks hash identical input; the
// temporary folder removes the file when this is destroyed.
struct Image {
    QTemporaryDir folder;
    QByteArray bytes;
    QString path;
    QString digest;

    Image()
    {
        bytes.resize(UpdateRelease::kLargestImage);
        // The fixed seed gives the same bytes, and so the same digest, on each run.
        QRandomGenerator generator(12);
        // fillRange counts 32-bit words, not bytes: 256 MiB is 67,108,864 words.
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        path = folder.filePath(QStringLiteral("Tessera-v1.2.3-macos-universal.dmg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
        // Taken from the memory copy, so a file that differed from it would not match this digest.
        digest = Sha256::text(Sha256::of(bytes));
    }
};

Image& image()
{
    // Built on the first call, which both benchmarks make before their timed loop, so filling and
    // writing the image is not counted.
    static Image instance;
    return instance;
}

void inMemory(benchmark::State& state)
{
    const QByteArray& bytes = image().bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(Sha256::of(bytes));
    // Turns the time into bytes per second, the figure to compare between the two benchmarks.
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

void checkBytes(benchmark::State& state)
{
    const UpdateRelease release{{1, 2, 3}, image().digest, image().bytes.size()};
    for (auto _ : state) {
        if (!release.checkBytes(image().path))
            state.SkipWithError("the check failed");
    }
    state.SetBytesProcessed(qint64(state.iterations()) * image().bytes.size());
}

}

BENCHMARK(inMemory)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(checkBytes)->Unit(benchmark::kMillisecond)->MinTime(3);
