#pragma once

#include "platform/Multitouch.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessera {

// Trackpads read from their Linux event devices. The desktop's gestures reach an X client only
// over its own windows, so a pinch over other applications has to be read from the device itself.
//
// Devices are chosen in the input class folder of /sys before anything is opened: an event device
// with multitouch slots and positions, a finger tool, not a direct-touch screen, and the tool bit
// for as many fingers as asked (the kernel sets it only with that many slots). So no keyboard, mouse
// or touchscreen is ever opened. A chosen device is opened read-only and without blocking, never
// grabbed, with its times on the monotonic clock. Opening needs read access to the device, which
// usually means membership of the `input` group; Tessera never asks for it, and without it no
// device starts.
//
// One reader thread follows the slots of every started device and delivers, at each report, one
// record per contact to the device's callback. After the kernel dropped events it reads the slots
// anew. A device that fails is closed; the others go on.
class MultitouchEvdev final : public Multitouch {
public:
    struct Axis {
        qint32 minimum = 0;
        qint32 maximum = 0;

        bool operator==(const Axis&) const = default;
    };

    struct Slot {
        qint32 trackingID = -1; // -1: no contact in the slot
        qint32 x = 0;
        qint32 y = 0;

        bool operator==(const Slot&) const = default;
    };

    // What a device tells of itself: its position axes, every slot, and the slot that the events
    // that follow address.
    struct State {
        Axis x;
        Axis y;
        QList<Slot> contactSlots;
        qint32 currentSlot = 0;

        bool operator==(const State&) const = default;
    };

    // One opened event device.
    class Node {
    public:
        virtual ~Node() = default;
        // Readable without blocking.
        virtual int descriptor() const = 0;
        // The device as it is now; nothing when it cannot tell.
        [[nodiscard]] virtual std::optional<State> state() = 0;
    };

    // Opens the event device at this path, whose device number the class folder gave, or gives nothing.
    using Opener = std::function<std::unique_ptr<Node>(const QString& path, quint64 number)>;

    // The system's /sys/class/input and /dev/input.
    MultitouchEvdev();
    // Devices listed in `classFolder` (laid out as /sys/class/input), opened as `deviceFolder`/<name>.
    MultitouchEvdev(QString classFolder, QString deviceFolder, Opener opener);
    ~MultitouchEvdev() override;

    MultitouchEvdev(const MultitouchEvdev&) = delete;
    MultitouchEvdev& operator=(const MultitouchEvdev&) = delete;

    [[nodiscard]] std::optional<QList<Device>> createDeviceList(qint64 fingers) override;
    void registerContactFrameCallback(Device device, FrameCallback callback) override;
    void unregisterContactFrameCallback(Device device) override;
    [[nodiscard]] Status deviceStart(Device device, qint32 mode) override;
    void deviceStop(Device device) override;

    // Opens a real event device, read-only and without blocking, on the monotonic clock; nothing
    // when the path is not the character device of that number.
    [[nodiscard]] static std::unique_ptr<Node> openDevice(const QString& path, quint64 number);

private:
    struct Private;
    class Paused;
    std::unique_ptr<Private> m;
};

}
