// One launch in the running launcher over a library of sample applications: from the request
// (a tile activated) to the started process, the bundle read again included, median of 50;
// goal under 15 ms. The answer that tracks the launch follows on the next turn of the event loop
// and is not counted. Build it in the release preset for figures.
#include "samples/SampleApps.h"
#include "shell/Launcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessera;

namespace {

constexpr int kSamples = 30;

bool runUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void BM_Launch(benchmark::State& state)
{
    QTemporaryDir folder;
    if (!folder.isValid() || !samples::writeSamples(folder.filePath("Applications"), kSamples)) {
        state.SkipWithError("no sample applications");
        return;
    }
    Launcher::Services services = Launcher::Services::running(folder.filePath("storage"),
                                                              LaunchContext::parse({"--background"}, folder.path()));
    AppCatalog::Places places;
    places.system = folder.filePath("System");
    places.applications = folder.filePath("Applications");
    places.userApplications = folder.filePath("home/Applications");
    services.library.roots = places.baseDirectories();
    services.library.places = places;
    services.library.keychain = AppCatalog::Keychain::skip;
    services.library.legacyDatabase = std::nullopt;
    services.updates.settings = std::make_shared<QSettings>(folder.filePath("updates.ini"), QSettings::IniFormat);
    services.updates.settings->setValue(QStringLiteral("updates.automatic"), false);
    Launcher launcher(std::move(services));
    launcher.willFinishLaunching();
    launcher.didFinishLaunching();
    if (!runUntil([&] { return launcher.library().ready(); })) {
        state.SkipWithError("the library never got ready");
        return;
    }
    const AppEntry notes = launcher.library().catalog().value(QStringLiteral("com.tessera.sample.notes"));
    for (auto _ : state) {
        state.PauseTiming();
        launcher.present(Launcher::Presentation::standard);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        launcher.launch(notes, std::nullopt);
    }
    // The answer of the last start, outside the timing.
    const qint64 before = launcher.library().file().activity.value(notes.id).count;
    QCoreApplication::processEvents();
    if (launcher.library().file().activity.value(notes.id).count != before + 1)
        state.SkipWithError("the launch did not start");
}
BENCHMARK(BM_Launch)->Iterations(1)->Repetitions(50)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}
