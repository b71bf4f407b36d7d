/*
 * Feeds timed drag samples and wheel steps to PageMotion and checks which way the page turns: 1
 * forward, −1 back, 0 to stay. A drag collects its amount and smoothed speed through add(), and
 * finish() weighs both against the board's width and clears them. Times are passed in as plain
 * numbers, so no test waits.
 */
#include "view/PageMotion.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessera;

namespace {

struct Sample {
    double delta;
    double at;
};

TEST(PageMotion, DragsTurnFarEnoughOrFlungHardEnough)
{
    // A negative drag turns forward: −250 passes 240 on a 1000-point board. In the fling against
    // the drag, −230 + 150 + 60 leaves −20 while the last moves went the other way, and opposed
    // signs must give 0.
    const struct Case {
        const char* name;
        std::vector<Sample> samples;
        double releasedAt;
        PageMotion::End end;
        int turn;
    } cases[] = {
        // 11 points on a 1000-point board, released 0.2 s after the last sample: no fling, and
        // 11 ≤ 240 and 11 ≤ 200.
        {"a short drag springs back", {{11, 1.0}}, 1.2, PageMotion::End::released, 0},
        {"past a quarter turns forward", {{-125, 1.0}, {-125, 1.05}}, 1.5, PageMotion::End::released, 1},
        {"past a quarter turns back", {{130, 1.0}, {130, 1.05}}, 1.5, PageMotion::End::released, -1},
        // −50 points at −2000 points per second, released within 0.11 s: a fling of −260.
        {"a fling turns a short drag", {{-10, 1.0}, {-40, 1.01}}, 1.05, PageMotion::End::released, 1},
        {"the same fling released late stays", {{-10, 1.0}, {-40, 1.01}}, 1.2, PageMotion::End::released, 0},
        {"a fling against the drag never turns", {{-230, 1.0}, {150, 1.01}, {60, 1.02}}, 1.03, PageMotion::End::released, 0},
        {"ten points never turn, however flung", {{-2, 1.0}, {-8, 1.001}}, 1.002, PageMotion::End::released, 0},
        {"cancelled stays", {{-600, 1.0}}, 1.0, PageMotion::End::cancelled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageMotion motion;
        for (const Sample& sample : c.samples)
            motion.add(sample.delta, sample.at, 1000);
        EXPECT_TRUE(motion.active);
        const int token = motion.token;
        EXPECT_EQ(motion.finish(1000, c.releasedAt, c.end), c.turn);
        EXPECT_FALSE(motion.active);
        EXPECT_EQ(motion.amount, 0);
        EXPECT_EQ(motion.speed, 0);
        EXPECT_EQ(motion.token, token + 1);
    }
}

TEST(PageMotion, TheSpeedIsSmoothedAndTheAmountHeldWithinAWidth)
{
    PageMotion motion;
    // Sets the time of the last sample, so that the first add() sees a gap of 0.02 s. Counted from
    // 0, the gap would exceed 0.12 s and leave the speed as it was.
    motion.time = 5;
    motion.add(-50, 5.02, 1000);
    // A new drag starts from rest: −50 / 0.02 × 0.45.
    EXPECT_NEAR(motion.speed, -1125, 1e-6);
    motion.add(-10, 5.021, 1000);
    // Closer than 5 ms counts as 5 ms.
    EXPECT_NEAR(motion.speed, -10 / 0.005 * 0.45 + -1125 * 0.55, 1e-6);
    // The amount would be −50 − 10 − 2000 = −2060, and is held at the board's width.
    motion.add(-2000, 5.3, 1000);
    EXPECT_NEAR(motion.speed, -10 / 0.005 * 0.45 + -1125 * 0.55, 1e-6) << "a gap of 0.12 s or more keeps the speed";
    EXPECT_EQ(motion.amount, -1000);
    EXPECT_EQ(motion.token, 3);
    motion.reset();
    EXPECT_EQ(motion.token, 4);
    EXPECT_EQ(motion.time, 5.3) << "a reset keeps the times";
}

TEST(PageMotion, TheWheelSumsNotchesAndCoolsDown)
{
    using Kind = ScrollSample::Kind;
    const struct Step {
        double delta;
        Kind kind;
        double at;
        int turn;
    } steps[] = {
        {-1, Kind::line, 10.0, 1},
        // Two notches within 0.29 s turn one page.
        {-1, Kind::line, 10.1, 0},
        {-1, Kind::line, 10.3, 1},
        {1, Kind::line, 10.8, -1},
        // Precise deltas sum to 16; a pause of more than 0.16 s starts a new sum.
        {10, Kind::precise, 11.2, 0},
        {10, Kind::precise, 11.4, 0},
        {5, Kind::precise, 11.5, 0},
        {-6, Kind::precise, 11.52, 0},
        {-6, Kind::precise, 11.54, 0},
        {-6, Kind::precise, 11.56, 1},
    };
    // One PageMotion takes the steps in order, as the outcomes depend on the sums and times before
    // them. At 11.52 the direction reverses and the sum starts anew: −6, −12, −18 passes 16 and
    // turns. Had the earlier 15 been kept, it would stand at −3.
    PageMotion motion;
    for (const Step& step : steps)
        EXPECT_EQ(motion.wheel(step.delta, step.kind, step.at), step.turn) << step.at;
    EXPECT_FALSE(motion.active) << "the wheel drags nothing";
}

}
