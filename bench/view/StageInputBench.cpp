// The launcher view's input at 2560 × 1440 over the blurred photograph: full pages of 35 tiles,
// the first holding a folder of 35 applications, every icon in the vault's memory. A step or a
// frame is the handling of the event or of the animator's step and a synchronous repaint of the
// stage's window. A pointer dragging the pages on empty space, one move at a time; and a click
// on the folder to its first frame, then its zoom and fade stepped at 60 Hz, with the folder's
// tile views kept from its last opening and made anew. The first iteration makes every view and
// label for the first time in the process.
#include "BenchStage.h"

#include "view/Board.h"
#include "view/Glass.h"
#include "view/SolidView.h"
#include "view/TileView.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

using namespace tessera;

namespace {

constexpr int kFolderChildren = 35;
constexpr int kPages = 14;
const QString kFolder = QStringLiteral("group:bench");

const QSize kScreen(2560, 1440);

bench::Arrangement folderFirst()
{
    QList<Tile> tiles;
    Catalog catalog = bench::namedApplications(kFolderChildren + 34 + (kPages - 1) * 35, tiles);
    Tile folder{kFolder, QStringLiteral("Bench"), std::nullopt, {}};
    for (const Tile& child : tiles.mid(0, kFolderChildren))
        folder.children.append(child.id);
    QList<QList<Tile>> pages{{folder}};
    pages.first() += tiles.mid(kFolderChildren, 34);
    pages += groups(tiles.mid(kFolderChildren + 34), 35);
    return {std::move(catalog), pages};
}

class Launcher : public bench::BenchStage {
public:
    explicit Launcher(QScreen* screen) : BenchStage(folderFirst(), screen) {}

    void mouse(QEvent::Type type, const QPointF& point, Qt::MouseButtons buttons)
    {
        QWidget* viewport = stage->viewport();
        QMouseEvent event(type, point, viewport->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }

    bool opening() const
    {
        return stage->folderGlass()->hasAnimations() || stage->main()->hasAnimations() || stage->shade()->hasAnimations();
    }
};

// The launcher on the large screen with full pages, or none when the benchmark cannot run.
std::unique_ptr<Launcher> launcherFor(benchmark::State& state)
{
    QScreen* screen = bench::screenOfSize(kScreen);
    if (!screen) {
        state.SkipWithError("no screen of 2560 × 1440");
        return nullptr;
    }
    auto launcher = std::make_unique<Launcher>(screen);
    if (launcher->stage->board()->current().size() != 35 || launcher->stage->board()->pages().size() != kPages) {
        state.SkipWithError("the pages are not full");
        return nullptr;
    }
    return launcher;
}

void BM_PageDragStep(benchmark::State& state)
{
    const std::unique_ptr<Launcher> made = launcherFor(state);
    if (!made)
        return;
    Launcher& launcher = *made;
    // Empty space past the last column.
    QPointF point(2555, 700);
    launcher.mouse(QEvent::MouseButtonPress, point, Qt::LeftButton);
    std::vector<double> steps;
    double direction = -1;
    for (auto _ : state) {
        // Back and forth over a page's width, as a hand does.
        if (point.x() < 800)
            direction = 1;
        else if (point.x() > 2540)
            direction = -1;
        point.rx() += direction * 14;
        launcher.clock.advance(1.0 / 120);
        QElapsedTimer timer;
        timer.start();
        launcher.mouse(QEvent::MouseMove, point, Qt::LeftButton);
        launcher.repaint();
        steps.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (!launcher.stage->touch().active)
        state.SkipWithError("the pointer did not drag the pages");
    launcher.mouse(QEvent::MouseButtonRelease, point, Qt::NoButton);
    state.counters["median_ms"] = bench::median(steps);
    state.counters["slowest_ms"] = bench::slowest(steps);
}

void BM_FolderClickToFirstFrameAndZoomAt60Hz(benchmark::State& state)
{
    const std::unique_ptr<Launcher> made = launcherFor(state);
    if (!made)
        return;
    Launcher& launcher = *made;
    const TileView* tile = launcher.stage->board()->view(kFolder);
    const QPointF point = tile->mapToScene(tile->iconRect().center());
    const bool cold = state.range(0) == 1;
    Tile other{QStringLiteral("group:other"), QStringLiteral("Other"), std::nullopt, {}};
    for (const Tile& child : launcher.stage->board()->pages().at(1))
        other.children.append(child.id);
    std::vector<double> first;
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        launcher.stage->closeFolder(Board::Pace::immediate);
        if (cold) {
            // Another folder's children took the folder board's views.
            launcher.stage->openFolder(other, Stage::Input::pointer, Stage::Rename::none);
            launcher.clock.advance(0.5);
            launcher.repaint();
            launcher.stage->closeFolder(Board::Pace::immediate);
        }
        launcher.clock.advance(0.5);
        launcher.repaint();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        launcher.mouse(QEvent::MouseButtonPress, point, Qt::LeftButton);
        launcher.mouse(QEvent::MouseButtonRelease, point, Qt::NoButton);
        launcher.repaint();
        first.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (launcher.stage->folderID() != kFolder || launcher.stage->contents()->views().size() != kFolderChildren) {
            state.SkipWithError("the click did not open the folder with every child");
            return;
        }
        while (launcher.opening()) {
            timer.restart();
            launcher.clock.advance(1.0 / 60);
            launcher.repaint();
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["first_median_ms"] = bench::median(first);
    state.counters["first_slowest_ms"] = bench::slowest(first);
    state.counters["frame_median_ms"] = bench::median(frames);
    state.counters["frame_slowest_ms"] = bench::slowest(frames);
    state.counters["frames"] = double(frames.size()) / double(first.size());
}

}

BENCHMARK(BM_PageDragStep)->Unit(benchmark::kMillisecond)->Iterations(400);
// Arg 0: the folder board keeps the views of the folder's last opening; 1: another folder's took their place.
BENCHMARK(BM_FolderClickToFirstFrameAndZoomAt60Hz)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
