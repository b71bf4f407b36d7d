/*
 * Shows a formatted number between two bounds and turns clicks on its two painted buttons into
 * requests. A click goes through step, which emits the wanted value but leaves the shown one
 * alone; the number changes only when the owner answers with setValue. setValue also decides which
 * buttons are enabled, so it has to be called once after construction to fill the label and set
 * their state.
 */
#include "Stepper.h"

#include "settings/PaintedButton.h"
#include "settings/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace tessera {
namespace {

constexpr QSize kButtonSize(24, 22);
constexpr qreal kRadius = 6;
constexpr qreal kSignHalf = 4.5;

// One half of the stepper: a small rounded key with a minus or a plus.
class StepButton : public PaintedButton {
public:
    StepButton(bool plus, QWidget* parent)
        : PaintedButton(parent)
        , m_plus(plus)
    {
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(kButtonSize);
        // Holding the button down repeats its click, and each repeat asks for one more step from
        // the value shown at that moment.
        setAutoRepeat(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colors = palette();
        QColor fill = SettingsStyle::glass(colors);
        if (isDown())
            fill = fill.darker(112);
        const bool ring = showsFocusRing();
        // The focus ring takes the place of the rim instead of being drawn around it, so the key
        // keeps its size.
        painter.setPen(QPen(ring ? SettingsStyle::accent(colors) : SettingsStyle::glassRim(colors), ring ? 1.5 : 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        QColor ink = SettingsStyle::primary(colors);
        if (!isEnabled())
            ink.setAlphaF(0.3f);
        painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
        const QPointF centre = QRectF(rect()).center();
        painter.drawLine(centre - QPointF(kSignHalf, 0), centre + QPointF(kSignHalf, 0));
        // The plus is the minus with an upright stroke of the same length added.
        if (m_plus)
            painter.drawLine(centre - QPointF(0, kSignHalf), centre + QPointF(0, kSignHalf));
    }

private:
    bool m_plus;
};

}

Stepper::Stepper(qint64 minimum, qint64 maximum, Format format, QWidget* parent)
    : QWidget(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_format(std::move(format))
    , m_value(minimum)
    , m_label(new QLabel(this))
    , m_decrement(new StepButton(false, this))
    , m_increment(new StepButton(true, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_label->setTextFormat(Qt::PlainText);
    // Trailing alignment keeps the number next to the buttons in either layout direction.
    m_label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // Room for two digits, so that the buttons stay put as the number changes.
    m_label->setMinimumWidth(QFontMetrics(SettingsStyle::body()).horizontalAdvance(QStringLiteral("00")) + 2);
    layout->addWidget(m_label);
    layout->addSpacing(6);
    m_decrement->setObjectName(QStringLiteral("decrement"));
    m_increment->setObjectName(QStringLiteral("increment"));
    layout->addWidget(m_decrement);
    layout->addWidget(m_increment);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_decrement, &PaintedButton::clicked, this, [this] { step(-1); });
    connect(m_increment, &PaintedButton::clicked, this, [this] { step(1); });
}

void Stepper::setValue(qint64 value)
{
    // std::clamp requires the minimum not to exceed the maximum. With a range of 1 to 10, a value
    // of 12 shows as 10 and disables the increment button.
    m_value = std::clamp(value, m_minimum, m_maximum);
    m_label->setText(m_format(m_value));
    m_decrement->setEnabled(m_value > m_minimum);
    m_increment->setEnabled(m_value < m_maximum);
}

void Stepper::step(qint64 delta)
{
    // From 5 a step of 1 emits 6 while m_value stays 5; if the owner does not accept it, the next
    // click asks for 6 again.
    const qint64 wanted = m_value + delta;
    if (wanted < m_minimum || wanted > m_maximum)
        return;
    emit stepped(wanted);
}

}
