#pragma once

#include <QList>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <optional>

namespace tessera {

// The five calls of a multitouch service that delivers the raw contact frames of trackpads: a
// list of devices, a frame callback per device, and starting and stopping a device. Main thread
// only; the frame callbacks run on a thread of the service.
class Multitouch {
public:
    // An opaque device reference; 0 is none.
    using Device = quintptr;
    using Status = qint32;

    static constexpr Status kNoErr = 0;

    // A frame's contacts are records of kRecordSize bytes, one after another. Only these fields
    // are set: the contact's identifier (32-bit signed) at kIdentifierOffset, its state (32-bit;
    // kTouchBegan on the contact's first frame, kTouching after) at kStateOffset, and its position
    // on the pad, 0 to 1 on each axis, as 32-bit floats at kXOffset and kYOffset.
    static constexpr qsizetype kRecordSize = 96;
    static constexpr qsizetype kIdentifierOffset = 16;
    static constexpr qsizetype kStateOffset = 20;
    static constexpr qsizetype kXOffset = 32;
    static constexpr qsizetype kYOffset = 36;
    static constexpr qint32 kTouchBegan = 3;
    static constexpr qint32 kTouching = 4;

    // One frame: the device, its records (may be null), how many, the frame's time in seconds
    // and a frame number. Runs on the service's thread; the records live only during the call.
    using FrameCallback =
        std::function<void(Device device, const std::byte* records, qint32 count, double time, qint32 frame)>;

    virtual ~Multitouch() = default;

    // The trackpads that can follow `fingers` fingers at once; nothing when the service itself is
    // unavailable.
    [[nodiscard]] virtual std::optional<QList<Device>> createDeviceList(qint64 fingers) = 0;
    // One callback per device: a second registration replaces the first.
    virtual void registerContactFrameCallback(Device device, FrameCallback callback) = 0;
    // After it returns the callback is not running and is not called again.
    virtual void unregisterContactFrameCallback(Device device) = 0;
    // kNoErr when the device runs and delivers frames to its callback.
    [[nodiscard]] virtual Status deviceStart(Device device, qint32 mode) = 0;
    virtual void deviceStop(Device device) = 0;
};

}
