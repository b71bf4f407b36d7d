// Encoding and saving, and reading, decoding and validating, a large library, beside nlohmann's own
// parse and dump of the same bytes: the codec's overhead is the ratio of the two.
#include "model/LayoutBackup.h"
#include "model/LibraryFileCodec.h"
#include "model/Persistence.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

using namespace tessera;

namespace {

// 5,000 applications on 150 pages, 300 of the tiles folders of five, 5,000 history entries.
const LibraryFile& largeLibrary()
{
    // Built once and shared, so every benchmark works on equal data; nothing in it is random, and
    // Save() changes a copy.
    static const LibraryFile file = [] {
        LibraryFile library;
        library.initialized = true;
        const auto app = [](int i) { return QStringLiteral("com.vendor%1.application-%2").arg(i % 97).arg(i); };
        QList<Tile> tiles;
        // Folders take the first numbers, folder 2 the applications 10 to 14; 1,500 end up in
        // folders and 3,500 stand alone, which makes 3,800 tiles.
        int next = 0;
        for (int folder = 0; folder < 300; ++folder) {
            Tile tile{QStringLiteral("group:%1-6A38-4C3B-9D0E-6C1E4C1B4A11").arg(folder, 8, 16, QLatin1Char('0')).toUpper(),
                      QStringLiteral("Folder %1/%2").arg(folder).arg(folder % 7), folder % 3 == 0 ? std::optional(Message::utilities) : std::nullopt, {}};
            for (int member = 0; member < 5; ++member)
                tile.children.append(app(next++));
            tiles.append(tile);
        }
        while (next < 5000)
            tiles.append(Tile::app(app(next++)));
        // A fixed shuffle spreads the folders among the applications: i = 1 swaps with 7919 % 3800
        // = 319. Swapping only moves tiles, so none is lost or doubled.
        for (qsizetype i = 0; i < tiles.size(); ++i)
            std::swap(tiles[i], tiles[(i * 7919) % tiles.size()]);
        // Rounds up to stay within 150 pages: 3,949 / 150 gives 26 tiles a page, enough for 147
        // pages, where 25 would need 152.
        const qsizetype perPage = (tiles.size() + 149) / 150;
        library.layout.grid.pages = groups(tiles, perPage);
        for (int i = 0; i < 5000; ++i)
            library.activity.insert(app(i), Activity{1700000000.0 + i * 0.37, i % 50});
        for (int i = 0; i < 100; ++i)
            library.layout.aliases.insert(app(i * 3), QStringLiteral("Name %1").arg(i));
        for (int i = 0; i < 50; ++i)
            library.layout.hidden.insert(QStringLiteral("com.hidden.application-%1").arg(i));
        library.settings.customSources = {QUrl::fromLocalFile(QStringLiteral("/opt/Applications/"))};
        return library;
    }();
    return file;
}

const QByteArray& largeBytes()
{
    // The input of the parsing benchmarks and, through its size, the common measure of throughput
    // for all of them.
    static const QByteArray bytes = *LibraryFileCodec::encode(largeLibrary());
    return bytes;
}

void NlohmannParse(benchmark::State& state)
{
    // Taken before the loop, so that the encoding on first use is not timed.
    const QByteArray& bytes = largeBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(bytes.cbegin(), bytes.cend()));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void NlohmannDump(benchmark::State& state)
{
    const nlohmann::json document = nlohmann::json::parse(largeBytes().cbegin(), largeBytes().cend());
    for (auto _ : state)
        benchmark::DoNotOptimize(document.dump());
    state.SetBytesProcessed(state.iterations() * largeBytes().size());
}

void DecodeAndValidate(benchmark::State& state)
{
    const QByteArray& bytes = largeBytes();
    for (auto _ : state) {
        FileResult<LibraryFile> file = LibraryFileCodec::decode(bytes);
        // validated() belongs to the backup type, so the decoded layout is wrapped in one; this
        // step is timed together with the decoding.
        benchmark::DoNotOptimize(LayoutBackup{1, file->layout}.validated().ok());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void Encode(benchmark::State& state)
{
    const LibraryFile& file = largeLibrary();
    for (auto _ : state)
        benchmark::DoNotOptimize(LibraryFileCodec::encode(file));
    state.SetBytesProcessed(state.iterations() * largeBytes().size());
}

// Persistence::read() of a folder holding the large "Library.json": read, decode, validate.
void Read(benchmark::State& state)
{
    QTemporaryDir folder;
    const Persistence store(folder.path());
    (void)store.save(largeLibrary(), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.read());
    state.SetBytesProcessed(state.iterations() * largeBytes().size());
}

// Persistence::save() of the large library: encode, compare with the file on disk, and for a
// changed library back up the old bytes; each write is synced. Range 0: unchanged; 1: changed.
void Save(benchmark::State& state)
{
    // The folder starts empty, so the first save of a run writes the file even for range 0; the
    // later ones find equal bytes.
    QTemporaryDir folder;
    const Persistence store(folder.path());
    LibraryFile other = largeLibrary();
    // The only difference between the two libraries that take turns below.
    other.page = 1;
    bool flip = false;
    for (auto _ : state) {
        // For range 1 this goes true, false, true, so each save differs from the file on disk; for
        // range 0 it stays false.
        flip = state.range(0) == 1 && !flip;
        benchmark::DoNotOptimize(store.save(flip ? other : largeLibrary(), false).ok());
    }
    state.SetBytesProcessed(state.iterations() * largeBytes().size());
}

}

// Benchmarks run in the order of their registration: the reading side first, then the writing
// side, each headed by nlohmann's plain figure.
BENCHMARK(NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeAndValidate)->Unit(benchmark::kMillisecond);
BENCHMARK(Read)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannDump)->Unit(benchmark::kMillisecond);
BENCHMARK(Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

