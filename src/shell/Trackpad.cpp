/*
 * Carries contact frames from the pads to the callback as pinch events. Each frame is reduced
 * where it arrives and queued to the thread of m_context, where process chooses the pad to follow
 * and feeds the recognizer. What the recognizer yields leaves through report, whether it comes
 * from a sample, the end timer or stop.
 */
#include "Trackpad.h"

#include <QMetaObject>

#include <utility>

namespace tessera {
namespace {

constexpr qint64 kFewestFingers = 3;
constexpr qint64 kMostFingers = 5;

}

Trackpad::Trackpad(std::unique_ptr<Multitouch> multitouch, Clock& clock)
    : m_multitouch(std::move(multitouch))
    , m_clock(clock)
{
}

Trackpad::~Trackpad()
{
    // Cleared first, so that the closing report made by stop reaches nobody during destruction.
    m_onEvent = nullptr;
    stop();
}

bool Trackpad::start(qint64 fingers, Callback callback)
{
    if (fingers < kFewestFingers || fingers > kMostFingers)
        return false;
    const std::optional<QList<Multitouch::Device>> devices = m_multitouch->createDeviceList(fingers);
    if (!devices)
        return false;

    m_devices = *devices;
    m_onEvent = std::move(callback);
    m_recognizer = PinchRecognizer{};
    m_recognizer.fingers = fingers;
    m_active = true;

    // Runs on the service's thread: only the reduction happens there.
    const auto frame = [this](Multitouch::Device device, const std::byte* records, qint32 count, double time, qint32) {
        const std::optional<PinchSample> sample = PinchSample::reduce(records, count, time);
        if (!sample)
            return;
        QMetaObject::invokeMethod(
            &m_context,
            [this, sample = *sample, device] {
                if (m_active)
                    process(sample, device);
            },
            Qt::QueuedConnection);
    };
    for (const Multitouch::Device device : std::as_const(m_devices)) {
        if (device == 0)
            continue;
        m_multitouch->registerContactFrameCallback(device, frame);
        // A pad that fails to start loses its callback at once, so m_registered holds just the
        // pads that stop must undo.
        if (m_multitouch->deviceStart(device, 0) != Multitouch::kNoErr)
            m_multitouch->unregisterContactFrameCallback(device);
        else
            m_registered.append(device);
    }
    if (m_registered.isEmpty()) {
        stop();
        return false;
    }
    return true;
}

void Trackpad::stop()
{
    m_active = false;
    m_pendingEnd.cancel();
    // Must come before m_onEvent is cleared, or the callback would never hear that its gesture
    // ended.
    report(m_recognizer.end(false, PinchRecognizer::Rejection::none));
    for (const Multitouch::Device device : std::as_const(m_registered)) {
        m_multitouch->unregisterContactFrameCallback(device);
        m_multitouch->deviceStop(device);
    }
    m_registered.clear();
    m_devices.clear();
    m_sourceDevice.reset();
    m_onEvent = nullptr;
}

void Trackpad::process(const PinchSample& sample, Multitouch::Device source)
{
    // One pad at a time: the one that brought enough fingers first.
    if (m_sourceDevice && *m_sourceDevice != source)
        return;
    // With fingers at 4, a 3-contact sample is ignored while no pad is followed; from the followed
    // pad it is still fed, so the recognizer sees the lift, and then frees the pad.
    const bool enough = sample.count >= m_recognizer.fingers;
    if (enough)
        m_sourceDevice = source;
    else if (!m_sourceDevice)
        return;

    m_pendingEnd.cancel();
    report(m_recognizer.feed(sample));
    // The report may have stopped the trackpad.
    if (!m_active)
        return;
    if (!enough) {
        m_sourceDevice.reset();
        return;
    }
    // Each sample with enough fingers cancels the old timer and sets a new one, so it fires only
    // after a silence of kEndDelay.
    m_pendingEnd = m_clock.after(kEndDelay, [this] { endGesture(); });
}

void Trackpad::endGesture()
{
    m_sourceDevice.reset();
    // Read before end is called; an outward pinch never commits here, whatever its amount.
    const bool commit = m_recognizer.inward && m_recognizer.amount >= PinchRecognizer::kCommit;
    report(m_recognizer.end(commit, PinchRecognizer::Rejection::none));
}

void Trackpad::report(const std::optional<PinchEvent>& event)
{
    if (!event || !m_onEvent)
        return;
    // A copy: the callback may stop the trackpad, which clears its own.
    const Callback callback = m_onEvent;
    callback(*event);
}

}
