/*
 * Checks the timers and the two kinds of time of the clocks. ManualClock moves only when advance
 * is called, so its tests can state exact times and orders, while the system clock needs a running
 * event loop and is tested with waits. A timer lives as long as its handle: cancelling, destroying
 * or replacing the handle silences it, which is why the tests keep each handle in a variable.
 */
#include "platform/Clock.h"
#include "platform/ManualClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using tessera::Clock;
using tessera::ManualClock;

namespace {

TEST(ManualClock, FiresDueTimersInTimeOrderWithTiesInScheduleOrder)
{
    ManualClock clock(10);
    std::vector<std::string> fired;
    std::vector<double> times;
    const auto note = [&](std::string name) {
        // The name is captured by copy because the parameter is gone by the time the action runs;
        // the lists and the clock outlive it.
        return [&, name] {
            fired.push_back(name);
            times.push_back(clock.now());
        };
    };
    Clock::Timer late = clock.after(0.3, note("late"));
    Clock::Timer first = clock.after(0.1, note("first"));
    Clock::Timer tieA = clock.after(0.2, note("tieA"));
    Clock::Timer tieB = clock.after(0.2, note("tieB"));
    Clock::Timer beyond = clock.after(0.5, note("beyond"));
    // The end of the span is included, so "late" fires at exactly 10.3. While an action runs,
    // now() gives the moment its timer was due and not the end of the span.
    clock.advance(0.3);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "tieA", "tieB", "late"}));
    EXPECT_EQ(times, (std::vector<double>{10.1, 10.2, 10.2, 10.3}));
    EXPECT_DOUBLE_EQ(clock.now(), 10.3);
    EXPECT_FALSE(first.isActive()) << "a one-shot timer is spent once it fired";
    EXPECT_TRUE(beyond.isActive());
    EXPECT_EQ(clock.pendingTimers(), 1);
}

TEST(ManualClock, TimersScheduledWhileFiringFireInsideTheSameSpan)
{
    ManualClock clock;
    std::vector<double> times;
    Clock::Timer second;
    Clock::Timer now;
    Clock::Timer first = clock.after(1, [&] {
        times.push_back(clock.now());
        // Due at 1.5, this one fires after the timer scheduled next with no delay, which is due at
        // 1. Both handles are declared outside the action so that they survive its end.
        second = clock.after(0.5, [&] { times.push_back(clock.now()); });
        now = clock.after(0, [&] { times.push_back(clock.now()); });
    });
    clock.advance(2);
    EXPECT_EQ(times, (std::vector<double>{1, 1, 1.5}));
    EXPECT_EQ(clock.now(), 2);
}

TEST(ManualClock, RepeatingTimersKeepTheirBeatWithoutDrift)
{
    ManualClock clock;
    int ticks = 0;
    Clock::Timer ticker = clock.every(0.016, [&] { ++ticks; });
    // The steps add up with rounding errors, yet each must reach its tick. The last advance stops
    // 0.0001 short of the next beat and must give none.
    for (int frame = 0; frame < 1000; ++frame)
        clock.advance(0.016);
    EXPECT_EQ(ticks, 1000);
    clock.advance(0.0159);
    EXPECT_EQ(ticks, 1000);
}

TEST(ManualClock, CancelledOrDroppedTimersStaySilent)
{
    ManualClock clock;
    int fired = 0;
    Clock::Timer cancelled = clock.after(1, [&] { ++fired; });
    cancelled.cancel();
    {
        // The handle dies at the closing brace, before the clock has moved.
        Clock::Timer dropped = clock.every(1, [&] { ++fired; });
    }
    Clock::Timer replaced = clock.after(1, [&] { fired += 10; });
    // The assignment cancels the earlier timer: a total of 110 would mean that both had fired.
    replaced = clock.after(2, [&] { fired += 100; });
    clock.advance(5);
    EXPECT_EQ(fired, 100);
    EXPECT_FALSE(cancelled.isActive());
}

TEST(ManualClock, ATimerMayStopItselfWhileFiring)
{
    ManualClock clock;
    int ticks = 0;
    // The optional lets the action destroy its own handle while it is still running, which the
    // clock must survive. Ticks come at 1, 2 and 3, then no more.
    std::optional<Clock::Timer> ticker;
    ticker = clock.every(1, [&] {
        if (++ticks == 3)
            ticker.reset();
    });
    clock.advance(10);
    EXPECT_EQ(ticks, 3);
}

TEST(SystemClock, TimeMovesForwardAndTimersFireFromTheEventLoop)
{
    Clock& clock = Clock::system();
    const double start = clock.now();
    int once = 0;
    int repeated = 0;
    Clock::Timer single = clock.after(0.01, [&] { ++once; }, Clock::Precision::precise);
    std::optional<Clock::Timer> ticker;
    ticker = clock.every(0.005, [&] {
        if (++repeated == 3)
            ticker.reset(); // destroying the handle from inside its own action
    });
    // The limit of two seconds is only for a slow machine; the wait ends as soon as both counts
    // are reached.
    EXPECT_TRUE(QTest::qWaitFor([&] { return once == 1 && repeated == 3; }, 2000));
    EXPECT_GE(clock.now() - start, 0.01);
    EXPECT_FALSE(single.isActive());
    // Thirty milliseconds would be time for several more ticks, so unchanged counts show that both
    // timers have ended.
    QTest::qWait(30);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeated, 3);
}

TEST(WallTime, TheManualOneMovesWithAdvanceAndTheSystemOneIsTheCalendar)
{
    ManualClock fixed(10);
    // The start value 10 sets now() only; the wall time has a start of its own, and advance moves
    // both by the same amount.
    EXPECT_EQ(fixed.wallTime(), ManualClock::kWallStart);
    ManualClock clock(10, 1'700'000'000.0);
    clock.advance(2.5);
    EXPECT_DOUBLE_EQ(clock.wallTime(), 1'700'000'002.5);
    EXPECT_DOUBLE_EQ(clock.now(), 12.5);

    const double calendar = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    EXPECT_NEAR(Clock::system().wallTime(), calendar, 1.0);
}

TEST(SystemClock, ACancelledTimerNeverFires)
{
    int fired = 0;
    Clock::Timer timer = Clock::system().after(0, [&] { ++fired; });
    // Even with no delay the action waits for the event loop, which leaves time to cancel it.
    EXPECT_TRUE(timer.isActive());
    timer.cancel();
    QTest::qWait(20);
    EXPECT_EQ(fired, 0);
}

}
