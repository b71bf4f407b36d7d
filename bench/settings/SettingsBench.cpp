// The settings window over a library of 2,000 sample applications, on the offscreen platform:
// from creating and showing it to its first painted frame (the first time in the process, and
// again after it was closed), one change of tab to its painted frame, and the About tab from the
// click to its painted frame.
#include "BenchWindow.h"

#include "platform/LoginItem.h"
#include "platform/ManualClock.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsSidebar.h"
#include "settings/SettingsView.h"
#include "settings/SidebarRow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace tessera;

using bench::PaintProbe;
using bench::waitForPaint;

struct Shelf {
    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<Library> library = bench::readyLibrary(folder, 2000, clock);
    bench::NoTriggers triggers;
    SettingsNavigation navigation;
    bench::Host host;
    std::unique_ptr<LoginItem> login = std::make_unique<LoginItem>(LoginItem::standard());

    static Shelf& shared()
    {
        static Shelf shelf;
        return shelf;
    }
};

std::unique_ptr<SettingsView> g_view;
PaintProbe g_probe;

void openWindow()
{
    Shelf& shelf = Shelf::shared();
    g_view = std::make_unique<SettingsView>(*shelf.library, shelf.triggers, shelf.navigation, shelf.host, *shelf.login, shelf.clock);
    g_view->installEventFilter(&g_probe);
    const int before = g_probe.paints;
    g_view->show();
    waitForPaint(g_probe, before);
}

// The window the later benchmarks use, opened when none is yet.
SettingsView& window()
{
    if (!g_view)
        openWindow();
    return *g_view;
}

void BM_FirstShowToFirstFrame(benchmark::State& state)
{
    Shelf::shared();
    for (auto _ : state)
        openWindow();
}
// Only the first one in the process is the first.
BENCHMARK(BM_FirstShowToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LaterShowToFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        window().hide();
        QCoreApplication::processEvents();
        const int before = g_probe.paints;
        state.ResumeTiming();
        window().show();
        waitForPaint(g_probe, before);
    }
}
BENCHMARK(BM_LaterShowToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TabChangeToFrame(benchmark::State& state)
{
    const PreferenceTab tabs[] = {PreferenceTab::help, PreferenceTab::general};
    int next = 0;
    window();
    for (auto _ : state) {
        const int before = g_probe.paints;
        QTest::mouseClick(window().sidebar()->row(tabs[next]), Qt::LeftButton);
        waitForPaint(g_probe, before);
        next = 1 - next;
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TabChangeToFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// From a click on the About tab to its painted frame: the tab is built anew each time.
void BM_AboutTabToFrame(benchmark::State& state)
{
    window();
    for (auto _ : state) {
        state.PauseTiming();
        QTest::mouseClick(window().sidebar()->row(PreferenceTab::general), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int before = g_probe.paints;
        state.ResumeTiming();
        QTest::mouseClick(window().sidebar()->row(PreferenceTab::about), Qt::LeftButton);
        waitForPaint(g_probe, before);
    }
}
BENCHMARK(BM_AboutTabToFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        setenv(name, home.path().toUtf8().constData(), 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_view.reset();
    benchmark::Shutdown();
    return 0;
}
