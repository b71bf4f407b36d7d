/*
 * Turns the event streams of Linux touchpads into the contact records of Multitouch.
 * createDeviceList() finds pads by their sysfs capabilities and gives each a lasting DeviceEntry;
 * deviceStart() opens its node and takes a first snapshot of the slots. One reader thread polls
 * the open nodes: drain() splits the bytes into events, handle() updates the slots through
 * setAxis(), and deliver() passes finished frames to the callback. There is no lock: calls that
 * touch the entries hold a Paused, which joins the reader first and starts it again afterwards. A
 * non-null `node` marks a device as running.
 */
#include "MultitouchEvdev.h"

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

#include <QByteArrayList>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessera {
namespace {

using Device = Multitouch::Device;
using Node = MultitouchEvdev::Node;
using Slot = MultitouchEvdev::Slot;
using State = MultitouchEvdev::State;

constexpr Multitouch::Status kUnavailable = -1;
// More slots than any pad has; a device that claims more is followed in its first slots only.
constexpr int kMostSlots = 64;
// The attribute files of /sys hold one line.
constexpr qint64 kAttributeLimit = 4096;
constexpr size_t kEventsPerRead = 64;
// sysfs writes bitmasks as hexadecimal words of the kernel's long.
constexpr int kBitsPerWord = int(sizeof(unsigned long) * CHAR_BIT);

// A bitmask as sysfs writes it, most significant word first; its words least significant first.
std::optional<std::vector<quint64>> parseBits(const QByteArray& text)
{
    // With 64-bit words "3 0" becomes {0, 3}, so bits 64 and 65 are set. Empty text gives one
    // empty token, which fails to parse, so the result is nothing rather than an empty mask.
    std::vector<quint64> words;
    const QByteArrayList tokens = text.simplified().split(' ');
    for (auto token = tokens.crbegin(); token != tokens.crend(); ++token) {
        bool ok = false;
        const quint64 word = token->toULongLong(&ok, 16);
        if (!ok || token->size() > kBitsPerWord / 4)
            return std::nullopt;
        words.push_back(word);
    }
    return words;
}

// Bits beyond the last word count as clear, since sysfs leaves out leading zero words. With 64-bit
// words, bit 325 is bit 5 of word 5.
bool hasBit(const std::vector<quint64>& words, int bit)
{
    const size_t word = size_t(bit / kBitsPerWord);
    return word < words.size() && (words[word] >> (bit % kBitsPerWord) & 1u);
}

// The key a touchpad sets when it can follow this many fingers; none above five.
std::optional<int> toolFor(qint64 fingers)
{
    switch (fingers) {
    case 0:
    case 1: return BTN_TOOL_FINGER;
    case 2: return BTN_TOOL_DOUBLETAP;
    case 3: return BTN_TOOL_TRIPLETAP;
    case 4: return BTN_TOOL_QUADTAP;
    case 5: return BTN_TOOL_QUINTTAP;
    default: return std::nullopt;
    }
}

// Event devices are named "event" and a number.
bool isEventName(const QString& name)
{
    static const QString prefix = QStringLiteral("event");
    // At most nine digits, so that the number fits an int when createDeviceList() sorts by it.
    if (!name.startsWith(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 9)
        return false;
    return std::all_of(name.cbegin() + prefix.size(), name.cend(), [](QChar c) { return c >= '0' && c <= '9'; });
}

std::optional<QByteArray> attribute(const QString& path)
{
    auto read = RegularFile::read(path, kAttributeLimit);
    if (const auto* bytes = std::get_if<QByteArray>(&read))
        return *bytes;
    return std::nullopt;
}

// "major:minor" as the device's `dev` attribute writes it.
std::optional<quint64> parseDeviceNumber(const QByteArray& text)
{
    const QByteArrayList parts = text.trimmed().split(':');
    if (parts.size() != 2)
        return std::nullopt;
    bool majorOK = false;
    bool minorOK = false;
    const uint major = parts[0].toUInt(&majorOK);
    const uint minor = parts[1].toUInt(&minorOK);
    if (!majorOK || !minorOK)
        return std::nullopt;
    return quint64(makedev(major, minor));
}

// What the input class folder tells of one event device, when it is a touchpad for `fingers`.
std::optional<quint64> touchpadNumber(const QString& folder, qint64 fingers)
{
    const std::optional<int> tool = toolFor(fingers);
    const auto abs = attribute(folder + QStringLiteral("/device/capabilities/abs"));
    const auto keys = attribute(folder + QStringLiteral("/device/capabilities/key"));
    const auto properties = attribute(folder + QStringLiteral("/device/properties"));
    const auto number = attribute(folder + QStringLiteral("/dev"));
    if (!tool || !abs || !keys || !properties || !number)
        return std::nullopt;
    const auto absBits = parseBits(*abs);
    const auto keyBits = parseBits(*keys);
    const auto propertyBits = parseBits(*properties);
    if (!absBits || !keyBits || !propertyBits)
        return std::nullopt;
    for (const int axis : {ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID}) {
        if (!hasBit(*absBits, axis))
            return std::nullopt;
    }
    // A touchscreen is direct; a pad that reports only the box around the contacts cannot pinch.
    if (!hasBit(*keyBits, BTN_TOOL_FINGER) || !hasBit(*keyBits, *tool) || hasBit(*propertyBits, INPUT_PROP_DIRECT)
        || hasBit(*propertyBits, INPUT_PROP_SEMI_MT))
        return std::nullopt;
    return parseDeviceNumber(*number);
}

// A range above zero on both axes keeps deliver() from dividing by zero, and a pad with fewer
// slots than the wanted fingers is refused.
bool usable(const State& state, qint64 fingers)
{
    return state.x.maximum > state.x.minimum && state.y.maximum > state.y.minimum && state.contactSlots.size() >= fingers;
}

// A real event device.
class DeviceNode final : public Node {
public:
    explicit DeviceNode(FileDescriptor descriptor) : m_descriptor(std::move(descriptor)) {}

    int descriptor() const override { return m_descriptor.get(); }

    // Takes a snapshot from the kernel: the axis ranges, the slot that coming events apply to, and
    // what the slots hold now. It is needed at the start and after dropped events, because the
    // event stream carries only changes.
    std::optional<State> state() override
    {
        input_absinfo x{};
        input_absinfo y{};
        input_absinfo slot{};
        if (::ioctl(descriptor(), EVIOCGABS(ABS_MT_POSITION_X), &x) < 0
            || ::ioctl(descriptor(), EVIOCGABS(ABS_MT_POSITION_Y), &y) < 0
            || ::ioctl(descriptor(), EVIOCGABS(ABS_MT_SLOT), &slot) < 0)
            return std::nullopt;
        State made;
        made.x = {x.minimum, x.maximum};
        made.y = {y.minimum, y.maximum};
        made.currentSlot = slot.value;
        // Slots count from 0, so a maximum of 4 means 5 slots.
        const int count = std::clamp(slot.maximum + 1, 0, kMostSlots);
        made.contactSlots.resize(count);
        // The layout that EVIOCGMTSLOTS expects: the axis code going in, then one value per slot
        // coming out.
        struct {
            __u32 code;
            __s32 values[kMostSlots];
        } request{};
        for (const __u32 code : {__u32(ABS_MT_TRACKING_ID), __u32(ABS_MT_POSITION_X), __u32(ABS_MT_POSITION_Y)}) {
            request.code = code;
            if (::ioctl(descriptor(), EVIOCGMTSLOTS(sizeof request), &request) < 0)
                return std::nullopt;
            for (int i = 0; i < count; ++i) {
                Slot& target = made.contactSlots[i];
                (code == ABS_MT_TRACKING_ID ? target.trackingID : code == ABS_MT_POSITION_X ? target.x : target.y) =
                    request.values[i];
            }
        }
        return made;
    }

private:
    FileDescriptor m_descriptor;
};

// One device the list named, and while it runs what the reader knows of it.
struct DeviceEntry {
    Device id = 0;
    QString name;
    quint64 number = 0;
    qint64 fingers = 0;
    Multitouch::FrameCallback callback;
    std::unique_ptr<Node> node;

    // The reader's state, set up by deviceStart() before `node` is. `fresh` has one flag per slot
    // and `records` has room for one record per slot, so both must be resized whenever the slots
    // in `state` are.
    State state;
    std::vector<bool> fresh;
    bool dropping = false;
    // Wraps around after four billion frames.
    quint32 frame = 0;
    std::vector<std::byte> records;
    // Bytes of an event that a read split.
    std::array<std::byte, kEventsPerRead * sizeof(input_event)> buffer{};
    // Stays below sizeof(input_event) between reads, so the next read has room left in the buffer.
    size_t carried = 0;
};

}

struct MultitouchEvdev::Private {
    QString classFolder;
    QString deviceFolder;
    Opener opener;
    // Written by pause() to end the reader's poll; non-blocking, so emptying it cannot hang.
    FileDescriptor wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    // Never shrinks: a device is its index plus one.
    std::vector<std::unique_ptr<DeviceEntry>> devices;
    std::thread reader;

    DeviceEntry* entry(Device device) const
    {
        return device >= 1 && device <= devices.size() ? devices[device - 1].get() : nullptr;
    }

    // The reader owns the entries while it runs; every change stops it first and starts it again.
    void pause();
    void resume();
    void run();
    bool drain(DeviceEntry& entry);
    bool handle(DeviceEntry& entry, const input_event& event);
    void setAxis(DeviceEntry& entry, quint16 code, qint32 value);
    bool resync(DeviceEntry& entry);
    void deliver(DeviceEntry& entry, double time);
};

// Holds the reader stopped for the span of one call that changes the devices.
class MultitouchEvdev::Paused {
public:
    // The destructor resumes on every return path, so a node opened or closed during the call is
    // taken into account when the reader starts.
    explicit Paused(Private& m) : m_private(m) { m_private.pause(); }
    ~Paused() { m_private.resume(); }
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;

private:
    Private& m_private;
};

// Ends the reader and waits for it, so that afterwards the caller alone touches the entries. It
// must not run on the reader's own thread, which would then join itself; a frame callback
// therefore must not start, stop or register devices.
void MultitouchEvdev::Private::pause()
{
    if (!reader.joinable())
        return;
    const quint64 one = 1;
    while (::write(wake.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    reader.join();
    // Reading resets the eventfd counter to zero; otherwise the next reader would find the wake
    // descriptor ready and return at once.
    quint64 value = 0;
    while (::read(wake.get(), &value, sizeof value) < 0 && errno == EINTR) {
    }
}

void MultitouchEvdev::Private::resume()
{
    const bool running = std::any_of(devices.cbegin(), devices.cend(), [](const auto& e) { return e->node != nullptr; });
    if (!running)
        return;
    try {
        reader = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // Without a thread nothing reads: the devices fall silent rather than fill up unread.
        for (const auto& e : devices)
            e->node.reset();
    }
}

// Rebuilds the poll list in every round, because a device that fails loses its node in the loop
// and must not be polled again. Ends on the wake descriptor or on a poll error other than an
// interruption.
void MultitouchEvdev::Private::run()
{
    std::vector<pollfd> descriptors;
    std::vector<DeviceEntry*> polled;
    for (;;) {
        descriptors.assign(1, pollfd{wake.get(), POLLIN, 0});
        polled.clear();
        for (const auto& e : devices) {
            if (e->node) {
                descriptors.push_back(pollfd{e->node->descriptor(), POLLIN, 0});
                polled.push_back(e.get());
            }
        }
        if (::poll(descriptors.data(), nfds_t(descriptors.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (descriptors[0].revents)
            return;
        for (size_t i = 0; i < polled.size(); ++i) {
            const short events = descriptors[i + 1].revents;
            if (!events)
                continue;
            // A removed device reports an error; a pipe whose writer went away reads its end.
            if (!(events & POLLIN) || !drain(*polled[i]))
                polled[i]->node.reset();
        }
    }
}

// Reads until the descriptor has nothing left, which needs it to be non-blocking. True means the
// device goes on; false, on end of file, a read error or a failed resync, makes run() close it.
bool MultitouchEvdev::Private::drain(DeviceEntry& e)
{
    for (;;) {
        const ssize_t count = ::read(e.node->descriptor(), e.buffer.data() + e.carried, e.buffer.size() - e.carried);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (count == 0)
            return false;
        const size_t total = e.carried + size_t(count);
        size_t offset = 0;
        for (; total - offset >= sizeof(input_event); offset += sizeof(input_event)) {
            input_event event{};
            std::memcpy(&event, e.buffer.data() + offset, sizeof event);
            if (!handle(e, event))
                return false;
        }
        // With 24-byte events, 100 bytes make four events and leave 4 bytes, which move to the
        // front for the next read to complete. When no whole event has come in, source and target
        // are the same bytes, hence memmove.
        e.carried = total - offset;
        std::memmove(e.buffer.data(), e.buffer.data() + offset, e.carried);
    }
}

// Changes collect in the slots until SYN_REPORT closes the frame, so a callback sees whole frames.
// A time of 12 seconds and 500000 microseconds becomes 12.5.
bool MultitouchEvdev::Private::handle(DeviceEntry& e, const input_event& event)
{
    const double time = double(event.input_event_sec) + double(event.input_event_usec) / 1e6;
    // After a drop everything up to the next report is stale; then the slots are read anew.
    if (e.dropping) {
        if (event.type == EV_SYN && event.code == SYN_REPORT) {
            e.dropping = false;
            if (!resync(e))
                return false;
            deliver(e, time);
        }
        return true;
    }
    if (event.type == EV_SYN) {
        if (event.code == SYN_REPORT)
            deliver(e, time);
        else if (event.code == SYN_DROPPED)
            e.dropping = true;
    } else if (event.type == EV_ABS) {
        setAxis(e, event.code, event.value);
    }
    return true;
}

void MultitouchEvdev::Private::setAxis(DeviceEntry& e, quint16 code, qint32 value)
{
    if (code == ABS_MT_SLOT) {
        // Kept even when out of range, so that the values after it are skipped below rather than
        // written to the previous slot.
        e.state.currentSlot = value;
        return;
    }
    const qint32 current = e.state.currentSlot;
    if (current < 0 || current >= e.state.contactSlots.size())
        return;
    Slot& slot = e.state.contactSlots[current];
    switch (code) {
    case ABS_MT_TRACKING_ID:
        // A new identifier without a release in between is a new contact in a reused slot.
        slot.trackingID = value < 0 ? -1 : value;
        e.fresh[size_t(current)] = value >= 0;
        break;
    case ABS_MT_POSITION_X: slot.x = value; break;
    case ABS_MT_POSITION_Y: slot.y = value; break;
    default: break;
    }
}

// Replaces the slots with a new snapshot after dropped events and works out which contacts the
// callback has not seen. If a slot held identifier 7 and still does, it keeps its flag; if it now
// holds 9, it counts as new. False when the device can no longer be read or used.
bool MultitouchEvdev::Private::resync(DeviceEntry& e)
{
    std::optional<State> state = e.node->state();
    if (!state || !usable(*state, e.fingers))
        return false;
    state->contactSlots.resize(std::min<qsizetype>(state->contactSlots.size(), kMostSlots));
    const qsizetype count = state->contactSlots.size();
    std::vector<bool> fresh(size_t(count), false);
    for (qsizetype i = 0; i < count; ++i) {
        const qint32 id = state->contactSlots[i].trackingID;
        const bool known = i < e.state.contactSlots.size() && e.state.contactSlots[i].trackingID == id;
        // The old flag is read only when `known` holds, which implies that `i` is inside the old
        // arrays.
        fresh[size_t(i)] = id >= 0 && (!known || e.fresh[size_t(i)]);
    }
    e.state = std::move(*state);
    e.fresh = std::move(fresh);
    e.records.assign(size_t(count * kRecordSize), std::byte{0});
    return true;
}

// Writes one record for each slot in contact, packed from the front, so `count` and not the slot
// number gives its place. Bytes past `count` may be left from earlier frames. With no contacts the
// callback still runs with a count of 0, which tells it that the last finger has lifted.
void MultitouchEvdev::Private::deliver(DeviceEntry& e, double time)
{
    const double width = double(e.state.x.maximum) - e.state.x.minimum;
    const double height = double(e.state.y.maximum) - e.state.y.minimum;
    qint32 count = 0;
    for (qsizetype i = 0; i < e.state.contactSlots.size(); ++i) {
        const Slot& slot = e.state.contactSlots[i];
        if (slot.trackingID < 0)
            continue;
        std::byte* record = e.records.data() + count * kRecordSize;
        const qint32 state = e.fresh[size_t(i)] ? kTouchBegan : kTouching;
        // A value of 2000 on an axis from 1000 to 5000 gives 1000 / 4000 = 0.25.
        const float x = float((slot.x - e.state.x.minimum) / width);
        const float y = float((slot.y - e.state.y.minimum) / height);
        std::memcpy(record + kIdentifierOffset, &slot.trackingID, sizeof slot.trackingID);
        std::memcpy(record + kStateOffset, &state, sizeof state);
        std::memcpy(record + kXOffset, &x, sizeof x);
        std::memcpy(record + kYOffset, &y, sizeof y);
        // Cleared even without a callback, so one registered in mid-touch gets kTouching for that
        // contact.
        e.fresh[size_t(i)] = false;
        ++count;
    }
    if (e.callback)
        e.callback(e.id, e.records.data(), count, time, qint32(e.frame++));
}

MultitouchEvdev::MultitouchEvdev()
    : MultitouchEvdev(QStringLiteral("/sys/class/input"), QStringLiteral("/dev/input"), &MultitouchEvdev::openDevice)
{
}

MultitouchEvdev::MultitouchEvdev(QString classFolder, QString deviceFolder, Opener opener)
    : m(std::make_unique<Private>())
{
    m->classFolder = std::move(classFolder);
    m->deviceFolder = std::move(deviceFolder);
    m->opener = std::move(opener);
}

// The reader uses the entries, so it must be joined before they go; destroying a joinable
// std::thread would also end the program.
MultitouchEvdev::~MultitouchEvdev()
{
    m->pause();
}

// Returns nothing when the class folder cannot be opened; an empty list means that no touchpad
// fits. A pad seen before, by name and device number, keeps its Device, while the same name with
// another number gets a new entry.
std::optional<QList<Multitouch::Device>> MultitouchEvdev::createDeviceList(qint64 fingers)
{
    std::error_code error;
    std::filesystem::directory_iterator folder(m->classFolder.toStdString(), error);
    if (error)
        return std::nullopt;
    const Paused paused(*m);
    QList<std::pair<int, Device>> found;
    for (const auto& item : folder) {
        const QString name = QString::fromStdString(item.path().filename().string());
        if (!isEventName(name))
            continue;
        const std::optional<quint64> number = touchpadNumber(m->classFolder + '/' + name, fingers);
        if (!number)
            continue;
        const auto known = std::find_if(m->devices.cbegin(), m->devices.cend(),
                                        [&](const auto& e) { return e->name == name && e->number == *number; });
        DeviceEntry* entry = known != m->devices.cend() ? known->get() : nullptr;
        if (!entry) {
            entry = m->devices.emplace_back(std::make_unique<DeviceEntry>()).get();
            entry->id = Device(m->devices.size());
            entry->name = name;
            entry->number = *number;
        }
        // A running device keeps the count it was started with.
        if (!entry->node)
            entry->fingers = fingers;
        found.append({name.mid(5).toInt(), entry->id});
    }
    // Ordered by event number, so event10 comes after event9; the folder itself lists its entries
    // in no defined order.
    std::sort(found.begin(), found.end());
    QList<Device> devices;
    for (const auto& [order, device] : std::as_const(found))
        devices.append(device);
    return devices;
}

void MultitouchEvdev::registerContactFrameCallback(Device device, FrameCallback callback)
{
    const Paused paused(*m);
    if (DeviceEntry* e = m->entry(device))
        e->callback = std::move(callback);
}

// Pausing joins the reader, so a callback in progress has finished before it is cleared, as the
// interface promises.
void MultitouchEvdev::unregisterContactFrameCallback(Device device)
{
    const Paused paused(*m);
    if (DeviceEntry* e = m->entry(device))
        e->callback = nullptr;
}

// Opens and checks the node, fills the entry and stores `node` last, so a failure on the way
// leaves the device stopped. The reader starts when `paused` goes out of scope. A device that
// already runs is left as it is, and the mode has no effect here.
Multitouch::Status MultitouchEvdev::deviceStart(Device device, qint32)
{
    const Paused paused(*m);
    DeviceEntry* e = m->entry(device);
    if (!e || !m->wake.valid())
        return kUnavailable;
    if (e->node)
        return kNoErr;
    std::unique_ptr<Node> node = m->opener(m->deviceFolder + '/' + e->name, e->number);
    if (!node)
        return kUnavailable;
    std::optional<State> state = node->state();
    if (!state || !usable(*state, e->fingers))
        return kUnavailable;
    state->contactSlots.resize(std::min<qsizetype>(state->contactSlots.size(), kMostSlots));
    // Contacts already down when the device starts count as new.
    e->fresh.assign(size_t(state->contactSlots.size()), false);
    for (qsizetype i = 0; i < state->contactSlots.size(); ++i)
        e->fresh[size_t(i)] = state->contactSlots[i].trackingID >= 0;
    e->records.assign(size_t(state->contactSlots.size() * kRecordSize), std::byte{0});
    e->state = std::move(*state);
    // Left over from an earlier run, these two would spoil the first events of the new stream.
    e->dropping = false;
    e->carried = 0;
    e->node = std::move(node);
    return kNoErr;
}

// The entry and its callback stay, so deviceStart() can open the same Device again.
void MultitouchEvdev::deviceStop(Device device)
{
    const Paused paused(*m);
    if (DeviceEntry* e = m->entry(device))
        e->node.reset();
}

std::unique_ptr<Node> MultitouchEvdev::openDevice(const QString& path, quint64 number)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Only the character device that the class folder named is opened, never a link or another file.
    struct stat before {};
    if (::lstat(encoded.constData(), &before) != 0 || !S_ISCHR(before.st_mode) || quint64(before.st_rdev) != number)
        return nullptr;
    // O_NONBLOCK is what lets drain() stop at EAGAIN. The check after opening compares the opened
    // file with the one looked at before, as the path may name another file by then.
    FileDescriptor descriptor(::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    struct stat after {};
    if (!descriptor.valid() || ::fstat(descriptor.get(), &after) != 0 || !S_ISCHR(after.st_mode)
        || after.st_rdev != before.st_rdev)
        return nullptr;
    // Report times on the monotonic clock, so that a change of the wall clock cannot look like a pause.
    int clock = CLOCK_MONOTONIC;
    if (::ioctl(descriptor.get(), EVIOCSCLOCKID, &clock) < 0)
        return nullptr;
    return std::make_unique<DeviceNode>(std::move(descriptor));
}

}
