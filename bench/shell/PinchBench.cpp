// The trackpad pinch: the reduction of one frame on the reader's thread (goal: under 1 µs for 5
// and for 20 records), and one frame from the evdev reader thread to the `gesture` callback on the
// main thread, through a pipe that stands in for the touchpad (median of 100, goal under 1 ms).
#include "shell/Triggers.h"

#include "platform/ManualClock.h"
#include "platform/MultitouchEvdev.h"
#include "platform/X11HotKeys.h"
#include "shell/PinchSample.h"

#include "shell/PinchFrames.h"
#include "support/EvdevFixture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tessera;

namespace {

using SteadyClock = std::chrono::steady_clock;

void BM_ReduceFrame(benchmark::State& state)
{
    const std::vector<std::byte> records = test::records(test::ring(int(state.range(0)), 0.2));
    double time = 0;
    for (auto _ : state) {
        time += 0.008;
        benchmark::DoNotOptimize(PinchSample::reduce(records.data(), qint32(state.range(0)), time));
    }
}

BENCHMARK(BM_ReduceFrame)->Arg(5)->Arg(20)->Unit(benchmark::kNanosecond);

class NoScreens final : public ScreenFrames {
public:
    QList<QRect> frames() const override { return {}; }
};

// One report of four fingers on a ring, in the fixture pad's units (1000 by 500).
QList<test::InputEvent> fourFingers(double radius, double time, bool first)
{
    QList<test::SlotChange> changes;
    const QList<test::Contact> ring = test::ring(4, radius);
    for (qint32 slot = 0; slot < 4; ++slot) {
        changes.append({slot, first ? std::optional(slot + 1) : std::nullopt, qRound(ring[slot].x * 1000),
                        qRound(ring[slot].y * 500)});
    }
    return test::report(time, changes);
}

void BM_ReaderFrameToGesture(benchmark::State& state)
{
    QTemporaryDir folder;
    test::EvdevFixture fixture(folder.path() + "/evdev");
    fixture.add("event4", test::EvdevFixture::Kind::touchpad);
    ManualClock clock;
    const NoScreens screens;
    Triggers triggers(std::make_unique<X11HotKeys>(), clock, {}, Pointer::system(), screens,
                      std::make_unique<MultitouchEvdev>(fixture.classFolder(), fixture.deviceFolder(), fixture.opener()));
    int gestures = 0;
    triggers.setGesture([&](const PinchEvent&) { ++gestures; });
    Preferences preferences;
    preferences.hotkey = false;
    preferences.pinch = 4;
    triggers.install(preferences);
    const auto waitForGesture = [&](int count) {
        const auto deadline = SteadyClock::now() + std::chrono::seconds(2);
        while (gestures < count && SteadyClock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return gestures >= count;
    };
    // Arm and decide the pinch; from then on every frame is reported.
    double time = 1;
    if (!triggers.pinchOK() || !fixture.write("event4", fourFingers(0.30, time, true))
        || !fixture.write("event4", fourFingers(0.20, time += 0.01, false)) || !waitForGesture(1)) {
        state.SkipWithError("no pinch through the pipe");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        const int before = gestures;
        const auto start = SteadyClock::now();
        fixture.write("event4", fourFingers(++step % 2 ? 0.19 : 0.20, time += 0.01, false));
        const bool reported = waitForGesture(before + 1);
        state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - start).count());
        if (!reported) {
            state.SkipWithError("no gesture");
            break;
        }
    }
}

BENCHMARK(BM_ReaderFrameToGesture)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(100)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}
