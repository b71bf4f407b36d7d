// The whole launcher view at 1920 × 1080 over the blurred photograph: 500 applications in pages
// of 35 tiles, every icon in the vault's memory. A frame is a step of the animator and a
// synchronous repaint of the stage's window. A page turn stepped at 60 Hz (median and slowest
// frame); a keystroke from its key event to the repainted results (a first letter, then three
// more); and `show` to its first frame, with the page's tile views kept from the last
// presentation and with them dropped by a search the last time.
#include "BenchStage.h"

#include "view/Board.h"
#include "view/QueryBar.h"
#include "view/Stage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

using namespace tessera;

namespace {

constexpr int kApplications = 500;

bench::Arrangement pagesOf35()
{
    QList<Tile> tiles;
    Catalog catalog = bench::namedApplications(kApplications, tiles);
    return {std::move(catalog), groups(tiles, 35)};
}

class Launcher : public bench::BenchStage {
public:
    Launcher() : BenchStage(pagesOf35(), QGuiApplication::primaryScreen()) {}
};

using bench::median;
using bench::slowest;

void BM_StageTurnAt60Hz(benchmark::State& state)
{
    Launcher launcher;
    if (launcher.screen->geometry().size() != QSize(1920, 1080))
        state.SkipWithError("the screen is not 1920 × 1080");
    // Both pages' pictures are made once; a turn moves them.
    launcher.stage->pageTo(1, Stage::Input::pointer);
    launcher.clock.advance(0.5);
    launcher.repaint();
    launcher.stage->pageTo(0, Stage::Input::pointer);
    launcher.clock.advance(0.5);
    launcher.repaint();
    std::vector<double> frames;
    int page = 0;
    for (auto _ : state) {
        page = 1 - page;
        launcher.stage->pageTo(page, Stage::Input::pointer);
        while (launcher.stage->board()->strip().hasAnimations()) {
            QElapsedTimer timer;
            timer.start();
            launcher.clock.advance(1.0 / 60);
            launcher.repaint();
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["median_ms"] = median(frames);
    state.counters["slowest_ms"] = slowest(frames);
    state.counters["frames"] = double(frames.size());
}

void BM_Keystroke(benchmark::State& state)
{
    Launcher launcher;
    const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_S, "S"}, {Qt::Key_T, "t"}, {Qt::Key_U, "u"}, {Qt::Key_D, "d"}};
    std::vector<double> first;
    std::vector<double> more;
    for (auto _ : state) {
        state.PauseTiming();
        launcher.stage->search()->reset(true);
        launcher.stage->reload();
        launcher.repaint();
        state.ResumeTiming();
        for (const auto& [key, text] : keys) {
            QElapsedTimer timer;
            timer.start();
            launcher.press(key, text);
            launcher.repaint();
            (text == keys[0].second ? first : more).push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    if (launcher.stage->search()->text() != "Stud" || launcher.stage->board()->current().isEmpty())
        state.SkipWithError("the keys did not reach the search field");
    state.counters["first_median_ms"] = median(first);
    state.counters["first_slowest_ms"] = slowest(first);
    state.counters["more_median_ms"] = median(more);
    state.counters["more_slowest_ms"] = slowest(more);
    state.counters["results"] = double(launcher.stage->board()->current().size());
}

// Arg 0: the views of the page are kept from the last presentation; 1: a search that found
// nothing dropped them.
void BM_ShowToFirstFrame(benchmark::State& state)
{
    Launcher launcher;
    const bool dropped = state.range(0) == 1;
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        if (dropped) {
            launcher.press(Qt::Key_Q, "q");
            launcher.press(Qt::Key_Z, "z");
            launcher.repaint();
        }
        launcher.stage->disappear();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        launcher.stage->show(launcher.screen);
        launcher.repaint();
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["median_ms"] = median(frames);
    state.counters["slowest_ms"] = slowest(frames);
}

}

BENCHMARK(BM_StageTurnAt60Hz)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ShowToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
