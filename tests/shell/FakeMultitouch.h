#pragma once

#include "platform/Multitouch.h"

#include "support/ContactRecords.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tessera::test {

// The multitouch service with scripted devices. It writes down every call ("list 4",
// "register 1", "start 1", "unregister 1", "stop 1") into `calls`, which outlives the fake, and
// delivers the frames a test sends, on the sending thread, to the registered callbacks.
class FakeMultitouch final : public Multitouch {
public:
    // What the device list answers; nothing: the service is unavailable.
    std::optional<QList<Device>> devices = QList<Device>{};
    // Devices whose start fails, with the status.
    QMap<Device, Status> refused;
    std::shared_ptr<QStringList> calls = std::make_shared<QStringList>();

    std::optional<QList<Device>> createDeviceList(qint64 fingers) override
    {
        note(QStringLiteral("list %1").arg(fingers));
        return devices;
    }

    void registerContactFrameCallback(Device device, FrameCallback callback) override
    {
        note(QStringLiteral("register %1").arg(device));
        const std::lock_guard lock(m_mutex);
        m_callbacks[device] = std::move(callback);
    }

    void unregisterContactFrameCallback(Device device) override
    {
        note(QStringLiteral("unregister %1").arg(device));
        const std::lock_guard lock(m_mutex);
        m_callbacks.remove(device);
    }

    Status deviceStart(Device device, qint32 mode) override
    {
        note(QStringLiteral("start %1 mode %2").arg(device).arg(mode));
        return refused.value(device, kNoErr);
    }

    void deviceStop(Device device) override { note(QStringLiteral("stop %1").arg(device)); }

    // Delivers one frame on the calling thread; false when the device has no callback.
    bool send(Device device, const QList<Contact>& contacts, double time)
    {
        const std::vector<std::byte> bytes = records(contacts);
        FrameCallback callback;
        {
            const std::lock_guard lock(m_mutex);
            callback = m_callbacks.value(device);
        }
        if (!callback)
            return false;
        callback(device, bytes.data(), qint32(contacts.size()), time, m_frame++);
        return true;
    }

    QStringList takeCalls() { return std::exchange(*calls, {}); }

private:
    void note(const QString& call)
    {
        const std::lock_guard lock(m_mutex);
        *calls << call;
    }

    std::mutex m_mutex;
    QMap<Device, FrameCallback> m_callbacks;
    qint32 m_frame = 0;
};

}
