#pragma once

namespace tessera {

// A timing function: a cubic Bézier from (0, 0) to (1, 1) through two control points, mapping
// the elapsed fraction of an animation to the fraction of the change shown.
class TimingCurve {
public:
    constexpr TimingCurve(double x1, double y1, double x2, double y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}

    static constexpr TimingCurve linear() { return {0.0, 0.0, 1.0, 1.0}; }
    static constexpr TimingCurve easeInEaseOut() { return {0.42, 0.0, 0.58, 1.0}; }

    // The shown fraction at elapsed fraction `x` (clamped to 0…1).
    double value(double x) const;

    constexpr bool operator==(const TimingCurve&) const = default;

    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double x2() const { return m_x2; }
    double y2() const { return m_y2; }

private:
    double m_x1, m_y1, m_x2, m_y2;
};

}
