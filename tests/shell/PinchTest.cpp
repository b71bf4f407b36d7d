// The frame reduction and the pinch recognizer, on synthetic frames and samples.
#include "shell/PinchRecognizer.h"
#include "shell/PinchSample.h"

#include "PinchFrames.h"
#include "support/ModelPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessera;
using namespace tessera::test;

namespace {

// A second state that counts as a contact beside kTouching; the frames below mix the two.
constexpr qint32 kBegan = Multitouch::kTouchBegan;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The sample that the definition gives, computed another way: the mean distance squared from
// the centroid, not the mean square less the square of the mean.
PinchSample expectedSample(const QList<Contact>& accepted, double time)
{
    // The contacts must not be empty, since each sum is divided by their number; the test handles
    // the empty frame before it calls this.
    PinchSample sample{.count = accepted.size(), .time = time};
    for (const Contact& contact : accepted) {
        sample.x += double(contact.x) / double(accepted.size());
        sample.y += double(contact.y) * PinchSample::kYScale / double(accepted.size());
        // The identifier is widened with its sign before it is combined, so a negative one sets
        // the upper 32 bits as well.
        sample.identity ^= qint64(contact.identifier);
    }
    // The distances need the finished centroid, hence a second pass over the contacts.
    double squares = 0;
    for (const Contact& contact : accepted) {
        const double dx = contact.x - sample.x;
        const double dy = contact.y * PinchSample::kYScale - sample.y;
        squares += dx * dx + dy * dy;
    }
    sample.radius = std::sqrt(squares / double(accepted.size()));
    return sample;
}

// Contacts that all count, so that only their number decides: for 21 of them x ends at 0.05 * 20 =
// 1.0, below the limit of 1.1, and y never exceeds 0.12. Both counting states take turns.
QList<Contact> spread(int count)
{
    QList<Contact> contacts;
    for (int i = 0; i < count; ++i)
        contacts.append({i + 1, float(0.05 * i), float(0.02 * (i % 7)), i % 2 ? kBegan : Multitouch::kTouching});
    return contacts;
}

// Each case reduces one frame given as raw records and compares the result with the contacts that
// should have counted. An absent list means that the frame gives no sample, while an empty list
// means a sample with no contacts: the recognizer needs to see that one, as it tells of a lift.
TEST(PinchSample, FramesReduceToSamplesOrToNothing)
{
    const QList<Contact> three{{1, 0.25f, 0.0f}, {2, 0.75f, 0.0f}, {3, 0.5f, 0.5f, kBegan}};
    // Its position is in range, so only its state can keep it out.
    const Contact other{9, 0.5f, 0.25f, 5};
    const struct Case {
        const char* name;
        QList<Contact> contacts;
        // The contacts that count, when the frame gives a sample.
        std::optional<QList<Contact>> accepted;
        // Passes a null pointer while the count still comes from the contacts, which tells a null
        // frame with no records from one that claims some.
        bool null = false;
    } cases[] = {
        {"no records", {}, QList<Contact>{}},
        {"a null frame without records", {}, QList<Contact>{}, true},
        {"a null frame with records", three, std::nullopt, true},
        {"one record", {three[0]}, std::nullopt},
        {"two records", {three[0], three[1]}, std::nullopt},
        {"three records", three, three},
        {"twenty records", spread(20), spread(20)},
        {"twenty-one records", spread(21), std::nullopt},
        {"other states do not count", three + QList{other}, three},
        {"other states leave too few", {three[0], three[1], other}, std::nullopt},
        // 1.5276 scaled is 1.0999.
        {"x and scaled y from 0 to 1.1 count",
         {{1, 0.0f, 0.0f}, {2, 1.0999f, 0.0f}, {3, 0.5f, 1.5276f}},
         QList<Contact>{{1, 0.0f, 0.0f}, {2, 1.0999f, 0.0f}, {3, 0.5f, 1.5276f}}},
        {"beyond 1.1, below 0 or not a number do not",
         three + QList<Contact>{{4, 1.1001f, 0.1f}, {5, 0.5f, 1.53f}, {6, -0.0001f, 0.1f}, {7, 0.5f, -0.001f},
                                {8, float(kNaN), 0.1f}, {9, 0.1f, float(kNaN)}},
         three},
        {"identifiers combine with their sign", {{-1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}, {3, 0.3f, 0.1f}},
         QList<Contact>{{-1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}, {3, 0.3f, 0.1f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes are held in a variable because reduce gets only a pointer to them.
        const std::vector<std::byte> bytes = records(c.contacts);
        const std::optional<PinchSample> sample =
            PinchSample::reduce(c.null ? nullptr : bytes.data(), qint32(c.contacts.size()), 12.5);
        // The two must agree on whether there is a sample before either is read; a mismatch ends
        // the whole test, not just this case.
        ASSERT_EQ(sample.has_value(), c.accepted.has_value());
        if (!sample)
            continue;
        // With no contacts, only the time is set. This case is compared directly, because
        // expectedSample would divide by zero.
        if (c.accepted->isEmpty()) {
            EXPECT_EQ(*sample, PinchSample{.time = 12.5});
            continue;
        }
        const PinchSample expected = expectedSample(*c.accepted, 12.5);
        EXPECT_EQ(sample->count, expected.count);
        EXPECT_NEAR(sample->x, expected.x, 1e-12);
        EXPECT_NEAR(sample->y, expected.y, 1e-12);
        // The radius gets a wider tolerance than the centroid: a difference of two close squares
        // loses digits, and the root can enlarge the error.
        EXPECT_NEAR(sample->radius, expected.radius, 1e-9);
        EXPECT_EQ(sample->identity, expected.identity);
        EXPECT_EQ(sample->time, 12.5);
    }
    // -1 ^ 2 ^ 3 widened with its sign.
    const std::vector<std::byte> signedIDs = records({{-1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}, {3, 0.3f, 0.1f}});
    // 2 ^ 3 is 1, and -1 ^ 1 is -2. Widened without the sign, the result would be 4294967294. The
    // literal checks this apart from expectedSample, which does its own widening.
    EXPECT_EQ(PinchSample::reduce(signedIDs.data(), 3, 0)->identity, -2);
    // A negative count is no frame.
    EXPECT_FALSE(PinchSample::reduce(signedIDs.data(), -3, 0));
}

// The defaults keep the centroid still and the contacts the same, so a case names a position or an
// identity only when drift or a change of fingers is its subject.
PinchSample sample(qint64 count, double radius, double time, double x = 0.5, double y = 0.3, qint64 identity = 7)
{
    return {.count = count, .radius = radius, .x = x, .y = y, .time = time, .identity = identity};
}

PinchEvent moving(bool inward, double progress)
{
    return {.inward = inward, .progress = progress};
}

// The last report of a gesture; commit tells whether the gesture takes effect or is dropped.
PinchEvent ended(bool inward, double progress, bool commit)
{
    return {.inward = inward, .progress = progress, .ended = true, .commit = commit};
}

// A failed assertion leaves only this helper, so the remaining samples of the gesture are still
// fed and checked.
void expectEvent(const std::optional<PinchEvent>& got, const std::optional<PinchEvent>& expected)
{
    ASSERT_EQ(got.has_value(), expected.has_value());
    if (!got)
        return;
    EXPECT_EQ(got->inward, expected->inward);
    EXPECT_NEAR(got->progress, expected->progress, 1e-9);
    EXPECT_EQ(got->ended, expected->ended);
    EXPECT_EQ(got->commit, expected->commit);
}

// A recognizer that has already rejected the touch under way, as it stands until the fingers lift.
PinchRecognizer rejecting()
{
    PinchRecognizer recognizer;
    recognizer.invalid = true;
    return recognizer;
}

// One sample and the report it must bring; without an event the recognizer must stay silent.
struct Feed {
    PinchSample sample;
    std::optional<PinchEvent> event = {};
};

// The feeds go in order into one recognizer, so each row depends on the state that the rows before
// it left, and the times must rise.
struct Gesture {
    const char* name;
    QList<Feed> feeds;
    qint64 fingers = 4;
    // Where the recognizer stands before the first sample.
    PinchRecognizer atStart = {};
    // Whether the touch is still rejected after the last sample, which silence alone would not
    // show.
    bool invalidAtEnd = false;
};

TEST(PinchRecognizer, SamplesBecomeReports)
{
    // The first 0.012 of a change does not count, and the rest is measured against 0.4 of the
    // start radius: 0.12 for a start at 0.30. A start at 0.20 has 0.08, so the same change of 0.10
    // gives 0.088 / 0.08 = 1.1, held at 1, and a change of 0.04 gives 0.028 / 0.08 = 0.35.
    const double kClosed = (0.10 - 0.012) / 0.12; // 0.7333
    const PinchSample armed = sample(4, 0.30, 0);
    // A recognizer in the middle of a decided gesture, with the progress set by hand, so that the
    // commit limit can be tried at exactly 0.48 and 0.47. Its last sample is at 0.1, which keeps a
    // lift at 0.2 within the allowed pause of 0.24 s.
    const auto tracking = [](double progress, bool inward = true) {
        PinchRecognizer recognizer;
        recognizer.start = sample(4, 0.30, 0);
        recognizer.last = sample(4, 0.25, 0.1);
        recognizer.inward = inward;
        recognizer.amount = progress;
        return recognizer;
    };
    // Where a case is about waiting, its samples come 0.2 s apart, or the pause would end it
    // first. The samples after a rejection or a pause matter too: after the pause before a
    // decision, 0.20 must not become the new start, or the following 0.10 would be a change large
    // enough to report.
    const Gesture gestures[] = {
        {"fingers closing from 0.30 to 0.20 decide inward at 0.7333",
         {{armed}, {sample(4, 0.20, 0.05), moving(true, kClosed)}, {sample(4, 0.18, 0.1), moving(true, 0.9)}}},
        {"fingers opening decide outward, the progress held at 1",
         {{sample(4, 0.20, 0)}, {sample(4, 0.30, 0.05), moving(false, 1.0)}, {sample(4, 0.24, 0.1), moving(false, 0.35)}}},
        {"a start radius of 0.045 is not taken; the next larger one is",
         {{sample(4, 0.045, 0)}, {sample(4, 0.20, 0.05)}, {sample(4, 0.16, 0.1), moving(true, 0.35)}}},
        {"a change not above the threshold waits, then a clear one decides",
         {{armed}, {sample(4, 0.28, 0.05)}, {sample(4, 0.20, 0.1), moving(true, kClosed)}}},
        {"a drift not below 2.2 times the change waits",
         {{armed}, {sample(4, 0.27, 0.05, 0.6, 0.3)}, {sample(4, 0.20, 0.1), moving(true, kClosed)}}},
        {"a drift of 0.13 rejects the touch until the fingers lift",
         {{armed},
          {sample(4, 0.29, 0.05, 0.63, 0.3)},
          {sample(4, 0.10, 0.1)},
          {sample(3, 0.10, 0.15)},
          {sample(4, 0.30, 0.2)},
          {sample(4, 0.20, 0.25), moving(true, kClosed)}}},
        {"no decision within 1.8 s rejects the touch",
         {{armed}, {sample(4, 0.30, 0.2)}, {sample(4, 0.30, 0.4)}, {sample(4, 0.30, 0.6)}, {sample(4, 0.30, 0.8)},
          {sample(4, 0.30, 1.0)}, {sample(4, 0.30, 1.2)}, {sample(4, 0.30, 1.4)}, {sample(4, 0.30, 1.6)},
          {sample(4, 0.20, 1.81)}, {sample(4, 0.10, 1.85)}},
         4, {}, true},
        {"a decision at 1.79 s is still in time",
         {{armed}, {sample(4, 0.30, 0.2)}, {sample(4, 0.30, 0.4)}, {sample(4, 0.30, 0.6)}, {sample(4, 0.30, 0.8)},
          {sample(4, 0.30, 1.0)}, {sample(4, 0.30, 1.2)}, {sample(4, 0.30, 1.4)}, {sample(4, 0.30, 1.6)},
          {sample(4, 0.20, 1.79), moving(true, kClosed)}}},
        {"a pause over 0.24 s ends the gesture without commit and drops its sample",
         {{armed}, {sample(4, 0.10, 0.05), moving(true, 1.0)}, {sample(4, 0.10, 0.25), moving(true, 1.0)},
          {sample(4, 0.10, 0.4901), ended(true, 1.0, false)}, {sample(4, 0.30, 0.5)},
          {sample(4, 0.20, 0.52), moving(true, kClosed)}}},
        {"a pause before the decision ends nothing and forgets the start",
         {{armed}, {sample(4, 0.20, 0.5)}, {sample(4, 0.10, 0.55)}}},
        {"other contacts end the gesture and reject the touch",
         {{armed}, {sample(4, 0.20, 0.05), moving(true, kClosed)}, {sample(4, 0.10, 0.1, 0.5, 0.3, 9), ended(true, kClosed, false)},
          {sample(4, 0.30, 0.15, 0.5, 0.3, 9)}, {sample(4, 0.20, 0.2, 0.5, 0.3, 9)}},
         4, {}, true},
        {"extra fingers end the gesture and reject the touch",
         {{armed}, {sample(4, 0.20, 0.05), moving(true, kClosed)}, {sample(5, 0.20, 0.1), ended(true, kClosed, false)},
          {sample(4, 0.30, 0.15)}, {sample(4, 0.20, 0.2)}},
         4, {}, true},
        {"extra fingers before the decision reject the touch, a lift lets the next one in",
         {{armed}, {sample(5, 0.30, 0.05)}, {sample(4, 0.20, 0.1)}, {sample(0, 0, 0.15)}, {sample(4, 0.30, 0.2)},
          {sample(4, 0.20, 0.25), moving(true, kClosed)}}},
        {"with four fingers, three are a lift: at 0.48 it commits", {{sample(3, 0.20, 0.2), ended(true, 0.48, true)}}, 4,
         tracking(0.48)},
        {"at 0.47 it does not", {{sample(3, 0.20, 0.2), ended(true, 0.47, false)}}, 4, tracking(0.47)},
        {"an outward lift commits alike", {{sample(0, 0, 0.2), ended(false, 0.5, true)}}, 4, tracking(0.5, false)},
        {"a frame without contacts ends a three-finger gesture",
         {{sample(3, 0.30, 0)}, {sample(3, 0.20, 0.05), moving(true, kClosed)}, {sample(0, 0, 0.1), ended(true, kClosed, true)}},
         3},
        {"a lift without a decision reports nothing and ends the rejection",
         {{sample(3, 0.2, 0.2)}, {sample(4, 0.30, 0.25)}, {sample(4, 0.20, 0.3), moving(true, kClosed)}}, 4,
         rejecting()},
    };
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        // A copy, so that no state passes from one gesture to the next; the finger count is set
        // afterwards because the prepared recognizers do not carry it.
        PinchRecognizer recognizer = gesture.atStart;
        recognizer.fingers = gesture.fingers;
        int index = 0;
        for (const Feed& feed : gesture.feeds) {
            // The helper's own line is the same for each sample, so the trace has to name the
            // sample, counted from 1.
            SCOPED_TRACE(testing::Message() << "sample " << ++index);
            expectEvent(recognizer.feed(feed.sample), feed.event);
        }
        EXPECT_EQ(recognizer.invalid, gesture.invalidAtEnd);
        // Feeding must leave the setting alone, even after a rejection.
        EXPECT_EQ(recognizer.fingers, gesture.fingers);
    }
}

}
