/*
 * Feeds made-up wheel events with explicit times to a ScrollSample reader and compares each sample
 * it returns. Time is passed in rather than taken from a clock, so gaps between events are exact
 * and the test never sleeps. The reader remembers earlier events, which is why each case is a
 * sequence of steps and not a single event.
 */
#include "platform/ScrollSample.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QWheelEvent>

#include <gtest/gtest.h>


using namespace tessera;

namespace {

using Kind = ScrollSample::Kind;
using Phase = ScrollSample::Phase;

// A touchpad as X11 reports one: no pixel deltas, no phases.
const QPointingDevice* touchpad()
{
    // Owned by the application, which outlives every test and goes before the statics.
    static const QPointingDevice* const device = new QPointingDevice(
        "test touchpad", 1001, QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger,
        QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 2, 0, QString(), QPointingDeviceUniqueId(),
        QCoreApplication::instance());
    return device;
}

// A wheel event as the platform would send it.
struct Wheel {
    // Left null for devices that report angles only; the reader then has to work from the angle
    // and the device type.
    QPoint pixels;
    QPoint angle;
    Qt::ScrollPhase phase;
    const QPointingDevice* device;
};

Wheel wheel(QPoint pixels, QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase,
            const QPointingDevice* device = QPointingDevice::primaryPointingDevice())
{
    return {pixels, angle, phase, device};
}

struct Step {
    // Seconds on a scale of the test's own; only the differences between the steps of a case
    // matter.
    double at;
    Wheel wheel;
    std::optional<ScrollSample> sample;
};

TEST(ScrollSample, ReadsWheelsAndTouchpads)
{
    // A notch is 120 angle units, so 60 gives half a line, while a touchpad's -80 gives -80 / 8 =
    // -10 pixels. Without platform phases the silence is measured from the previous event, not
    // from the start of the gesture: 1.29 still continues after 1.1, though it lies 0.29 s past
    // the beginning, and 1.5 begins anew after 0.21 s. With platform phases the gap does not
    // count, so the update at 1.3 stays a change 0.3 s after the last event.
    const struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a wheel notch down is a line, without phase",
         {{1.0, wheel({}, {0, -120}), ScrollSample{{0, -1}, Kind::line, Phase::none}}}},
        {"a wheel tilted left, half a notch",
         {{1.0, wheel({}, {60, 0}), ScrollSample{{0.5, 0}, Kind::line, Phase::none}}}},
        {"pixels are precise; the first begins, the next within 0.19 s change",
         {{1.0, wheel({-3, 1}, {-24, 8}), ScrollSample{{-3, 1}, Kind::precise, Phase::began}},
          {1.1, wheel({-5, 0}, {-40, 0}), ScrollSample{{-5, 0}, Kind::precise, Phase::changed}},
          {1.29, wheel({-5, 0}, {-40, 0}), ScrollSample{{-5, 0}, Kind::precise, Phase::changed}},
          // Silent for more than 0.19 s: a new gesture.
          {1.5, wheel({2, 0}, {16, 0}), ScrollSample{{2, 0}, Kind::precise, Phase::began}}}},
        {"a touchpad without pixels moves by the angle over eight",
         {{1.0, wheel({}, {-80, 16}, Qt::NoScrollPhase, touchpad()), ScrollSample{{-10, 2}, Kind::precise, Phase::began}},
          {1.05, wheel({}, {-8, 0}, Qt::NoScrollPhase, touchpad()), ScrollSample{{-1, 0}, Kind::precise, Phase::changed}}}},
        {"phases of the platform are kept, and momentum is no sample",
         {{1.0, wheel({}, {}, Qt::ScrollBegin), ScrollSample{{}, Kind::precise, Phase::began}},
          {1.0, wheel({4, 0}, {32, 0}, Qt::ScrollBegin), ScrollSample{{4, 0}, Kind::precise, Phase::began}},
          {1.3, wheel({6, 0}, {48, 0}, Qt::ScrollUpdate), ScrollSample{{6, 0}, Kind::precise, Phase::changed}},
          {1.4, wheel({1, 0}, {8, 0}, Qt::ScrollEnd), ScrollSample{{1, 0}, Kind::precise, Phase::ended}},
          {1.41, wheel({9, 0}, {72, 0}, Qt::ScrollMomentum), std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case keeps the last event of one from turning the first of the
        // next into a change.
        ScrollSample::Reader reader;
        for (const Step& step : c.steps) {
            const Wheel& w = step.wheel;
            const QWheelEvent event({10, 10}, {10, 10}, w.pixels, w.angle, Qt::NoButton, Qt::NoModifier, w.phase, false,
                                    Qt::MouseEventNotSynthesized, w.device);
            EXPECT_EQ(reader.read(event, step.at), step.sample) << step.at;
        }
    }
}

}
