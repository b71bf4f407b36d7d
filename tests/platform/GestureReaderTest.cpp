/*
 * Feeds sequences of native gesture events to a GestureReader and compares what it reports after
 * each one. The reader keeps state between events, so a case is a whole sequence in order, not a
 * set of separate inputs. A step pairs one event with the gesture expected from it.
 */
#include "platform/GestureReader.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>

#include <gtest/gtest.h>

#include <vector>

using namespace tessera;

namespace {

using Gesture = GestureReader::Gesture;
using Magnify = GestureReader::Magnify;
using Swipe = GestureReader::Swipe;

// A native gesture event as the platform would send it.
struct Native {
    Qt::NativeGestureType type;
    int fingers;
    double value = 0;
    QPointF delta;
};

Native native(Qt::NativeGestureType type, int fingers, double value = 0, QPointF delta = {})
{
    return {type, fingers, value, delta};
}

struct Step {
    Native event;
    // A default Gesture, written {}, stands for an event that reports nothing.
    Gesture gesture;
};

// Movement adds up within a gesture: -30 and -31 make -61, which passes 60 and is reported as the
// swipe's value; the -90 after it reports nothing, as this gesture has swiped. A sum of -70 across
// with 90 down is refused although it passes 60. In the pinch, the end event resets the reader, so
// the next zoom is began again even without a begin event.
TEST(GestureReader, SwipesOnceAndPinchesInSteps)
{
    const struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"three fingers to the left swipe once, past 60 points",
         {{native(Qt::BeginNativeGesture, 3), {}},
          {native(Qt::PanNativeGesture, 3, 0, {-30, 4}), {}},
          {native(Qt::PanNativeGesture, 3, 0, {-31, 2}), Swipe{-61}},
          {native(Qt::PanNativeGesture, 3, 0, {-90, 0}), {}},
          {native(Qt::EndNativeGesture, 3), {}},
          // The next gesture swipes again, to the right.
          {native(Qt::BeginNativeGesture, 4), {}},
          {native(Qt::PanNativeGesture, 4, 0, {70, 0}), Swipe{70}}}},
        {"two fingers never swipe",
         {{native(Qt::BeginNativeGesture, 2), {}}, {native(Qt::PanNativeGesture, 2, 0, {-200, 0}), {}}}},
        {"a mostly vertical swipe is none",
         {{native(Qt::BeginNativeGesture, 3), {}}, {native(Qt::PanNativeGesture, 3, 0, {-70, 90}), {}}}},
        {"a pinch begins, then changes; its moving centre is no swipe",
         {{native(Qt::BeginNativeGesture, 3), {}},
          {native(Qt::ZoomNativeGesture, 3, 0.05), Magnify{Magnify::Phase::began, 0.05}},
          {native(Qt::PanNativeGesture, 3, 0, {-100, 0}), {}},
          {native(Qt::ZoomNativeGesture, 3, 0.1), Magnify{Magnify::Phase::changed, 0.1}},
          {native(Qt::EndNativeGesture, 3), {}},
          {native(Qt::ZoomNativeGesture, 2, -0.02), Magnify{Magnify::Phase::began, -0.02}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case, so that no sum or pinch is carried over from the case
        // before.
        GestureReader reader;
        int index = 0;
        for (const Step& step : c.steps) {
            const Native& n = step.event;
            // The positions stay the same throughout; movement reaches the reader through the
            // delta alone.
            const QNativeGestureEvent event(n.type, QPointingDevice::primaryPointingDevice(), n.fingers, {10, 10}, {10, 10},
                                            {10, 10}, n.value, n.delta);
            EXPECT_EQ(reader.read(event), step.gesture) << "step " << index++;
        }
    }
}

}
