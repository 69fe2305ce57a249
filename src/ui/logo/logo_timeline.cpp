/*
 * Computes each element's progress from the time alone, keeping no state between calls. frameAt()
 * clamps the time, window() turns an element's start and end into a 0..1 fraction, and ease()
 * bends that fraction along the curve. The windows overlap, and the last one closes exactly at
 * runSeconds.
 */
#include "ui/logo/logo_timeline.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double cx1 = 0.2, cy1 = 0.8, cx2 = 0.2, cy2 = 1.0;

double bez(double a, double b, double s)
{
    const double u = 1 - s;
    return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
}

double bezSlope(double a, double b, double s)
{
    const double u = 1 - s;
    return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double window(double t, double a, double b) { return logo::ease(clamp01((t - a) / (b - a))); }

}  // namespace

// The curve gives both x and y from a parameter s, so s is solved from x first: x 0.275 gives s
// 0.5, and the result is 0.8.
double logo::ease(double x)
{
    x = clamp01(x);
    if (x <= 0 || x >= 1)
        return x;
    // Solve bez_x(s) = x: Newton first, bisection where the slope is flat.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bez(cx1, cx2, s) - x;
        const double d = bezSlope(cx1, cx2, s);
        if (std::abs(err) < 1e-9)
            return bez(cy1, cy2, s);
        if (std::abs(d) < 1e-6)
            break;
        s = clamp01(s - err / d);
    }
    // Halving the interval relies on x growing with s; with both x controls at 0.2 the slope never
    // drops below 0.48.
    double lo = 0, hi = 1;
    s = x;
    for (int i = 0; i < 60; ++i) {
        const double v = bez(cx1, cx2, s);
        if (std::abs(v - x) < 1e-10)
            break;
        (v < x ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return bez(cy1, cy2, s);
}

LogoFrame logo::frameAt(double t)
{
    t = std::clamp(t, 0.0, runSeconds);
    LogoFrame f;
    f.ring = window(t, 0.1, 1.2);
    f.arc = window(t, 0.35, 1.35);
    f.word = window(t, 1.0, 1.6);
    const double v = ease(clamp01((t - 0.8) / 0.6));
    // Overshoots, then settles: v 0.35 gives 0.56, v 0.7 the peak of 1.12, and v 0.85 gives 1.06.
    f.pop = v < 0.7 ? v / 0.7 * 1.12 : 1.12 - (v - 0.7) / 0.3 * 0.12;
    // The end is exact, whatever the rounding on the way.
    if (v >= 1)
        f.pop = 1;
    return f;
}
