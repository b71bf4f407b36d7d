#pragma once

#include "platform/Clock.h"
#include "platform/Multitouch.h"
#include "shell/PinchEvent.h"
#include "shell/PinchRecognizer.h"
#include "shell/PinchSample.h"

#include <QList>
#include <QObject>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace tessera {

// The trackpad pinch: follows the contact frames of the pads the multitouch service offers and
// reports pinches. Frames arrive on the service's thread, where they are only reduced to samples;
// everything else runs on the main thread. While a gesture runs, one pad is followed and the
// others are ignored. A gesture ends when its fingers lift, and also when no frame with enough
// fingers came for 0.12 s.
class Trackpad {
public:
    using Callback = std::function<void(const PinchEvent&)>;

    static constexpr double kEndDelay = 0.12;

    Trackpad(std::unique_ptr<Multitouch> multitouch, Clock& clock);
    ~Trackpad();

    Trackpad(const Trackpad&) = delete;
    Trackpad& operator=(const Trackpad&) = delete;

    // Starts reporting pinches of 3, 4 or 5 fingers to `callback`; false, and nothing changed for
    // another count, when no pad could be started. Call `stop` before starting again.
    [[nodiscard]] bool start(qint64 fingers, Callback callback);
    // Ends a gesture under way with a report that does not commit, and releases every pad; frames
    // still on their way are dropped.
    void stop();

    // This trackpad receives frames: between a successful start and the next stop.
    bool active() const { return m_active; }

private:
    void process(const PinchSample& sample, Multitouch::Device source);
    void endGesture();
    void report(const std::optional<PinchEvent>& event);

    std::unique_ptr<Multitouch> m_multitouch;
    Clock& m_clock;
    PinchRecognizer m_recognizer;
    QList<Multitouch::Device> m_devices;
    Clock::Timer m_pendingEnd;
    std::optional<Multitouch::Device> m_sourceDevice;
    Callback m_onEvent;
    QList<Multitouch::Device> m_registered;
    bool m_active = false;
    // Context of the samples handed to the main thread: they die with the trackpad.
    QObject m_context;
};

}
