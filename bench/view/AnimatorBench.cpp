// One frame of the animator with a page in editing mode: 35 wiggling tiles, the page strip
// moving and a fade running, on a manual clock advanced by one frame per iteration.
#include "platform/ManualClock.h"
#include "view/Animator.h"
#include "view/Flipped.h"
#include "view/Motion.h"

#include <QGraphicsScene>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace tessera;

namespace {

// Paints nothing, so the figures stay those of the animation and not of drawing.
class Tile : public Flipped {
public:
    using Flipped::Flipped;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

// Where the views live during the ticks: in no scene, in a scene with Qt's default item index, or
// in a scene with `NoIndex`. Comparing the three separates the animator's own cost from what the
// scene adds when items move.
enum class Placement { unplaced, indexedScene, unindexedScene };

void tick(benchmark::State& state, Placement placement)
{
    ManualClock clock;
    Animator animator(clock);
    QGraphicsScene scene;
    if (placement == Placement::unindexedScene)
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    {
        // Lives in an inner block so that the views are gone before the scene, the animator and
        // the clock are. The strip and the tiles belong to their parents and go with the board.
        auto board = std::make_unique<Flipped>(animator);
        board->setFrame({0, 0, 700, 500});
        auto* strip = new Flipped(board.get());
        strip->setFrame({0, 0, 2100, 500});
        // A fixed seed gives the tiles the same durations and offsets in every run, which keeps
        // the results comparable.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> duration(0.21, 0.28);
        std::uniform_real_distribution<double> offset(0.0, 0.18);
        std::vector<Tile*> tiles;
        for (int i = 0; i < 35; ++i) {
            auto* tile = new Tile(strip);
            // Seven columns and five rows on the second page, which begins at x = 700. Tile 8 is
            // in column 1, row 1, at x = 700 + 48 + 86.2 = 834.2 and y = 100.
            tile->setFrame({700 + 48 + (i % 7) * 86.2, (i / 7) * 100.0, 86, 100});
            const double a = 0.032;
            // Three values need two curves, one for each segment. The first and last angle are
            // equal, so the repeat has no jump.
            Animation wiggle = Animation::keyframes(
                LayerProperty::transform,
                {LayerTransform::rotated(-a), LayerTransform::rotated(a), LayerTransform::rotated(-a)}, {0, 0.5, 1},
                {TimingCurve::easeInEaseOut(), TimingCurve::easeInEaseOut()}, duration(random));
            wiggle.timeOffset = offset(random);
            wiggle.repeatForever = true;
            tile->addAnimation("wiggle", std::move(wiggle));
            tiles.push_back(tile);
        }
        // Long enough to run through every iteration.
        constexpr double kForever = 1e9;
        strip->addAnimation(Flipped::keyFor(LayerProperty::position),
                            Animation::basic(LayerProperty::position, QPointF(0, 0), QPointF(-700, 0), kForever, Motion::ease()));
        Animation fade = Animation::basic(LayerProperty::opacity, 1.0, 0.0, kForever, Motion::ease());
        fade.fillForwards = true;
        fade.removedOnCompletion = false;
        tiles.front()->addAnimation(Motion::visibilityKey(), std::move(fade));
        if (placement != Placement::unplaced)
            scene.addItem(board.get());

        for (auto _ : state)
            clock.advance(Animator::kFrameInterval);
        state.counters["views"] = animator.animatedViews();
        // `addItem` gave the scene ownership of the board. Taking it out hands ownership back,
        // leaving the `unique_ptr` as the sole owner when the block ends.
        if (placement != Placement::unplaced)
            scene.removeItem(board.get());
    }
}

void BM_TickOutsideAScene(benchmark::State& state) { tick(state, Placement::unplaced); }
void BM_TickInAnIndexedScene(benchmark::State& state) { tick(state, Placement::indexedScene); }
void BM_TickInAnUnindexedScene(benchmark::State& state) { tick(state, Placement::unindexedScene); }

BENCHMARK(BM_TickOutsideAScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickInAnIndexedScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickInAnUnindexedScene)->Unit(benchmark::kMicrosecond);

}
