// One tick of the hot-corner poll with the X server's pointer: the pointer's position and
// buttons (two round trips to the private Xvfb the program starts), Qt's screens and the tick
// itself. Goal: under 0.5 ms.
#include "shell/Triggers.h"

#include <QGuiApplication>
#include <QScreen>

#include <benchmark/benchmark.h>

using namespace tessera;

namespace {

void BM_CornerTickWithTheXPointer(benchmark::State& state)
{
    const Pointer& pointer = Pointer::system();
    if (!pointer.state()) {
        state.SkipWithError("no pointer");
        return;
    }
    Triggers::CornerState corner;
    double now = 0;
    for (auto _ : state) {
        QList<QRect> frames;
        for (const QScreen* screen : QGuiApplication::screens())
            frames.append(screen->geometry());
        const Triggers::CornerTick tick = Triggers::cornerTick(corner, 1, pointer.state(), frames, now += 0.1);
        corner = tick.state;
        benchmark::DoNotOptimize(tick);
    }
}

BENCHMARK(BM_CornerTickWithTheXPointer)->Unit(benchmark::kMicrosecond);

}
