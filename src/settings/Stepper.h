#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace tessera {

class PaintedButton;

// A whole number with − and + buttons beside it, within a range. It only shows what it is told
// and asks for a step; the owner decides whether the value changes.
class Stepper : public QWidget {
    Q_OBJECT

public:
    // The text of a number as the owner writes it (its digits).
    using Format = std::function<QString(qint64)>;

    Stepper(qint64 minimum, qint64 maximum, Format format, QWidget* parent = nullptr);

    // Shows `value`, kept to the range; a button that would leave the range is disabled.
    void setValue(qint64 value);
    qint64 value() const { return m_value; }

    QLabel* valueLabel() const { return m_label; }
    PaintedButton* decrement() const { return m_decrement; }
    PaintedButton* increment() const { return m_increment; }

signals:
    // The user asked for this value, one step from the one shown.
    void stepped(qint64 value);

private:
    void step(qint64 delta);

    qint64 m_minimum;
    qint64 m_maximum;
    Format m_format;
    qint64 m_value;
    QLabel* m_label;
    PaintedButton* m_decrement;
    PaintedButton* m_increment;
};

}
