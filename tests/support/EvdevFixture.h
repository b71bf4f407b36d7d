#pragma once

// Event devices without devices, for tests and benchmarks: an input class folder laid out as
// /sys/class/input, and pipes in place of the event devices, written by the test.
#include "platform/FileDescriptor.h"
#include "platform/MultitouchEvdev.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <memory>
#include <mutex>

namespace tessera::test {

struct InputEvent {
    double time = 0;
    quint16 type = 0;
    quint16 code = 0;
    qint32 value = 0;
};

// The events of one report: the slot, tracking and position changes, then SYN_REPORT.
struct SlotChange {
    qint32 slot = 0;
    std::optional<qint32> trackingID = {};
    std::optional<qint32> x = {};
    std::optional<qint32> y = {};
};

inline QList<InputEvent> report(double time, const QList<SlotChange>& changes)
{
    QList<InputEvent> events;
    for (const SlotChange& change : changes) {
        events.append({time, EV_ABS, ABS_MT_SLOT, change.slot});
        if (change.trackingID)
            events.append({time, EV_ABS, ABS_MT_TRACKING_ID, *change.trackingID});
        if (change.x)
            events.append({time, EV_ABS, ABS_MT_POSITION_X, *change.x});
        if (change.y)
            events.append({time, EV_ABS, ABS_MT_POSITION_Y, *change.y});
    }
    events.append({time, EV_SYN, SYN_REPORT, 0});
    return events;
}

// A bitmask as sysfs writes it: hexadecimal 64-bit words, most significant first.
inline QByteArray sysfsBits(const QList<int>& bits)
{
    const int top = bits.isEmpty() ? 0 : *std::max_element(bits.cbegin(), bits.cend()) / 64;
    QByteArrayList words;
    for (int word = top; word >= 0; --word) {
        quint64 value = 0;
        for (const int bit : bits) {
            if (bit / 64 == word)
                value |= quint64(1) << (bit % 64);
        }
        words.append(QByteArray::number(value, 16));
    }
    return words.join(' ') + '\n';
}

class EvdevFixture {
public:
    enum class Kind {
        touchpad,       // five slots, every finger tool
        smallTouchpad,  // three slots: up to three fingers
        semiTouchpad,   // only the box around the contacts
        touchscreen,
        keyboard,
        mouse,
    };

    // The class folder is `root`/class, the device folder `root`/dev.
    explicit EvdevFixture(const QString& root) : m_root(root)
    {
        // Writing to a device the reader has closed must fail, not end the program.
        std::signal(SIGPIPE, SIG_IGN);
        QDir().mkpath(classFolder());
        QDir().mkpath(deviceFolder());
    }

    ~EvdevFixture()
    {
        QDir(m_root).removeRecursively();
    }

    QString classFolder() const { return m_root + "/class"; }
    QString deviceFolder() const { return m_root + "/dev"; }

    // An event device `name` ("event3") of this kind in the class folder.
    void add(const QString& name, Kind kind)
    {
        const QList<int> mt{ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID};
        const QList<int> pad{BTN_LEFT, BTN_TOOL_FINGER, BTN_TOUCH, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP,
                             BTN_TOOL_QUADTAP, BTN_TOOL_QUINTTAP};
        QList<int> abs;
        QList<int> keys;
        QList<int> properties;
        int slotCount = 5;
        switch (kind) {
        case Kind::touchpad: abs = mt; keys = pad; properties = {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD}; break;
        case Kind::smallTouchpad:
            abs = mt;
            keys = {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOUCH, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP};
            properties = {INPUT_PROP_POINTER};
            slotCount = 3;
            break;
        case Kind::semiTouchpad: abs = mt; keys = pad; properties = {INPUT_PROP_POINTER, INPUT_PROP_SEMI_MT}; break;
        case Kind::touchscreen: abs = mt; keys = pad; properties = {INPUT_PROP_DIRECT}; break;
        case Kind::keyboard: keys = {KEY_ESC, KEY_A, KEY_Z, KEY_SPACE, KEY_LEFTMETA}; break;
        case Kind::mouse: keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}; break;
        }
        const QString folder = classFolder() + '/' + name;
        const int minor = 64 + name.mid(5).toInt();
        write(folder + "/dev", QByteArray("13:") + QByteArray::number(minor) + '\n');
        write(folder + "/device/name", name.toUtf8() + '\n');
        write(folder + "/device/capabilities/abs", sysfsBits(abs));
        write(folder + "/device/capabilities/key", sysfsBits(keys));
        write(folder + "/device/properties", sysfsBits(properties));
        MultitouchEvdev::State state;
        state.x = {0, 1000};
        state.y = {0, 500};
        state.contactSlots.resize(slotCount);
        setState(name, state);
    }

    // What the device tells when it is opened, and when the reader reads its slots anew.
    void setState(const QString& name, const MultitouchEvdev::State& state)
    {
        const std::lock_guard lock(m_mutex);
        m_states[name] = state;
    }

    // Opens the pipe of a device of the class folder, and notes the name.
    MultitouchEvdev::Opener opener()
    {
        return [this](const QString& path, quint64 number) -> std::unique_ptr<MultitouchEvdev::Node> {
            const QString name = path.section('/', -1);
            const std::lock_guard lock(m_mutex);
            m_opened.append(name);
            if (path != deviceFolder() + '/' + name || number != quint64(makedev(13, 64 + name.mid(5).toInt()))
                || m_refused.contains(name))
                return nullptr;
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
                return nullptr;
            m_writers[name] = std::make_shared<FileDescriptor>(ends[1]);
            return std::make_unique<PipeNode>(*this, name, FileDescriptor(ends[0]));
        };
    }

    // Opening this device fails, as it does without read access.
    void refuse(const QString& name)
    {
        const std::lock_guard lock(m_mutex);
        m_refused.append(name);
    }

    QStringList opened() const
    {
        const std::lock_guard lock(m_mutex);
        return m_opened;
    }

    // Writes events into the device's pipe; false when it is not open.
    bool write(const QString& name, const QList<InputEvent>& events)
    {
        std::shared_ptr<FileDescriptor> writer;
        {
            const std::lock_guard lock(m_mutex);
            writer = m_writers.value(name);
        }
        if (!writer || !writer->valid())
            return false;
        QByteArray bytes;
        for (const InputEvent& event : events) {
            input_event raw{};
            raw.input_event_sec = decltype(raw.input_event_sec)(std::floor(event.time));
            raw.input_event_usec = decltype(raw.input_event_usec)(std::lround((event.time - std::floor(event.time)) * 1e6));
            raw.type = event.type;
            raw.code = event.code;
            raw.value = event.value;
            bytes.append(reinterpret_cast<const char*>(&raw), sizeof raw);
        }
        return ::write(writer->get(), bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Ends the device's pipe, as an unplugged device ends.
    void unplug(const QString& name)
    {
        const std::lock_guard lock(m_mutex);
        if (const auto writer = m_writers.value(name))
            writer->reset();
    }

private:
    class PipeNode final : public MultitouchEvdev::Node {
    public:
        PipeNode(EvdevFixture& fixture, QString name, FileDescriptor descriptor)
            : m_fixture(fixture), m_name(std::move(name)), m_descriptor(std::move(descriptor))
        {
        }
        int descriptor() const override { return m_descriptor.get(); }
        std::optional<MultitouchEvdev::State> state() override
        {
            const std::lock_guard lock(m_fixture.m_mutex);
            return m_fixture.m_states.value(m_name);
        }

    private:
        EvdevFixture& m_fixture;
        QString m_name;
        FileDescriptor m_descriptor;
    };

    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(path.section('/', 0, -2));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    QString m_root;
    mutable std::mutex m_mutex;
    QHash<QString, MultitouchEvdev::State> m_states;
    QHash<QString, std::shared_ptr<FileDescriptor>> m_writers;
    QStringList m_opened;
    QStringList m_refused;
};

}
