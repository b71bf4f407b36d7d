#include "Triggers.h"

#include "platform/MultitouchEvdev.h"
#include "platform/Screens.h"
#include "platform/SymbolicHotKeys.h"
#include "platform/X11HotKeys.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cstdlib>

namespace tessera {
namespace {

constexpr double kFirstRetry = 2.0;
constexpr double kLongestRetry = 30.0;

const Shortcut& f4Shortcut()
{
    static const Shortcut shortcut{Triggers::kF4Key, 0, QStringLiteral("F4")};
    return shortcut;
}

enum class Edge { minimum, maximum };

// Qt's frames count y downwards and end one pixel past their last one: the top is `y()`, the
// bottom `y() + height()`, the right `x() + width()`.
int edge(int origin, int length, Edge which)
{
    return which == Edge::minimum ? origin : origin + length;
}

bool inCorner(const QRect& screen, qint64 corner, QPoint position, int radius)
{
    const Edge horizontal = corner == 1 || corner == 3 ? Edge::minimum : Edge::maximum;
    const Edge vertical = corner == 1 || corner == 2 ? Edge::minimum : Edge::maximum;
    const QPoint point(edge(screen.x(), screen.width(), horizontal), edge(screen.y(), screen.height(), vertical));
    return std::abs(position.x() - point.x()) < radius && std::abs(position.y() - point.y()) < radius;
}

}

Triggers::Triggers(QObject* parent)
    : Triggers(std::make_unique<X11HotKeys>(), Clock::system(), &SymbolicHotKeys::copy, Pointer::system(),
               Screens::system(), std::make_unique<MultitouchEvdev>(), parent)
{
}

Triggers::Triggers(std::unique_ptr<HotKeys> hotKeys, Clock& clock, SymbolicHotKeyProvider symbolicHotKeys,
                   const Pointer& pointer, const ScreenFrames& screens, std::unique_ptr<Multitouch> multitouch,
                   QObject* parent)
    : QObject(parent)
    , m_hotKeys(std::move(hotKeys))
    , m_clock(clock)
    , m_symbolicHotKeys(std::move(symbolicHotKeys))
    , m_pointer(pointer)
    , m_screens(screens)
    , m_retryInterval(kFirstRetry)
    , m_trackpad(std::move(multitouch), clock)
{
}

Triggers::~Triggers()
{
    stop();
}

void Triggers::install(const Preferences& preferences)
{
    // 1. One event handler for both hot keys, kept across installs.
    if (!m_handler) {
        std::optional<HotKeys::HandlerRef> handler;
        m_handlerStatus = m_hotKeys->installEventHandler(
            [self = QPointer<Triggers>(this)](const HotKeys::Event& event) {
                return self ? self->handle(event) : HotKeys::kEventNotHandledErr;
            },
            handler);
        if (m_handlerStatus == HotKeys::kNoErr)
            m_handler = handler;
    }

    // 2. The user's shortcut counts as F4 when it is F4 without modifiers.
    const std::optional<Shortcut> wanted = preferences.hotkey ? std::optional(preferences.shortcut) : std::nullopt;
    const bool shortcutIsF4 = wanted && wanted->key == kF4Key && wanted->flags == 0;

    // 3. Release the user's hot key when it changes (display text included).
    const std::optional<Shortcut> previous = m_applied ? std::optional(m_applied->shortcut) : std::nullopt;
    if (m_shortcut && previous != wanted)
        release(m_shortcut);

    // 4. Release F4 when it is no longer wanted, before the user's shortcut may take it as id 1.
    if (m_f4 && (!preferences.f4 || shortcutIsF4))
        release(m_f4);

    // 5. Register what is wanted and not yet registered.
    const std::optional<HotKeyIssue> shortcutIssue = registerHotKey(wanted, kShortcutID, m_shortcut);
    const std::optional<Shortcut> f4 = preferences.f4 && !shortcutIsF4 ? std::optional(f4Shortcut()) : std::nullopt;
    const std::optional<HotKeyIssue> f4Issue = registerHotKey(f4, kF4ID, m_f4);

    // 6. Publish.
    setShortcutIssue(shortcutIssue);
    setF4Issue(f4Issue);

    // 7. Retry while an issue remains.
    scheduleRetryIfNeeded();

    // 8. Hot corner.
    if (!m_applied || preferences.corner != m_applied->corner)
        restartCorner(preferences.corner);

    // 9. Pinch: `pinchOK` is assigned on every restart.
    if (!m_applied || preferences.pinch != m_applied->pinch) {
        m_trackpad.stop();
        if (preferences.pinch != 0) {
            setPinchOK(m_trackpad.start(preferences.pinch, [self = QPointer<Triggers>(this)](const PinchEvent& event) {
                if (self && self->m_gesture)
                    self->m_gesture(event);
            }));
        } else {
            setPinchOK(true);
        }
    }

    // 10.
    m_applied = preferences;
}

void Triggers::stop()
{
    m_retryTimer.cancel();
    m_retryInterval = kFirstRetry;
    if (m_shortcut)
        release(m_shortcut);
    if (m_f4)
        release(m_f4);
    if (m_handler) {
        m_hotKeys->removeEventHandler(*m_handler);
        m_handler.reset();
    }
    m_cornerTimer.cancel();
    m_trackpad.stop();
    m_applied.reset();
}

void Triggers::retry()
{
    if (!m_applied || (!m_shortcutIssue && !m_f4Issue))
        return;
    // A copy: install replaces the applied preferences.
    const Preferences applied = *m_applied;
    install(applied);
}

HotKeys::Status Triggers::handle(const HotKeys::Event& event)
{
    if (event.hotKeyID.signature != kSignature)
        return HotKeys::kEventNotHandledErr;
    // Both hot keys toggle alike. The toggle runs later on the main thread, never inside the
    // event dispatch, and not at all once this object is gone.
    m_keyTime = event.time;
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<Triggers>(this)] {
            if (self && self->m_toggle)
                self->m_toggle();
        },
        Qt::QueuedConnection);
    return HotKeys::kNoErr;
}

std::optional<HotKeyIssue> Triggers::registerHotKey(const std::optional<Shortcut>& shortcut, quint32 number,
                                                    std::optional<HotKeys::HotKeyRef>& ref)
{
    if (!shortcut || ref)
        return std::nullopt;
    if (!m_handler)
        return HotKeyIssue::registration(m_handlerStatus);
    std::optional<HotKeys::HotKeyRef> made;
    const HotKeys::Status status = m_hotKeys->registerEventHotKey(shortcut->key, shortcut->flags, {kSignature, number}, made);
    if (status == HotKeys::kNoErr && made) {
        ref = made;
        return std::nullopt;
    }
    if (status == HotKeys::kEventHotKeyExistsErr)
        return HotKeyIssue::classify(status, *shortcut, m_symbolicHotKeys ? m_symbolicHotKeys() : std::nullopt);
    return HotKeyIssue::classify(status, *shortcut, std::nullopt);
}

void Triggers::release(std::optional<HotKeys::HotKeyRef>& ref)
{
    m_hotKeys->unregisterEventHotKey(*ref);
    ref.reset();
}

void Triggers::scheduleRetryIfNeeded()
{
    if (!m_shortcutIssue && !m_f4Issue) {
        m_retryTimer.cancel();
        m_retryInterval = kFirstRetry;
        return;
    }
    if (m_retryTimer.isActive())
        return;
    // Coarse timers keep within a few percent, inside the tenth of the interval allowed.
    m_retryTimer = m_clock.after(m_retryInterval, [this] {
        m_retryTimer.cancel();
        retry();
    });
    m_retryInterval = std::min(m_retryInterval * 2, kLongestRetry);
}

void Triggers::restartCorner(qint64 corner)
{
    m_cornerTimer.cancel();
    if (corner < 1 || corner > 4)
        return;
    // Coarse timers keep within a few percent of the interval, inside the 0.02 s allowed.
    m_cornerTimer = m_clock.every(kCornerInterval, [this, corner] { tickCorner(corner); });
}

void Triggers::tickCorner(qint64 corner)
{
    const CornerTick tick = cornerTick(m_corner, corner, m_pointer.state(), m_screens.frames(), m_clock.now());
    m_corner = tick.state;
    // Last: the toggle may end this object.
    if (tick.fires && m_toggle)
        m_toggle();
}

Triggers::CornerTick Triggers::cornerTick(const CornerState& state, qint64 corner,
                                          const std::optional<Pointer::State>& pointer, const QList<QRect>& screens,
                                          double now)
{
    if (corner < 1 || corner > 4)
        return {};
    const int radius = state.parked ? kStayRadius : kEntryRadius;
    const bool inside = pointer && std::any_of(screens.cbegin(), screens.cend(), [&](const QRect& screen) {
        return inCorner(screen, corner, pointer->position, radius);
    });
    // Leaving the corner, or a held button in it (a drag), ends the visit.
    if (!inside || pointer->buttons != Qt::NoButton)
        return {};
    if (state.parked)
        return {state};
    const double firstContact = state.firstContact.value_or(now);
    if (now - firstContact > kDwell)
        return {{.parked = true, .firstContact = firstContact}, true};
    return {{.parked = false, .firstContact = firstContact}};
}

void Triggers::setShortcutIssue(const std::optional<HotKeyIssue>& issue)
{
    if (issue == m_shortcutIssue)
        return;
    m_shortcutIssue = issue;
    emit shortcutIssueChanged();
}

void Triggers::setF4Issue(const std::optional<HotKeyIssue>& issue)
{
    if (issue == m_f4Issue)
        return;
    m_f4Issue = issue;
    emit f4IssueChanged();
}

void Triggers::setPinchOK(bool ok)
{
    if (ok == m_pinchOK)
        return;
    m_pinchOK = ok;
    emit pinchOKChanged();
}

}
