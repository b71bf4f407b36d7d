// The touchpads' event devices, read from pipes that stand in for them, listed in a fixture class
// folder. No test opens a real device.
#include "platform/MultitouchEvdev.h"

#include "support/ContactRecords.h"
#include "support/EvdevFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <sys/stat.h>
#include <thread>

using namespace tessera;
using namespace tessera::test;

namespace tessera::test {

// googletest finds this function by argument-dependent lookup, which searches the namespace of
// Contact. It makes a failed comparison of frames readable.
inline void PrintTo(const Contact& contact, std::ostream* out)
{
    *out << "{id " << contact.identifier << ", state " << contact.state << ", " << contact.x << ", " << contact.y << '}';
}

}

namespace {

using Kind = EvdevFixture::Kind;
using Device = Multitouch::Device;

// The longest wait for the reader thread. Waits end as soon as their condition holds, so the full
// time passes only when something does not come.
constexpr auto kPatience = std::chrono::seconds(5);
constexpr qint32 kBegan = Multitouch::kTouchBegan;
constexpr qint32 kTouching = Multitouch::kTouching;

struct Frame {
    Device device = 0;
    QList<Contact> contacts;
    double time = 0;
    qint32 number = 0;
};

// Collects the frames that the reader thread delivers.
class Frames {
public:
    // The callback holds a plain pointer to this object, so it must not be called after the object
    // is gone.
    Multitouch::FrameCallback callback()
    {
        return [this](Device device, const std::byte* records, qint32 count, double time, qint32 number) {
            // This runs on the reader thread while the test reads the list on its own, hence the
            // lock. The raw records are turned into contacts within the call, so the stored frame
            // does not point at them.
            const std::lock_guard lock(m_mutex);
            m_frames.append({device, contacts(records, count), time, number});
            m_arrived.notify_all();
        };
    }

    // The first `count` frames, once they have come; fewer when they do not come.
    QList<Frame> wait(qsizetype count)
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers frames that came before the call as well as spurious wake-ups. The
        // whole list is returned, so a surplus frame shows in its size.
        m_arrived.wait_for(lock, kPatience, [&] { return m_frames.size() >= count; });
        return m_frames;
    }

    // Takes what has come so far without waiting, for checks that nothing more arrived.
    QList<Frame> now()
    {
        const std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    QList<Frame> m_frames;
};

class MultitouchEvdevTest : public testing::Test {
protected:
    MultitouchEvdevTest()
        : fixture(home() + "/evdev")
    {
    }

    MultitouchEvdev backend()
    {
        return MultitouchEvdev(fixture.classFolder(), fixture.deviceFolder(), fixture.opener());
    }

    EvdevFixture fixture;
};

// The fixture's pads are 1000 wide and 500 high.
Contact at(qint32 id, qint32 x, qint32 y, qint32 state = kTouching)
{
    // Contacts are expected as fractions of the pad: x 900 and y 100 become 0.9 and 0.2.
    return {id, float(x / 1000.0), float(y / 500.0), state};
}

// Fills the given slots up to five, so an empty list is a pad with no finger on it. `current` is
// the slot that position events belong to until an ABS_MT_SLOT event names another.
MultitouchEvdev::State padState(const QList<MultitouchEvdev::Slot>& contactSlots, qint32 current = 0)
{
    MultitouchEvdev::State state;
    state.x = {0, 1000};
    state.y = {0, 500};
    state.contactSlots = contactSlots;
    state.contactSlots.resize(5);
    state.currentSlot = current;
    return state;
}

TEST_F(MultitouchEvdevTest, OnlyTouchpadsWithEnoughFingersAreListedAndOpened)
{
    fixture.add("event1", Kind::keyboard);
    fixture.add("event2", Kind::mouse);
    fixture.add("event3", Kind::touchscreen);
    fixture.add("event4", Kind::touchpad);
    fixture.add("event5", Kind::smallTouchpad);
    fixture.add("event6", Kind::semiTouchpad);
    fixture.add("event12", Kind::touchpad);
    // Not event devices, or unreadable capabilities.
    fixture.add("mouse0", Kind::touchpad);
    fixture.add("event7", Kind::touchpad);
    // "zz" cannot be read as a hexadecimal bit mask, so the device must be left out and not taken
    // for one without capabilities.
    writeFile(fixture.classFolder() + "/event7/device/capabilities/abs", "zz\n");
    fixture.add("event8", Kind::touchpad);
    QFile::remove(fixture.classFolder() + "/event8/device/properties");

    // The lists are in order of the event number, with event12 after event5. The small touchpad
    // drops out at four fingers, and at six the list is empty but still a list.
    const struct Case {
        qint64 fingers;
        QStringList listed;
    } cases[] = {
        {3, {"event4", "event5", "event12"}},
        {4, {"event4", "event12"}},
        {5, {"event4", "event12"}},
        {6, {}},
    };
    MultitouchEvdev multitouch = backend();
    QHash<QString, Device> known;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fingers << " fingers");
        const std::optional<QList<Device>> devices = multitouch.createDeviceList(c.fingers);
        ASSERT_TRUE(devices);
        ASSERT_EQ(devices->size(), c.listed.size());
        // Listing opens nothing.
        EXPECT_EQ(fixture.opened(), QStringList{});
        for (qsizetype i = 0; i < devices->size(); ++i) {
            EXPECT_NE(devices->at(i), 0u);
            // The same device keeps its reference from one list to the next.
            EXPECT_EQ(known.value(c.listed[i], devices->at(i)), devices->at(i)) << c.listed[i].toStdString();
            known[c.listed[i]] = devices->at(i);
        }
    }

    // Starting every listed device opens the touchpads only.
    for (const qint64 fingers : {3, 4, 5}) {
        const QList<Device> devices = multitouch.createDeviceList(fingers).value_or(QList<Device>{});
        for (const Device device : devices) {
            EXPECT_EQ(multitouch.deviceStart(device, 0), Multitouch::kNoErr);
            multitouch.deviceStop(device);
        }
    }
    QStringList opened = fixture.opened();
    // event4 and event12 are started for all three finger counts, so they were opened more than
    // once. The sort below is by text, which puts event12 before event4.
    opened.removeDuplicates();
    opened.sort();
    EXPECT_EQ(opened, (QStringList{"event12", "event4", "event5"}));
}

TEST_F(MultitouchEvdevTest, ADeviceThatCannotBeReadDoesNotStart)
{
    fixture.add("event4", Kind::touchpad);
    fixture.add("event5", Kind::touchpad);
    fixture.add("event6", Kind::touchpad);
    fixture.refuse("event4");
    MultitouchEvdev::State narrow = padState({});
    // Both ends of the x range are 300. Such a range has no width to scale a position by.
    narrow.x = {300, 300};
    fixture.setState("event5", narrow);
    MultitouchEvdev::State twoSlots = padState({});
    // Two slots cannot hold the three fingers that the list was asked for.
    twoSlots.contactSlots.resize(2);
    fixture.setState("event6", twoSlots);

    MultitouchEvdev multitouch = backend();
    const QList<Device> devices = multitouch.createDeviceList(3).value_or(QList<Device>{});
    // All three are still listed, since listing opens nothing; the failure appears when they are
    // started.
    ASSERT_EQ(devices.size(), 3);
    for (const Device device : devices)
        EXPECT_NE(multitouch.deviceStart(device, 0), Multitouch::kNoErr);
    EXPECT_NE(multitouch.deviceStart(0, 0), Multitouch::kNoErr);
    EXPECT_NE(multitouch.deviceStart(99, 0), Multitouch::kNoErr);

    // Without the class folder there is no service at all.
    MultitouchEvdev missing(home() + "/no-such-folder", fixture.deviceFolder(), fixture.opener());
    // No service is an empty optional, unlike the empty list that six fingers give above.
    EXPECT_FALSE(missing.createDeviceList(4));
}

struct Stream {
    const char* name;
    MultitouchEvdev::State atStart;
    // Written in turn; a state given with a step is what the device tells from then on.
    struct Step {
        QList<InputEvent> events;
        std::optional<MultitouchEvdev::State> state = {};
    };
    QList<Step> steps;
    // One frame for each step's report, with its time at the same index in `times`.
    QList<QList<Contact>> frames;
    QList<double> times;
};

TEST_F(MultitouchEvdevTest, ReportsBecomeFramesOfRecords)
{
    // An entry is slot, tracking id, x and y. An empty id or a value left out keeps what the slot
    // had, and an id of -1 lifts the finger.
    const QList<InputEvent> fourDown = report(1.0, {{0, 10, 100, 100}, {1, 11, 900, 100}, {2, 12, 100, 400}, {3, 13, 900, 400}});
    // A contact is kBegan in its first frame and kTouching afterwards, judged by its tracking id:
    // id 21 begins anew in a slot that id 11 held. A lifted contact is missing from the next
    // frame, and lifting the last one still gives an empty frame. After SYN_DROPPED the events up
    // to the report are thrown away, so x 999 appears nowhere. The slots read instead show 10
    // moved to 150, 11 gone and 14 new.
    const Stream streams[] = {
        {"a four-finger pinch in and out",
         padState({}),
         {{fourDown},
          {report(1.25, {{0, {}, 300, 200}, {1, {}, 700, 200}, {2, {}, 300, 300}, {3, {}, 700, 300}})},
          {report(1.5, {{0, {}, 50}, {1, {}, 950}, {2, {}, 50}, {3, {}, 950}})}},
         {{at(10, 100, 100, kBegan), at(11, 900, 100, kBegan), at(12, 100, 400, kBegan), at(13, 900, 400, kBegan)},
          {at(10, 300, 200), at(11, 700, 200), at(12, 300, 300), at(13, 700, 300)},
          {at(10, 50, 200), at(11, 950, 200), at(12, 50, 300), at(13, 950, 300)}},
         {1.0, 1.25, 1.5}},
        {"a lift, one finger and then all",
         padState({}),
         {{fourDown}, {report(1.125, {{3, -1}})}, {report(1.25, {{0, -1}, {1, -1}, {2, -1}})}},
         {{at(10, 100, 100, kBegan), at(11, 900, 100, kBegan), at(12, 100, 400, kBegan), at(13, 900, 400, kBegan)},
          {at(10, 100, 100), at(11, 900, 100), at(12, 100, 400)},
          {}},
         {1.0, 1.125, 1.25}},
        {"a slot reused for a new contact without a release",
         padState({}),
         {{report(2.0, {{0, 10, 100, 100}, {1, 11, 200, 100}, {2, 12, 300, 100}})},
          {report(2.125, {{1, 21, 250, 150}})},
          {report(2.25, {{1, {}, 260}})}},
         {{at(10, 100, 100, kBegan), at(11, 200, 100, kBegan), at(12, 300, 100, kBegan)},
          {at(10, 100, 100), at(21, 250, 150, kBegan), at(12, 300, 100)},
          {at(10, 100, 100), at(21, 260, 150), at(12, 300, 100)}},
         {2.0, 2.125, 2.25}},
        {"dropped events: the slots are read anew at the next report",
         padState({}),
         {{report(3.0, {{0, 10, 100, 100}, {1, 11, 200, 100}, {2, 12, 300, 100}})},
          {{{3.125, EV_SYN, SYN_DROPPED, 0}, {3.125, EV_ABS, ABS_MT_SLOT, 0}, {3.125, EV_ABS, ABS_MT_TRACKING_ID, -1},
            {3.125, EV_ABS, ABS_MT_POSITION_X, 999}, {3.25, EV_SYN, SYN_REPORT, 0}},
           padState({{10, 150, 100}, {-1}, {12, 300, 100}, {14, 400, 400}}, 3)},
          // The slot in use after the resync is the one the device told: 3.
          {{{3.375, EV_ABS, ABS_MT_POSITION_X, 450}, {3.375, EV_SYN, SYN_REPORT, 0}}}},
         {{at(10, 100, 100, kBegan), at(11, 200, 100, kBegan), at(12, 300, 100, kBegan)},
          {at(10, 150, 100), at(12, 300, 100), at(14, 400, 400, kBegan)},
          {at(10, 150, 100), at(12, 300, 100), at(14, 450, 400)}},
         {3.0, 3.25, 3.375}},
        {"contacts already down when the device starts are new, other events are ignored",
         padState({{7, 500, 250}, {8, 600, 250}, {9, 700, 250}}, 2),
         {{{{4.0, EV_KEY, BTN_TOOL_TRIPLETAP, 1}, {4.0, EV_ABS, ABS_X, 5}, {4.0, EV_ABS, ABS_MT_POSITION_Y, 0},
            {4.0, EV_SYN, SYN_REPORT, 0}}},
          // A slot out of range changes nothing.
          {{{4.125, EV_ABS, ABS_MT_SLOT, 40}, {4.125, EV_ABS, ABS_MT_TRACKING_ID, 3}, {4.125, EV_SYN, SYN_REPORT, 0}}}},
         {{at(7, 500, 250, kBegan), at(8, 600, 250, kBegan), at(9, 700, 0, kBegan)},
          {at(7, 500, 250), at(8, 600, 250), at(9, 700, 0)}},
         {4.0, 4.125}},
    };
    for (const Stream& stream : streams) {
        SCOPED_TRACE(stream.name);
        fixture.add("event4", Kind::touchpad);
        fixture.setState("event4", stream.atStart);
        MultitouchEvdev multitouch = backend();
        Frames frames;
        const QList<Device> devices = multitouch.createDeviceList(3).value_or(QList<Device>{});
        ASSERT_EQ(devices.size(), 1);
        // Registered before the start, so that the first report already finds the callback.
        multitouch.registerContactFrameCallback(devices[0], frames.callback());
        ASSERT_EQ(multitouch.deviceStart(devices[0], 0), Multitouch::kNoErr);
        qsizetype delivered = 0;
        for (const Stream::Step& step : stream.steps) {
            // The new state has to be in place before the events are written, because the reader
            // may ask for it as soon as it meets the report after SYN_DROPPED.
            if (step.state)
                fixture.setState("event4", *step.state);
            ASSERT_TRUE(fixture.write("event4", step.events));
            // One step at a time, so that the state is set before the reader asks for it.
            delivered = frames.wait(delivered + 1).size();
        }
        const QList<Frame> got = frames.wait(stream.frames.size());
        // The sizes must match before the loop uses one index for the frames, the contacts and the
        // times.
        ASSERT_EQ(got.size(), stream.frames.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].device, devices[0]);
            EXPECT_EQ(got[i].contacts, stream.frames[i]) << "frame " << i;
            EXPECT_DOUBLE_EQ(got[i].time, stream.times[i]) << "frame " << i;
            // Numbering starts at 0 for this backend and goes up by one with each frame.
            EXPECT_EQ(got[i].number, i);
        }
        // `frames` was declared after `multitouch` and is destroyed before it, so the device is
        // stopped while its callback still has a list to write to.
        multitouch.deviceStop(devices[0]);
    }
}

TEST_F(MultitouchEvdevTest, AFailingDeviceIsClosedAndTheOthersGoOn)
{
    fixture.add("event4", Kind::touchpad);
    fixture.add("event5", Kind::touchpad);
    MultitouchEvdev multitouch = backend();
    Frames frames;
    const QList<Device> devices = multitouch.createDeviceList(3).value_or(QList<Device>{});
    ASSERT_EQ(devices.size(), 2);
    for (const Device device : devices) {
        multitouch.registerContactFrameCallback(device, frames.callback());
        ASSERT_EQ(multitouch.deviceStart(device, 0), Multitouch::kNoErr);
    }
    fixture.unplug("event4");
    ASSERT_TRUE(fixture.write("event5", report(1.0, {{0, 1, 10, 10}})));
    QList<Frame> got = frames.wait(1);
    ASSERT_EQ(got.size(), 1);
    // The list is in order of the event number, so the second device is event5, the one still
    // plugged in.
    EXPECT_EQ(got[0].device, devices[1]);

    // A resync that the device cannot answer closes it too.
    fixture.setState("event5", {});
    ASSERT_TRUE(fixture.write("event5", {{1.5, EV_SYN, SYN_DROPPED, 0}, {1.5, EV_SYN, SYN_REPORT, 0}}));
    // Once the reader closed its end, writing fails.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // The reader closes its end on its own thread, so the test keeps writing until a write fails
    // or the time is up. The check after the loop tells the two apart.
    while (fixture.write("event5", report(2.0, {})) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_FALSE(fixture.write("event5", report(2.0, {})));
    // Neither the failed resync nor the empty reports written meanwhile became a frame.
    EXPECT_EQ(frames.now().size(), 1);

    // Stopping what is closed already does no harm, and the device can start again.
    multitouch.deviceStop(devices[0]);
    multitouch.deviceStop(devices[1]);
    // Starting reads the device's state, so a usable one has to be back before the call.
    fixture.setState("event5", padState({}));
    ASSERT_EQ(multitouch.deviceStart(devices[1], 0), Multitouch::kNoErr);
    ASSERT_TRUE(fixture.write("event5", report(3.0, {{0, 2, 20, 20}})));
    // The count goes on from the frame received before the device was closed: 1 + 1.
    EXPECT_EQ(frames.wait(2).size(), 2);
}

TEST_F(MultitouchEvdevTest, NoFrameArrivesOnceTheCallbackIsGone)
{
    fixture.add("event4", Kind::touchpad);
    MultitouchEvdev multitouch = backend();
    Frames frames;
    // An empty list gives device 0 here, which the start below refuses, so the test stops there
    // and does not index past the end.
    const Device device = multitouch.createDeviceList(4).value_or(QList<Device>{}).value(0);
    multitouch.registerContactFrameCallback(device, frames.callback());
    ASSERT_EQ(multitouch.deviceStart(device, 0), Multitouch::kNoErr);
    // The reports are written without waiting for their frames, so the reader may still be busy
    // with them when the callback is removed.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(fixture.write("event4", report(1.0 + i / 64.0, {{i % 5, i, 10 * i, 5}})));
    // Whatever had come when the call returned is all that ever comes.
    multitouch.unregisterContactFrameCallback(device);
    const qsizetype seen = frames.now().size();
    // The device is still running at this point, so it is the removed callback that must keep this
    // lift from being delivered.
    ASSERT_TRUE(fixture.write("event4", report(9.0, {{0, -1}})));
    multitouch.deviceStop(device);
    EXPECT_EQ(frames.now().size(), seen);
}

}

namespace {

TEST(MultitouchEvdev, OnlyTheEventDeviceThatTheClassFolderNamedIsOpened)
{
    struct stat null {};
    // st_rdev is the number of the device that a node stands for, here that of /dev/null, which
    // needs no special hardware or rights.
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    const QString folder = home() + "/nodes";
    writeFile(folder + "/event1", "not a device");
    ASSERT_TRUE(QFile::link("/dev/null", folder + "/event2"));
    // `number` is the device number the caller expects at `path`. The link leads to a device with
    // that very number and is refused all the same, while the third case has a real device node
    // with a number one too high.
    const struct Case {
        const char* name;
        QString path;
        quint64 number;
    } cases[] = {
        {"a regular file", folder + "/event1", quint64(null.st_rdev)},
        {"a link to a device", folder + "/event2", quint64(null.st_rdev)},
        {"a device of another number", "/dev/null", quint64(null.st_rdev) + 1},
        // The right number, but no event device: it cannot report on the monotonic clock.
        {"a device that is no event device", "/dev/null", quint64(null.st_rdev)},
        {"nothing", folder + "/event3", quint64(null.st_rdev)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(MultitouchEvdev::openDevice(c.path, c.number)) << c.name;
}

}
