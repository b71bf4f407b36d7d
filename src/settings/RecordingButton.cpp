#include "RecordingButton.h"

#include "platform/KeyPress.h"
#include "platform/KeyTable.h"
#include "settings/SettingsStyle.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace tessera {
namespace {

constexpr qreal kRadius = 7;
constexpr int kPadding = 10;
constexpr QSize kNaturalSize(165, 28);
// The modifier keys by their macOS key codes: right Command to Function.
constexpr quint16 kFirstModifierKey = 0x36;
constexpr quint16 kLastModifierKey = 0x3F;

// A modifier pressed on its own: macOS reports it as a change of flags, not as a key.
bool isModifierKey(const QKeyEvent& event, const std::optional<KeyPress>& press)
{
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_Mode_switch: return true;
    default: break;
    }
    return press && press->keyCode >= kFirstModifierKey && press->keyCode <= kLastModifierKey;
}

}

RecordingButton::RecordingButton(QWidget* parent)
    : QPushButton(parent)
    , m_beep([] { QApplication::beep(); })
{
    setFont(SettingsStyle::font(13, QFont::Medium));
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, &RecordingButton::record);
}

QString RecordingButton::displayTitle(const Shortcut& shortcut, Language language)
{
    static const QString kSpace = QStringLiteral(" Space");
    if (shortcut.key != MacKey::kSpace || !shortcut.display.endsWith(kSpace))
        return shortcut.display;
    // The blank before the word stays.
    return shortcut.display.chopped(kSpace.size() - 1) + language(Message::spaceKey);
}

QSize RecordingButton::sizeHint() const
{
    return kNaturalSize;
}

void RecordingButton::record()
{
    setFocus(Qt::OtherFocusReason);
    m_capturing = !m_capturing;
    setText(m_capturing ? m_language(Message::recordKeys) : m_idle);
}

bool RecordingButton::event(QEvent* event)
{
    if (m_capturing) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // The chord is the recorder's: no shortcut of the window or the menus acts on it.
            event->accept();
            return true;
        case QEvent::KeyPress:
            // Here rather than in keyPressEvent, which comes after Tab has moved the focus.
            keyDown(static_cast<const QKeyEvent&>(*event));
            return true;
        case QEvent::KeyRelease:
            // A released Space must not click.
            return true;
        default: break;
        }
    }
    return QPushButton::event(event);
}

void RecordingButton::keyDown(const QKeyEvent& event)
{
    const std::optional<KeyPress> press = KeyPress::from(event);
    if (isModifierKey(event, press))
        return;
    if (press && press->keyCode == MacKey::kEscape) {
        cancel();
        return;
    }
    const std::optional<Shortcut> shortcut = press ? Shortcut::from(*press) : std::nullopt;
    if (!shortcut) {
        if (m_beep)
            m_beep();
        return;
    }
    m_capturing = false;
    setText(displayTitle(*shortcut, m_language));
    // Last: the owner may change what the button shows.
    if (m_commit)
        m_commit(*shortcut);
}

void RecordingButton::cancel()
{
    m_capturing = false;
    setText(m_idle);
}

// The focus going to another control ends capture; the window losing the keyboard to another
// window, or a pop-up opening over it, does not.
void RecordingButton::focusOutEvent(QFocusEvent* event)
{
    if (m_capturing && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        cancel();
    QPushButton::focusOutEvent(event);
}

void RecordingButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_capturing)
        cancel();
    QPushButton::changeEvent(event);
}

// A rounded bezel: the section's fill with a rim, the accent's ring while capturing.
void RecordingButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QRectF bezel = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor fill = SettingsStyle::glass(colors);
    if (isDown())
        fill = fill.darker(112);
    painter.setPen(m_capturing ? QPen(SettingsStyle::accent(colors), 2) : QPen(SettingsStyle::glassRim(colors), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(bezel, kRadius, kRadius);
    QColor ink = m_capturing ? SettingsStyle::secondary(colors) : SettingsStyle::primary(colors);
    if (!isEnabled())
        ink.setAlphaF(0.4f);
    painter.setPen(ink);
    painter.setFont(font());
    const QRect inside = rect().adjusted(kPadding, 0, -kPadding, 0);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, inside.width());
    painter.drawText(inside, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

}
