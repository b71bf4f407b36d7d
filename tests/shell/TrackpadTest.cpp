// The trackpad over a fake multitouch service whose frames come from a thread of the test, as the
// service's come from a thread of its own.
#include "shell/Trackpad.h"

#include "FakeMultitouch.h"
#include "PinchFrames.h"
#include "support/ModelPrinting.h"

#include "platform/ManualClock.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace tessera;
using namespace tessera::test;

namespace {

using Device = Multitouch::Device;

struct Sent {
    Device device;
    QList<Contact> contacts;
    double time;
};

// A trackpad with its reports written down, and the thread of the main loop checked.
struct Rig {
    Rig()
    {
        auto fake = std::make_unique<FakeMultitouch>();
        multitouch = fake.get();
        trackpad = std::make_unique<Trackpad>(std::move(fake), clock);
    }

    bool start(qint64 fingers)
    {
        return trackpad->start(fingers, [this](const PinchEvent& event) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            events.append(event);
        });
    }

    // Sends the frames from another thread, and waits until that thread is done.
    void send(const QList<Sent>& frames)
    {
        std::thread sender([&] {
            for (const Sent& frame : frames)
                multitouch->send(frame.device, frame.contacts, frame.time);
        });
        sender.join();
    }

    // What the main loop reports of everything sent so far.
    QList<PinchEvent> take()
    {
        QCoreApplication::processEvents();
        return std::exchange(events, {});
    }

    ManualClock clock;
    FakeMultitouch* multitouch;
    std::unique_ptr<Trackpad> trackpad;
    QList<PinchEvent> events;
};

void expectEvents(const QList<PinchEvent>& got, const QList<PinchEvent>& expected)
{
    ASSERT_EQ(got.size(), expected.size()) << testing::PrintToString(got);
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].inward, expected[i].inward) << i;
        // The rings' radii come through float coordinates.
        EXPECT_NEAR(got[i].progress, expected[i].progress, 1e-5) << i;
        EXPECT_EQ(got[i].ended, expected[i].ended) << i;
        EXPECT_EQ(got[i].commit, expected[i].commit) << i;
    }
}

PinchEvent moving(bool inward, double progress)
{
    return {.inward = inward, .progress = progress};
}

PinchEvent ended(bool inward, double progress, bool commit)
{
    return {.inward = inward, .progress = progress, .ended = true, .commit = commit};
}

// Four fingers of pad `device` on a ring of this radius.
Sent four(Device device, double radius, double time, qint32 firstID = 1)
{
    return {device, ring(4, radius, 0.5, 0.3, firstID), time};
}

Sent lift(Device device, double time)
{
    return {device, {}, time};
}

const double kQuarter = (0.05 - 0.012) / 0.12;
const double kClosed = (0.10 - 0.012) / 0.12;

TEST(Trackpad, StartTakesThreeToFiveFingersAndAPadThatStarts)
{
    const struct Case {
        const char* name;
        qint64 fingers;
        std::optional<QList<Device>> devices;
        QMap<Device, Multitouch::Status> refused;
        bool started;
        QStringList calls;
    } cases[] = {
        {"two fingers", 2, QList<Device>{1}, {}, false, {}},
        {"six fingers", 6, QList<Device>{1}, {}, false, {}},
        {"no service", 4, std::nullopt, {}, false, {"list 4"}},
        {"no pad", 4, QList<Device>{}, {}, false, {"list 4"}},
        {"no pad that starts", 4, QList<Device>{0, 1, 2}, {{1, -1}, {2, -1}}, false,
         {"list 4", "register 1", "start 1 mode 0", "unregister 1", "register 2", "start 2 mode 0", "unregister 2"}},
        {"one pad of two starts", 3, QList<Device>{1, 2}, {{1, -1}}, true,
         {"list 3", "register 1", "start 1 mode 0", "unregister 1", "register 2", "start 2 mode 0"}},
        {"five fingers", 5, QList<Device>{4}, {}, true, {"list 5", "register 4", "start 4 mode 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.multitouch->devices = c.devices;
        rig.multitouch->refused = c.refused;
        EXPECT_EQ(rig.start(c.fingers), c.started);
        EXPECT_EQ(rig.trackpad->active(), c.started);
        EXPECT_EQ(rig.multitouch->takeCalls(), c.calls);
        // Stop releases the pads that started, and only those.
        rig.trackpad->stop();
        EXPECT_FALSE(rig.trackpad->active());
        const QStringList released = rig.multitouch->takeCalls();
        EXPECT_EQ(released.size(), c.started ? 2 : 0) << testing::PrintToString(released);
    }
}

TEST(Trackpad, FramesFromAnotherThreadAreReportedOnTheMainThread)
{
    Rig rig;
    rig.multitouch->devices = QList<Device>{1};
    ASSERT_TRUE(rig.start(4));
    rig.send({four(1, 0.30, 0.00), four(1, 0.25, 0.01), four(1, 0.20, 0.02), four(1, 0.15, 0.03)});
    EXPECT_TRUE(rig.events.isEmpty()) << "the reports wait for the main loop";
    expectEvents(rig.take(), {moving(true, kQuarter), moving(true, kClosed), moving(true, 1.0)});
    EXPECT_EQ(rig.clock.pendingTimers(), 1);

    // Frames that say nothing of a pinch (two fingers, or more than 20) are dropped.
    rig.send({{1, ring(2, 0.2), 0.04}, {1, ring(21, 0.2), 0.05}});
    EXPECT_TRUE(rig.take().isEmpty());

    // Three fingers are a lift, which commits; the end timer goes with it.
    rig.send({{1, ring(3, 0.15), 0.06}});
    expectEvents(rig.take(), {ended(true, 1.0, true)});
    EXPECT_EQ(rig.clock.pendingTimers(), 0);
}

TEST(Trackpad, OnePadHoldsTheLockUntilItsFingersLift)
{
    Rig rig;
    rig.multitouch->devices = QList<Device>{1, 2};
    ASSERT_TRUE(rig.start(4));
    // Pad 2 closes in too, and then would open: none of it counts while pad 1 holds the lock.
    rig.send({four(1, 0.30, 0.00), four(2, 0.30, 0.00, 11), four(2, 0.20, 0.01, 11), four(1, 0.20, 0.01),
              four(2, 0.30, 0.02, 11), lift(2, 0.03), lift(1, 0.03),
              // Released, the lock goes to the first pad with enough fingers.
              four(2, 0.20, 0.04, 11), four(1, 0.30, 0.04), four(2, 0.30, 0.05, 11), four(1, 0.10, 0.05)});
    expectEvents(rig.take(), {moving(true, kClosed), ended(true, kClosed, true), moving(false, 1.0)});
}

TEST(Trackpad, TheEndTimerEndsAGestureWhoseFramesStop)
{
    const struct Case {
        const char* name;
        QList<Sent> frames;
        QList<PinchEvent> reported;
        QList<PinchEvent> atEnd;
    } cases[] = {
        {"far enough", {four(1, 0.30, 0), four(1, 0.20, 0.01)}, {moving(true, kClosed)}, {ended(true, kClosed, true)}},
        {"not far enough", {four(1, 0.30, 0), four(1, 0.25, 0.01)}, {moving(true, kQuarter)},
         {ended(true, kQuarter, false)}},
        {"not yet decided", {four(1, 0.30, 0)}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.multitouch->devices = QList<Device>{1, 2};
        ASSERT_TRUE(rig.start(4));
        rig.send(c.frames);
        expectEvents(rig.take(), c.reported);

        // Each frame with enough fingers puts the end off again.
        rig.clock.advance(0.1);
        rig.send({c.frames.last()});
        expectEvents(rig.take(), c.reported.isEmpty() ? QList<PinchEvent>{} : QList{c.reported.last()});
        rig.clock.advance(0.11);
        EXPECT_TRUE(rig.take().isEmpty());
        rig.clock.advance(0.01);
        expectEvents(rig.take(), c.atEnd);

        // The lock is released: the other pad may take it.
        rig.send({four(2, 0.30, 0.5, 11), four(2, 0.20, 0.51, 11)});
        expectEvents(rig.take(), {moving(true, kClosed)});
    }
}

TEST(Trackpad, StopMidGestureEndsItOnceWithoutCommitAndNothingFollows)
{
    Rig rig;
    rig.multitouch->devices = QList<Device>{1};
    ASSERT_TRUE(rig.start(4));
    rig.send({four(1, 0.30, 0), four(1, 0.10, 0.01)});
    expectEvents(rig.take(), {moving(true, 1.0)});
    rig.multitouch->takeCalls();

    // Frames on their way when the trackpad stops are dropped, with the lift that would commit.
    rig.send({four(1, 0.12, 0.02), lift(1, 0.03)});
    rig.trackpad->stop();
    expectEvents(rig.events, {ended(true, 1.0, false)});
    rig.events.clear();
    EXPECT_EQ(rig.multitouch->takeCalls(), (QStringList{"unregister 1", "stop 1"}));
    EXPECT_TRUE(rig.take().isEmpty());
    rig.clock.advance(1);
    EXPECT_TRUE(rig.take().isEmpty());
    EXPECT_EQ(rig.clock.pendingTimers(), 0);

    // The pad is gone: a frame finds no callback. A second stop reports nothing.
    EXPECT_FALSE(rig.multitouch->send(1, ring(4, 0.2), 0.04));
    rig.trackpad->stop();
    EXPECT_TRUE(rig.take().isEmpty());
    EXPECT_TRUE(rig.multitouch->takeCalls().isEmpty());
}

TEST(Trackpad, AStopFromTheCallbackEndsTheReports)
{
    Rig rig;
    rig.multitouch->devices = QList<Device>{1};
    ASSERT_TRUE(rig.trackpad->start(4, [&](const PinchEvent& event) {
        rig.events.append(event);
        rig.trackpad->stop();
    }));
    rig.send({four(1, 0.30, 0), four(1, 0.20, 0.01), four(1, 0.15, 0.02)});
    // The stop ends the gesture it is called from, once.
    expectEvents(rig.take(), {moving(true, kClosed), ended(true, kClosed, false)});
    EXPECT_EQ(rig.clock.pendingTimers(), 0);
    EXPECT_FALSE(rig.trackpad->active());
}

}
