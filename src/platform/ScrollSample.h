#pragma once

#include <QPointF>

#include <optional>

class QWheelEvent;

namespace tessera {

// One step of scrolling as the launcher reads it from a wheel event: what moved, whether it came
// from a device that scrolls by pixels (a touchpad or a smooth wheel) or by wheel notches, and
// where in a gesture it falls.
struct ScrollSample {
    enum class Kind { line, precise };
    enum class Phase { none, began, changed, ended, cancelled };

    // Devices that report no gesture phases of their own (X11) begin a new gesture after this
    // much silence, and their gesture ends when it has been silent that long.
    static constexpr double kSilence = 0.19;

    // Qt's signs: positive x scrolls towards the left, positive y upwards (a wheel turned away
    // from the user). Points for precise samples, notches for line samples.
    QPointF delta;
    Kind kind = Kind::line;
    // Always `none` for a line wheel; never `none` for a precise sample.
    Phase phase = Phase::none;

    bool operator==(const ScrollSample&) const = default;

    // Reads the wheel events of one view in their order and remembers when the last precise one
    // came, so that phases can be told where the platform gives none.
    class Reader {
    public:
        // The sample of an event at `now` (seconds on the program's clock, never the event's own
        // time); none for the momentum that follows a flick.
        [[nodiscard]] std::optional<ScrollSample> read(const QWheelEvent& event, double now);

    private:
        std::optional<double> m_lastPrecise;
    };
};

}
