/*
 * Turns hot-key registrations into key grabs on the X root window and passes presses to the
 * installed handlers. The outer class opens its inner connection on the first install or register
 * call and forwards to it. A registration goes through chordFor, which lists the exact key and
 * modifier combinations, to grab, which obtains all of them or none. Key events return through
 * nativeEventFilter to pressed, which finds the registration and uses m_held to drop repeats. When
 * the keyboard mapping changes, a queued refresh works out every chord again and regrabs only the
 * difference.
 */
#include "X11HotKeys.h"

#include "platform/KeyTable.h"
#include "platform/X11Display.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QMap>
#include <QSet>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <utility>

namespace tessera {
namespace {

constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kAltR = 0xffea;
constexpr xcb_keysym_t kSuperL = 0xffeb;
constexpr xcb_keysym_t kSuperR = 0xffec;
constexpr xcb_keysym_t kNumLock = 0xff7f;
// Keysym columns looked at for a modifier key: plain, shifted and the second group's.
constexpr int kKeysymColumns = 4;

// Any bit outside this mask makes a registration fail with kParamErr.
constexpr quint32 kCarbonModifiers =
    CarbonModifier::kCommand | CarbonModifier::kShift | CarbonModifier::kOption | CarbonModifier::kControl;
// The core modifier bits of an event's state; buttons and the keyboard group lie above them.
constexpr uint16_t kModifierBits = 0xff;
// The modifier map has eight rows in the order Shift, Lock, Control, Mod1 to Mod5. A row's number
// is also its bit in the event state: Mod1 is row 3, hence 1 << 3 = 0x08.
constexpr int kMod1Index = 3;
constexpr int kModifierCount = 8;

// Error codes of the core X protocol, as grab receives them.
constexpr uint8_t kBadValue = 2;
constexpr uint8_t kBadAccess = 10;

// The modifier bits that hold Alt, Super and Num Lock in the server's modifier map; 0 for none.
struct ModifierMap {
    uint16_t alt = 0;
    uint16_t super = 0;
    uint16_t numLock = 0;
};

// One exact grab. The server compares modifiers exactly, so a grab for 0x40 does not fire while
// Caps Lock adds 0x02; each lock state needs a combination of its own.
struct Combination {
    xcb_keycode_t keycode = 0;
    uint16_t modifiers = 0;

    bool operator==(const Combination&) const = default;
};

// What one registration grabs: the chord's modifiers, the lock bits that may come on top, and
// every key and modifier combination grabbed.
struct Chord {
    uint16_t modifiers = 0;
    uint16_t locks = 0;
    QList<xcb_keycode_t> keycodes;
    QList<Combination> combinations;
};

// Keeps the key and modifiers as they were asked for beside the chord made from them, because
// refresh has to derive the chord again under a new mapping.
struct Registration {
    HotKeys::HotKeyID id;
    quint16 keyCode = 0;
    quint32 carbonModifiers = 0;
    Chord chord;
};

// Bad access is the server's answer when another client already holds the combination, so it is
// reported as an existing hot key.
HotKeys::Status statusForError(uint8_t code)
{
    switch (code) {
    case kBadAccess: return HotKeys::kEventHotKeyExistsErr;
    case kBadValue: return HotKeys::kParamErr;
    default: return HotKeys::kEventInternalErr;
    }
}

}

// Holds the handlers, the registrations and the grabs made for them. Qt passes native events to it
// from construction on, and the base class's destructor takes the filter out again.
class X11HotKeys::Connection final : public QAbstractNativeEventFilter {
public:
    // The application's X connection, or nothing when the platform is not xcb.
    static std::unique_ptr<Connection> open();

    Connection(xcb_connection_t* xcb, xcb_window_t root);
    ~Connection() override;

    Status installEventHandler(Handler handler, std::optional<HandlerRef>& ref);
    Status removeEventHandler(HandlerRef ref);
    Status registerEventHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id, std::optional<HotKeyRef>& ref);
    Status unregisterEventHotKey(HotKeyRef ref);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    ModifierMap readModifierMap() const;
    std::optional<Chord> chordFor(quint16 keyCode, quint32 carbonModifiers, const ModifierMap& map) const;
    bool heldByUs(const QList<Combination>& combinations) const;
    Status grab(const QList<Combination>& combinations);
    void ungrab(const QList<Combination>& combinations);
    void releaseHeld(const QList<xcb_keycode_t>& keycodes);

    bool pressed(const xcb_key_press_event_t& event);
    bool released(const xcb_key_release_event_t& event);
    void dispatch(const Event& event);

    void scheduleRefresh();
    void refresh();

    // Borrowed from Qt and never closed here. It turns null when the application object is
    // destroyed, so code that sends requests has to allow for that.
    xcb_connection_t* m_xcb;
    xcb_window_t m_root;
    xcb_keycode_t m_minKeycode;
    xcb_keycode_t m_maxKeycode;
    // Stays 0 without the XKB extension, which switches off the XKB branch of nativeEventFilter.
    uint8_t m_xkbFirstEvent = 0;
    QMap<HandlerRef, Handler> m_handlers;
    // Counts up and is never reused, so a larger ref means a newer handler; dispatch relies on
    // that order.
    HandlerRef m_nextHandler = 1;
    QMap<HotKeyRef, Registration> m_registrations;
    HotKeyRef m_nextRegistration = 1;
    // Keys pressed through one of our grabs and not yet released: their repeats are dropped.
    QSet<xcb_keycode_t> m_held;
    // True from the queuing of a refresh until it runs, so that a burst of mapping events leads to
    // a single one.
    bool m_refreshPending = false;
    // Context of queued work: it dies with the connection.
    QObject m_context;
};

std::unique_ptr<X11HotKeys::Connection> X11HotKeys::Connection::open()
{
    const std::optional<X11Display::Connection> display = X11Display::application();
    if (!display)
        return nullptr;
    return std::make_unique<Connection>(display->xcb, display->root);
}

X11HotKeys::Connection::Connection(xcb_connection_t* xcb, xcb_window_t root)
    : m_xcb(xcb)
    , m_root(root)
    , m_minKeycode(xcb_get_setup(xcb)->min_keycode)
    , m_maxKeycode(xcb_get_setup(xcb)->max_keycode)
{
    // Without detectable autorepeat a held key would arrive as press-release pairs, and every
    // pair would count as a new press.
    if (const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(m_xcb, &xcb_xkb_id); xkb && xkb->present) {
        // XKB must be enabled for this client before its flags can be set, so the order of the two
        // requests matters. Their replies are discarded because nobody reads them and xcb would
        // otherwise keep them.
        m_xkbFirstEvent = xkb->first_event;
        xcb_discard_reply(m_xcb, xcb_xkb_use_extension(m_xcb, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION).sequence);
        xcb_discard_reply(m_xcb, xcb_xkb_per_client_flags(m_xcb, XCB_XKB_ID_USE_CORE_KBD,
                                                          XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                          XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                                     .sequence);
        // Sends the requests now; they would otherwise wait in xcb's buffer until something else
        // flushed it.
        xcb_flush(m_xcb);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    // The connection closes with the application; after that nothing may be sent on it.
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, &m_context, [this] { m_xcb = nullptr; });
}

X11HotKeys::Connection::~Connection()
{
    if (!m_xcb)
        return;
    // The connection outlives this object, so the server would keep the grabs and go on taking
    // these keys from other programs.
    for (const Registration& registration : std::as_const(m_registrations))
        ungrab(registration.chord.combinations);
}

HotKeys::Status X11HotKeys::Connection::installEventHandler(Handler handler, std::optional<HandlerRef>& ref)
{
    // Empty handlers are refused here because dispatch calls each stored one without a test.
    if (!handler)
        return kParamErr;
    const HandlerRef made = m_nextHandler++;
    m_handlers.insert(made, std::move(handler));
    ref = made;
    return kNoErr;
}

HotKeys::Status X11HotKeys::Connection::removeEventHandler(HandlerRef ref)
{
    return m_handlers.remove(ref) ? kNoErr : kParamErr;
}

HotKeys::Status X11HotKeys::Connection::registerEventHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id,
                                                            std::optional<HotKeyRef>& ref)
{
    if (!m_xcb || xcb_connection_has_error(m_xcb))
        return kEventInternalErr;
    // The range is tested before the key code is narrowed to 16 bits: 0x10000 would otherwise
    // become key 0.
    if (keyCode > 0xffff || (modifiers & ~kCarbonModifiers))
        return kParamErr;
    const std::optional<Chord> chord = chordFor(quint16(keyCode), modifiers, readModifierMap());
    if (!chord)
        return kParamErr;
    // The server lets a client grab a chord twice and keeps one grab, so releasing one
    // registration would silently end the other.
    if (heldByUs(chord->combinations))
        return kEventHotKeyExistsErr;
    // Nothing is stored until the grab has succeeded, so a failure leaves the registrations and
    // the caller's ref as they were.
    if (const Status status = grab(chord->combinations); status != kNoErr)
        return status;
    const HotKeyRef made = m_nextRegistration++;
    m_registrations.insert(made, Registration{id, quint16(keyCode), modifiers, *chord});
    ref = made;
    return kNoErr;
}

HotKeys::Status X11HotKeys::Connection::unregisterEventHotKey(HotKeyRef ref)
{
    const auto found = m_registrations.constFind(ref);
    if (found == m_registrations.cend())
        return kParamErr;
    // Copied because the erase below destroys the registration, while its grabs and held keys
    // still have to be cleared.
    const Chord chord = found->chord;
    m_registrations.erase(found);
    if (m_xcb)
        ungrab(chord.combinations);
    releaseHeld(chord.keycodes);
    return kNoErr;
}

// Looks up which modifier bits Alt, Super and Num Lock have on this keyboard, as the server lets
// users move them. Without an answer all three stay 0, and chordFor then uses the usual bits for
// Alt and Super.
ModifierMap X11HotKeys::Connection::readModifierMap() const
{
    ModifierMap map;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(m_xcb, xcb_get_modifier_mapping(m_xcb), nullptr);
    if (!reply)
        return map;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_xcb);
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    // Only Mod1 to Mod5 can stand for Alt, Super or Num Lock; the first that holds one wins.
    for (int modifier = kMod1Index; symbols && modifier < kModifierCount; ++modifier) {
        const uint16_t bit = uint16_t(1u << modifier);
        for (int i = 0; i < perModifier; ++i) {
            // The map is one flat array with perModifier places for each modifier. With 4 places,
            // Mod4 (row 6) starts at 24, and its bit is 1 << 6 = 0x40. Places not in use hold 0.
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
            if (keycode == 0)
                continue;
            for (int column = 0; column < kKeysymColumns; ++column) {
                const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, keycode, column);
                if ((keysym == kAltL || keysym == kAltR) && !map.alt)
                    map.alt = bit;
                else if ((keysym == kSuperL || keysym == kSuperR) && !map.super)
                    map.super = bit;
                else if (keysym == kNumLock && !map.numLock)
                    map.numLock = bit;
            }
        }
    }
    if (symbols)
        xcb_key_symbols_free(symbols);
    // Freed last because the keycodes read above lie inside the reply.
    std::free(reply);
    return map;
}

// Works out everything to grab for one hot key, or nothing when the key has no keycode in this
// server's range. One key may have several keycodes, and each gets the full set of lock variants.
std::optional<Chord> X11HotKeys::Connection::chordFor(quint16 keyCode, quint32 carbonModifiers,
                                                      const ModifierMap& map) const
{
    Chord chord;
    for (const quint32 keycode : KeyTable::x11KeycodesForMacKey(keyCode)) {
        if (keycode >= m_minKeycode && keycode <= m_maxKeycode)
            chord.keycodes.append(xcb_keycode_t(keycode));
    }
    if (chord.keycodes.isEmpty())
        return std::nullopt;

    // Control and Shift have fixed bits; a map without Alt or Super keys keeps the usual bits.
    const quint32 fixed = KeyTable::x11ModifiersForCarbon(carbonModifiers & (CarbonModifier::kControl | CarbonModifier::kShift));
    chord.modifiers = uint16_t(fixed);
    if (carbonModifiers & CarbonModifier::kOption)
        chord.modifiers |= map.alt ? map.alt : uint16_t(X11Modifier::kMod1);
    if (carbonModifiers & CarbonModifier::kCommand)
        chord.modifiers |= map.super ? map.super : uint16_t(X11Modifier::kMod4);
    // A bit that the chord itself demands is no lock, even if Num Lock shares it; otherwise
    // pressed would mask out a modifier that has to be held.
    chord.locks = uint16_t((X11Modifier::kLock | map.numLock) & ~chord.modifiers);

    const uint16_t numLock = map.numLock & chord.locks;
    const uint16_t capsLock = X11Modifier::kLock & chord.locks;
    // With Super on 0x40, Caps Lock on 0x02 and Num Lock on 0x10, one keycode gives 0x40, 0x42,
    // 0x50 and 0x52. Without a Num Lock bit the variants repeat, and the test below leaves just
    // 0x40 and 0x42.
    const uint16_t variants[] = {0, capsLock, numLock, uint16_t(capsLock | numLock)};
    for (const xcb_keycode_t keycode : std::as_const(chord.keycodes)) {
        for (const uint16_t variant : variants) {
            const Combination combination{keycode, uint16_t(chord.modifiers | variant)};
            if (!chord.combinations.contains(combination))
                chord.combinations.append(combination);
        }
    }
    return chord;
}

// One shared combination is enough for a conflict, even when the two chords differ elsewhere.
bool X11HotKeys::Connection::heldByUs(const QList<Combination>& combinations) const
{
    for (const Registration& registration : m_registrations) {
        for (const Combination& combination : combinations) {
            if (registration.chord.combinations.contains(combination))
                return true;
        }
    }
    return false;
}

// Grabs all combinations or none: the first error sets the status, and whatever was obtained is
// let go again. An empty list succeeds without a request, which refresh relies on when it only has
// grabs to drop.
HotKeys::Status X11HotKeys::Connection::grab(const QList<Combination>& combinations)
{
    // All requests go out at once; then each is checked. Events during an active grab all go to
    // the root window (no owner events), so the release of the key is always seen here.
    QList<xcb_void_cookie_t> cookies;
    cookies.reserve(combinations.size());
    for (const Combination& combination : combinations) {
        cookies.append(xcb_grab_key_checked(m_xcb, 0, m_root, combination.modifiers, combination.keycode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    Status status = kNoErr;
    QList<Combination> made;
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t* error = xcb_request_check(m_xcb, cookies[i])) {
            if (status == kNoErr)
                status = statusForError(error->error_code);
            std::free(error);
        } else {
            made.append(combinations[i]);
        }
    }
    // On a broken connection the check above may report no error for a request, so success is
    // believed only while the connection holds.
    if (status == kNoErr && xcb_connection_has_error(m_xcb))
        status = kEventInternalErr;
    if (status != kNoErr)
        ungrab(made);
    return status;
}

void X11HotKeys::Connection::ungrab(const QList<Combination>& combinations)
{
    for (const Combination& combination : combinations)
        xcb_ungrab_key(m_xcb, combination.keycode, m_root, combination.modifiers);
    xcb_flush(m_xcb);
}

// Once the grab is gone the release may never be seen here. A mark left behind would make the
// first press after a new registration look like a repeat.
void X11HotKeys::Connection::releaseHeld(const QList<xcb_keycode_t>& keycodes)
{
    for (const xcb_keycode_t keycode : keycodes)
        m_held.remove(keycode);
}

bool X11HotKeys::Connection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_xcb)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Events that another client sent (bit 7) are not key presses and pass untouched.
    switch (event->response_type) {
    case XCB_KEY_PRESS: return pressed(*reinterpret_cast<const xcb_key_press_event_t*>(event));
    case XCB_KEY_RELEASE: return released(*reinterpret_cast<const xcb_key_release_event_t*>(event));
    // Only queues the work and returns false, so that Qt sees the mapping change as well.
    case XCB_MAPPING_NOTIFY: scheduleRefresh(); return false;
    default: break;
    }
    // Clients that use XKB hear of mapping changes through its events; their type is in byte 1.
    if (m_xkbFirstEvent && event->response_type == m_xkbFirstEvent
        && (event->pad0 == XCB_XKB_NEW_KEYBOARD_NOTIFY || event->pad0 == XCB_XKB_MAP_NOTIFY))
        scheduleRefresh();
    return false;
}

bool X11HotKeys::Connection::pressed(const xcb_key_press_event_t& event)
{
    if (event.event != m_root)
        return false;
    for (const Registration& registration : std::as_const(m_registrations)) {
        const Chord& chord = registration.chord;
        // Lock bits are masked out and the rest must match exactly. With locks 0x12 and modifiers
        // 0x40, a state of 0x50 (Super with Num Lock) matches, while 0x41 (Shift added) does not.
        if ((event.state & kModifierBits & ~chord.locks) != chord.modifiers || !chord.keycodes.contains(event.detail))
            continue;
        if (!m_held.contains(event.detail)) {
            // Marked before the handlers run, so that a handler which unregisters the hot key also
            // clears the mark.
            m_held.insert(event.detail);
            dispatch(Event{registration.id, event.time});
        }
        // Leaves the loop at once, because a handler may have changed the registrations it walks
        // over. Repeats are swallowed too, so Qt never sees them.
        return true;
    }
    return false;
}

bool X11HotKeys::Connection::released(const xcb_key_release_event_t& event)
{
    // The removal comes first so that the mark is cleared whichever window the event names. Only a
    // release on the root window that follows one of our presses is kept from Qt.
    return m_held.remove(event.detail) && event.event == m_root;
}

void X11HotKeys::Connection::dispatch(const Event& event)
{
    // A handler may install or remove handlers while it runs.
    const QMap<HandlerRef, Handler> handlers = m_handlers;
    // Walks from the highest ref down, so the newest handler is asked first. The event goes on to
    // older ones only while the answer is kEventNotHandledErr.
    for (auto it = handlers.cend(); it != handlers.cbegin();) {
        --it;
        if (it.value()(event) != kEventNotHandledErr)
            return;
    }
}

void X11HotKeys::Connection::scheduleRefresh()
{
    // With no registrations there is nothing to regrab, and the next one reads the modifier map
    // afresh anyway.
    if (m_refreshPending || m_registrations.isEmpty())
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, &m_context, [this] { refresh(); });
}

void X11HotKeys::Connection::refresh()
{
    // Cleared before the early return; if it stayed set, no later mapping change could queue a
    // refresh.
    m_refreshPending = false;
    if (!m_xcb || xcb_connection_has_error(m_xcb))
        return;
    const ModifierMap map = readModifierMap();
    for (Registration& registration : m_registrations) {
        const std::optional<Chord> chord = chordFor(registration.keyCode, registration.carbonModifiers, map);
        if (!chord || chord->combinations == registration.chord.combinations)
            continue;
        // Only the difference is sent. If Num Lock appears on 0x10 for a chord on 0x40, then 0x50
        // and 0x52 are added while 0x40 and 0x42 stay grabbed throughout.
        QList<Combination> added;
        QList<Combination> dropped;
        for (const Combination& combination : chord->combinations) {
            if (!registration.chord.combinations.contains(combination))
                added.append(combination);
        }
        for (const Combination& combination : std::as_const(registration.chord.combinations)) {
            if (!chord->combinations.contains(combination))
                dropped.append(combination);
        }
        // When the new chord cannot be had, the old grabs stay: they may still work.
        if (grab(added) != kNoErr)
            continue;
        // Old grabs go only after the new ones are held, and the stored chord changes last, so it
        // keeps matching what the server has.
        ungrab(dropped);
        registration.chord = *chord;
    }
}

X11HotKeys::X11HotKeys() = default;

X11HotKeys::~X11HotKeys() = default;

HotKeys::Status X11HotKeys::installEventHandler(Handler handler, std::optional<HandlerRef>& ref)
{
    // A failed open leaves the pointer null, so a later call tries again, for instance once the
    // application object exists.
    if (!m_connection)
        m_connection = Connection::open();
    if (!m_connection)
        return kEventInternalErr;
    return m_connection->installEventHandler(std::move(handler), ref);
}

HotKeys::Status X11HotKeys::removeEventHandler(HandlerRef ref)
{
    // Opens nothing: without a connection no ref was ever given out, so this one cannot be valid.
    return m_connection ? m_connection->removeEventHandler(ref) : kParamErr;
}

HotKeys::Status X11HotKeys::registerEventHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id,
                                                std::optional<HotKeyRef>& ref)
{
    if (!m_connection)
        m_connection = Connection::open();
    if (!m_connection)
        return kEventInternalErr;
    return m_connection->registerEventHotKey(keyCode, modifiers, id, ref);
}

HotKeys::Status X11HotKeys::unregisterEventHotKey(HotKeyRef ref)
{
    return m_connection ? m_connection->unregisterEventHotKey(ref) : kParamErr;
}

}
