#pragma once

#include "model/Preferences.h"
#include "platform/Clock.h"
#include "platform/HotKeys.h"
#include "platform/Multitouch.h"
#include "platform/Pointer.h"
#include "platform/ScreenFrames.h"
#include "model/HotKeyIssue.h"
#include "shell/PinchEvent.h"
#include "shell/Trackpad.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tessera {

// Every global way of summoning the launcher: the user's hot key, the F4 key, the hot corner and
// the trackpad pinch. One owner, main thread only. `install` applies the preferences and may be
// called any number of times; it changes only what differs from the preferences last applied,
// and keeps retrying a registration that failed. Each change signal fires only on a real change.
class Triggers final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<tessera::HotKeyIssue> shortcutIssue READ shortcutIssue NOTIFY shortcutIssueChanged)
    Q_PROPERTY(std::optional<tessera::HotKeyIssue> f4Issue READ f4Issue NOTIFY f4IssueChanged)
    Q_PROPERTY(bool pinchOK READ pinchOK NOTIFY pinchOKChanged)

public:
    using SymbolicHotKeyProvider = std::function<std::optional<QList<QVariantMap>>()>;

    static constexpr quint32 kSignature = HotKeys::fourCharCode("TSRK");
    static constexpr quint32 kShortcutID = 1;
    static constexpr quint32 kF4ID = 2;
    static constexpr quint32 kF4Key = 118;

    // The hot corner between two ticks of its poll.
    struct CornerState {
        // The corner fired and the pointer has not left it since.
        bool parked = false;
        // When the pointer was first seen in the corner during this visit.
        std::optional<double> firstContact;

        bool operator==(const CornerState&) const = default;
    };

    struct CornerTick {
        CornerState state;
        bool fires = false;

        bool operator==(const CornerTick&) const = default;
    };

    static constexpr double kCornerInterval = 0.1;
    static constexpr int kEntryRadius = 4;
    static constexpr int kStayRadius = 32;
    static constexpr double kDwell = 0.15;

    // Hot keys on the X server, the system clock, the desktop's symbolic hot keys, the pointer and
    // screens of the application, and the touchpads' event devices.
    explicit Triggers(QObject* parent = nullptr);
    // `pointer` and `screens` must outlive the object.
    Triggers(std::unique_ptr<HotKeys> hotKeys, Clock& clock, SymbolicHotKeyProvider symbolicHotKeys,
             const Pointer& pointer, const ScreenFrames& screens, std::unique_ptr<Multitouch> multitouch,
             QObject* parent = nullptr);
    ~Triggers() override;

    // One tick of the hot-corner poll for `corner` (1 top left, 2 top right, 3 bottom left,
    // 4 bottom right), from the pointer, the screens' frames in their order and the time now.
    // The pointer is in a screen's corner while it is nearer than the radius to the corner
    // point on both axes; the entry radius holds until the corner fires, the stay radius after.
    // Without a pointer position nothing is in a corner.
    [[nodiscard]] static CornerTick cornerTick(const CornerState& state, qint64 corner,
                                               const std::optional<Pointer::State>& pointer, const QList<QRect>& screens,
                                               double now);

    // Why the user's hot key is not registered; nothing while it is registered or not wanted.
    [[nodiscard]] std::optional<HotKeyIssue> shortcutIssue() const { return m_shortcutIssue; }
    // Why F4 is not registered; nothing while it is registered or not wanted.
    [[nodiscard]] std::optional<HotKeyIssue> f4Issue() const { return m_f4Issue; }
    // The pinch could be started, or is off.
    bool pinchOK() const { return m_pinchOK; }
    // The preferences last installed; nothing before the first install and after `stop`.
    const std::optional<Preferences>& applied() const { return m_applied; }
    // The window system's time of the last hot-key press, for the activation of the panel it shows.
    quint32 keyTime() const { return m_keyTime; }

    // Called on the main thread, after the event, for each activation by hot key, F4 or hot corner.
    void setToggle(std::function<void()> toggle) { m_toggle = std::move(toggle); }
    // Called on the main thread for each report of the pinch.
    void setGesture(std::function<void(const PinchEvent&)> gesture) { m_gesture = std::move(gesture); }

    void install(const Preferences& preferences);
    // Releases everything `install` took; the published values keep their last state.
    void stop();
    // Installs the applied preferences again while a hot key has an issue; otherwise nothing.
    // The retry timer, the application's activation and the settings window call it.
    void retry();

signals:
    void shortcutIssueChanged();
    void f4IssueChanged();
    void pinchOKChanged();

private:
    HotKeys::Status handle(const HotKeys::Event& event);
    [[nodiscard]] std::optional<HotKeyIssue> registerHotKey(const std::optional<Shortcut>& shortcut, quint32 number,
                                              std::optional<HotKeys::HotKeyRef>& ref);
    void release(std::optional<HotKeys::HotKeyRef>& ref);
    void scheduleRetryIfNeeded();
    void restartCorner(qint64 corner);
    void tickCorner(qint64 corner);
    void setShortcutIssue(const std::optional<HotKeyIssue>& issue);
    void setF4Issue(const std::optional<HotKeyIssue>& issue);
    void setPinchOK(bool ok);

    std::unique_ptr<HotKeys> m_hotKeys;
    Clock& m_clock;
    SymbolicHotKeyProvider m_symbolicHotKeys;
    const Pointer& m_pointer;
    const ScreenFrames& m_screens;

    std::optional<HotKeyIssue> m_shortcutIssue;
    std::optional<HotKeyIssue> m_f4Issue;
    bool m_pinchOK = true;
    std::function<void()> m_toggle;
    std::function<void(const PinchEvent&)> m_gesture;
    std::optional<HotKeys::HandlerRef> m_handler;
    std::optional<HotKeys::HotKeyRef> m_shortcut;
    std::optional<HotKeys::HotKeyRef> m_f4;
    HotKeys::Status m_handlerStatus = HotKeys::kNoErr;
    Clock::Timer m_retryTimer;
    double m_retryInterval;
    Clock::Timer m_cornerTimer;
    CornerState m_corner;
    Trackpad m_trackpad;
    std::optional<Preferences> m_applied;
    quint32 m_keyTime = 0;
};

}
