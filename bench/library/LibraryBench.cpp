// The library controller: from construction to ready over 500 sample applications with a stored
// library file, and one layout edit on a layout of 5,000 applications.
#include "library/Library.h"
#include "platform/ManualClock.h"
#include "samples/SampleApps.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using tessera::AppCatalog;
using tessera::ArrangementState;
using tessera::Library;
using tessera::ManualClock;
using tessera::Tile;

// Sample applications in a temporary folder, with the places of a scan pointing into it. Libraries
// built from one shelf share its storage folder, so a later one finds what an earlier one stored.
struct Shelf {
    QTemporaryDir folder;
    AppCatalog::Places places;

    explicit Shelf(int count)
    {
        const QString applications = folder.path() + QStringLiteral("/Applications");
        if (!tessera::samples::writeSamples(applications, count))
            qFatal("cannot write the sample applications");
        places = {folder.path() + QStringLiteral("/System"), applications, folder.path() + QStringLiteral("/home/Applications"),
                  QUrl::fromLocalFile(folder.path() + QStringLiteral("/System/Keychain Access.app"))};
    }

    Library::Setup setup(ManualClock& clock) const
    {
        Library::Setup setup;
        setup.storage = folder.path() + QStringLiteral("/storage");
        setup.places = places;
        setup.roots = places.baseDirectories();
        setup.keychain = AppCatalog::Keychain::skip;
        // Only the address is handed over, so the clock has to outlive the library; the benchmarks
        // declare it first.
        setup.clock = &clock;
        return setup;
    }
};

void waitUntilReady(Library& library)
{
    // The limit of 5 ms ends a turn of the event loop even while events keep coming, so that
    // ready() is asked again.
    while (!library.ready())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_ConstructionToReady(benchmark::State& state)
{
    // Static because the benchmark library may call this function several times while it looks for
    // an iteration count; the samples are written once.
    static Shelf shelf(500);
    ManualClock clock;
    {
        // The stored library file that every start below reads.
        Library first(shelf.setup(clock));
        first.refresh(Library::Refresh::automatic);
        waitUntilReady(first);
        // The file has to be on disk, and this library gone, before the first timed start opens
        // the same storage.
        first.flush();
    }
    for (auto _ : state) {
        // The library is local to the round, so its destruction is timed too.
        Library library(shelf.setup(clock));
        library.refresh(Library::Refresh::automatic);
        waitUntilReady(library);
        benchmark::DoNotOptimize(library.file().layout.grid.pages.size());
    }
}
BENCHMARK(BM_ConstructionToReady)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpdateOn5000Applications(benchmark::State& state)
{
    static Shelf shelf(5000);
    ManualClock clock;
    Library library(shelf.setup(clock));
    library.refresh(Library::Refresh::automatic);
    waitUntilReady(library);
    if (library.catalog().size() != 5000)
        qFatal("expected 5000 applications, found %lld", qlonglong(library.catalog().size()));
    const Tile tile = library.file().layout.grid.pages.first().first();
    // Rounds 0, 1 and 2 set "Name 0", "Name 1" and "Name 0".
    qint64 round = 0;
    for (auto _ : state) {
        // Every round is a real change: a new name for the first tile.
        library.rename(tile, QStringLiteral("Name %1").arg(round++ % 2));
    }
    state.counters["pages"] = double(library.file().layout.grid.pages.size());
}
BENCHMARK(BM_UpdateOn5000Applications)->Unit(benchmark::kMicrosecond);

// The part of an update that the layout model does: one reconciliation of the unchanged layout.
void BM_ReconcileOf5000Applications(benchmark::State& state)
{
    // A shelf of its own, apart from the static one in the benchmark above, so the renames stored
    // there do not reach this layout.
    static Shelf shelf(5000);
    ManualClock clock;
    Library library(shelf.setup(clock));
    library.refresh(Library::Refresh::automatic);
    waitUntilReady(library);
    for (auto _ : state) {
        // Each round reconciles a fresh copy and leaves the library's own layout alone; the
        // copying is part of the measured time.
        ArrangementState layout = library.file().layout;
        layout.reconcile(library.catalog(), library.file().settings.language, tessera::Reconciliation::later);
        benchmark::DoNotOptimize(layout.grid.pages.size());
    }
}
BENCHMARK(BM_ReconcileOf5000Applications)->Unit(benchmark::kMicrosecond);


}
