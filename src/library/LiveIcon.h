#pragma once

#include "model/Language.h"

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <optional>

class QPainter;

namespace tessera {

// The two applications whose icon shows the present moment instead of their bundle's icon: the
// calendar shows today's weekday and day, the clock an analogue face with the current time.
class LiveIcon {
public:
    enum Case { calendar, clock };

    // A pressed tile draws its icon dimmed.
    enum class Opacity { full, dimmed };

    // What the icon shows. The caller reads the time and decides whether things may move, so
    // that the launcher view's timer and motion switch stay the view's.
    struct Moment {
        QDateTime time; // the local date and time
        bool motion = true; // motion is allowed and the desktop does not ask for less: a second hand

        static Moment now(bool motion) { return {QDateTime::currentDateTime(), motion}; }
    };

    constexpr LiveIcon(Case value) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    // The live icon of an application id; exact, case-sensitive match only.
    [[nodiscard]] static std::optional<LiveIcon> fromRawValue(QStringView id);
    QString rawValue() const;

    // Draws the icon over `in` (in the painter's coordinates, y growing downwards), in the
    // language's locale: weekday name, digits and the weekday's font size. Leaves the painter's
    // state as it found it, and draws nothing on an inactive painter. Every call builds its
    // fonts and formatters anew.
    void draw(QPainter& painter, const QRectF& in, Language language, Opacity opacity, const Moment& moment) const;

private:
    Case m_case;
};

}
