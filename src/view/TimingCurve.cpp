#include "TimingCurve.h"

#include <algorithm>
#include <cmath>

namespace tessera {
namespace {

// One coordinate of the Bézier with end points 0 and 1 and the given control values.
double bezier(double t, double a, double b)
{
    const double u = 1.0 - t;
    return 3.0 * u * u * t * a + 3.0 * u * t * t * b + t * t * t;
}

double slope(double t, double a, double b)
{
    const double u = 1.0 - t;
    return 3.0 * u * u * a + 6.0 * u * t * (b - a) + 3.0 * t * t * (1.0 - b);
}

}

double TimingCurve::value(double x) const
{
    x = std::clamp(x, 0.0, 1.0);
    if (x == 0.0 || x == 1.0 || (m_x1 == m_y1 && m_x2 == m_y2))
        return x;
    // Find t with bezier_x(t) = x: Newton's method from t = x, bisection when it stalls.
    constexpr double kPrecision = 1e-9;
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(t, m_x1, m_x2) - x;
        if (std::abs(error) < kPrecision)
            return bezier(t, m_y1, m_y2);
        const double d = slope(t, m_x1, m_x2);
        if (std::abs(d) < 1e-6)
            break;
        t -= error / d;
    }
    double low = 0.0, high = 1.0;
    t = x;
    for (int i = 0; i < 60; ++i) {
        const double value = bezier(t, m_x1, m_x2);
        if (std::abs(value - x) < kPrecision)
            break;
        (value < x ? low : high) = t;
        t = (low + high) / 2.0;
    }
    return bezier(t, m_y1, m_y2);
}

}
