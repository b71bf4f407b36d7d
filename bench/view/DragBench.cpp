// Tile drags at 2560 × 1440 over the blurred photograph, every icon in the vault's memory. A move
// is the handling of the drag's move event with its proposal and a synchronous repaint of the
// stage's window, the clock stepping a frame at 60 Hz so that re-flows run: a tile dragged over
// every cell of a full page of 35, onto each icon (a pair's target) and into the gap after it (a
// re-flow); the handling alone is counted too. A drop is the drag's drop event to the first
// painted frame of the committed layout, on layouts of 500 and 5,000 applications.
#include "BenchStage.h"

#include "view/Board.h"
#include "view/DragRunner.h"
#include "view/DragState.h"
#include "view/TileView.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace tessera;

namespace {

const QSize kScreen(2560, 1440);

// Runs the stage's drags through the benchmark's own events; the stage is their source.
class BenchDrags final : public DragRunner {
public:
    Qt::DropAction run(QDrag* drag, Qt::DropActions actions) override
    {
        m_running = true;
        const Qt::DropAction taken = during ? during(*drag, actions) : Qt::IgnoreAction;
        m_running = false;
        drag->deleteLater();
        return taken;
    }
    QObject* source(const QDropEvent&) const override { return m_running ? stage : nullptr; }

    std::function<Qt::DropAction(QDrag&, Qt::DropActions)> during;
    QObject* stage = nullptr;

private:
    bool m_running = false;
};

bench::Arrangement fullPages(int applications)
{
    QList<Tile> tiles;
    Catalog catalog = bench::namedApplications(applications, tiles);
    return {std::move(catalog), groups(tiles, 35)};
}

class Launcher : public bench::BenchStage {
public:
    Launcher(int applications, QScreen* screen, BenchDrags& drags) : BenchStage(fullPages(applications), screen, &drags)
    {
        drags.stage = stage.get();
    }

    void mouse(QEvent::Type type, const QPointF& point, Qt::MouseButtons buttons)
    {
        QWidget* viewport = stage->viewport();
        QMouseEvent event(type, point, viewport->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }
    // Presses on a tile and moves off it: its drag runs before this returns.
    void drag(const QString& id)
    {
        const TileView* view = stage->board()->view(id);
        const QPointF point = view->mapToScene(view->iconRect().center());
        mouse(QEvent::MouseButtonPress, point, Qt::LeftButton);
        mouse(QEvent::MouseMove, point + QPointF(12, 0), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, point + QPointF(12, 0), Qt::NoButton);
    }
    bool send(QEvent::Type type, const QPointF& point, QDrag& drag, Qt::DropActions actions)
    {
        if (type == QEvent::Drop) {
            QDropEvent event(point, actions, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(stage->viewport(), &event);
            return event.isAccepted();
        }
        QDragMoveEvent event(point.toPoint(), actions, drag.mimeData(), Qt::LeftButton, Qt::NoModifier, type);
        QCoreApplication::sendEvent(stage->viewport(), &event);
        return event.isAccepted();
    }
    // A point of the main board's current page on the stage.
    QPointF cell(int index, double across) const
    {
        const Board* board = stage->board();
        const Metrics metrics = board->metrics();
        const QRectF frame = metrics.cell(index);
        const QPointF centre(frame.center().x() + across * frame.width(), frame.center().y() - metrics.fontSize / 2);
        return board->mapToScene(centre);
    }
};

std::unique_ptr<Launcher> launcherFor(benchmark::State& state, int applications, BenchDrags& drags)
{
    QScreen* screen = bench::screenOfSize(kScreen);
    if (!screen) {
        state.SkipWithError("no screen of 2560 × 1440");
        return nullptr;
    }
    auto launcher = std::make_unique<Launcher>(applications, screen, drags);
    if (launcher->stage->board()->current().size() != 35) {
        state.SkipWithError("the page is not full");
        return nullptr;
    }
    return launcher;
}

void BM_DragMoveOverAFullPage(benchmark::State& state)
{
    BenchDrags drags;
    const std::unique_ptr<Launcher> made = launcherFor(state, 500, drags);
    if (!made)
        return;
    Launcher& launcher = *made;
    std::vector<double> moves;
    std::vector<double> handled;
    int proposals = 0;
    drags.during = [&](QDrag& drag, Qt::DropActions actions) {
        launcher.send(QEvent::DragEnter, launcher.cell(0, 0), drag, actions);
        int step = 0;
        for (auto _ : state) {
            // Onto each icon, then into the gap after it.
            const int index = (step / 2) % 35;
            const QPointF point = launcher.cell(index, step % 2 == 0 ? 0.0 : 0.45);
            ++step;
            launcher.clock.advance(1.0 / 60);
            const auto before = launcher.stage->drag()->landing;
            QElapsedTimer timer;
            timer.start();
            launcher.send(QEvent::DragMove, point, drag, actions);
            handled.push_back(double(timer.nsecsElapsed()) / 1e6);
            launcher.repaint();
            moves.push_back(double(timer.nsecsElapsed()) / 1e6);
            proposals += launcher.stage->drag()->landing != before;
        }
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(launcher.stage->viewport(), &leave);
        return Qt::IgnoreAction;
    };
    launcher.drag(launcher.stage->board()->current().at(17).id);
    if (moves.empty() || proposals < int(moves.size()) / 2)
        state.SkipWithError("the moves proposed no landings");
    state.counters["median_ms"] = bench::median(moves);
    state.counters["p99_ms"] = bench::percentile(moves, 0.99);
    // The event's handling alone, without the paint.
    state.counters["handled_p99_ms"] = bench::percentile(handled, 0.99);
    state.counters["slowest_ms"] = bench::slowest(moves);
}

void BM_DropToFirstFrame(benchmark::State& state)
{
    BenchDrags drags;
    const std::unique_ptr<Launcher> made = launcherFor(state, int(state.range(0)), drags);
    if (!made)
        return;
    Launcher& launcher = *made;
    QElapsedTimer timer;
    bool dropped = false;
    drags.during = [&](QDrag& drag, Qt::DropActions actions) {
        // Between the 21st and 22nd tiles, far from both icons.
        const QPointF point = launcher.cell(20, 0.45);
        launcher.send(QEvent::DragEnter, point, drag, actions);
        launcher.send(QEvent::DragMove, point + QPointF(1, 0), drag, actions);
        timer.start();
        dropped = launcher.send(QEvent::Drop, point, drag, actions);
        return dropped ? Qt::CopyAction : Qt::IgnoreAction;
    };
    std::vector<double> drops;
    for (auto _ : state) {
        // The first tile goes after the 21st, then back, and so on.
        const QString moved = launcher.stage->board()->current().at(0).id;
        launcher.drag(moved);
        launcher.repaint();
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(elapsed / 1000);
        drops.push_back(elapsed);
        if (!dropped || launcher.stage->board()->current().at(20).id != moved) {
            state.SkipWithError("the drop did not move the tile");
            return;
        }
        state.PauseTiming();
        // The save the drop scheduled, and the drags deleted later, outside the measure.
        launcher.clock.advance(0.5);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = bench::median(drops);
    state.counters["slowest_ms"] = bench::slowest(drops);
}

}

BENCHMARK(BM_DragMoveOverAFullPage)->Unit(benchmark::kMillisecond)->Iterations(700);
BENCHMARK(BM_DropToFirstFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
