#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace tessera {

// The four calls of the Carbon Event Manager that global hot keys need, with Carbon's statuses.
// There is one event target (the application) and one event type (a hot key was pressed), so
// the calls take neither. Registrations are always exclusive. Main thread only.
class HotKeys {
public:
    using Status = qint32;

    static constexpr Status kNoErr = 0;
    static constexpr Status kParamErr = -50;
    static constexpr Status kEventInternalErr = -9868;
    static constexpr Status kEventNotHandledErr = -9874;
    static constexpr Status kEventHotKeyExistsErr = -9878;

    // A four-character code, first character in the most significant byte.
    static constexpr quint32 fourCharCode(const char (&code)[5])
    {
        return quint32(quint8(code[0])) << 24 | quint32(quint8(code[1])) << 16 | quint32(quint8(code[2])) << 8
            | quint32(quint8(code[3]));
    }

    struct HotKeyID {
        quint32 signature = 0;
        quint32 id = 0;

        bool operator==(const HotKeyID&) const = default;
    };

    // One press of a registered hot key. `time` is the window system's time stamp of the key
    // press, which a window activated in answer to it should carry.
    struct Event {
        HotKeyID hotKeyID;
        quint32 time = 0;

        bool operator==(const Event&) const = default;
    };

    // Called inside the event dispatch; kEventNotHandledErr passes the event on to the handler
    // installed before it. Newest handlers are called first.
    using Handler = std::function<Status(const Event&)>;
    using HandlerRef = quint64;
    using HotKeyRef = quint64;

    virtual ~HotKeys() = default;

    // On kNoErr `ref` holds the new handler.
    virtual Status installEventHandler(Handler handler, std::optional<HandlerRef>& ref) = 0;
    virtual Status removeEventHandler(HandlerRef ref) = 0;
    // `keyCode` is a macOS virtual key code and `modifiers` a Carbon modifier mask. On kNoErr
    // `ref` normally holds the registration.
    virtual Status registerEventHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id, std::optional<HotKeyRef>& ref) = 0;
    virtual Status unregisterEventHotKey(HotKeyRef ref) = 0;
};

}
