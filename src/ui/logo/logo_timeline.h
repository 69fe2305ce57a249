// The opening logo's timeline: what every element shows at a moment of its 1.6 s run, as a pure function.
#pragma once

struct LogoFrame
{
    double ring = 0;  // share of the outer ring drawn, 0..1
    double arc = 0;  // share of the inner arc drawn, 0..1
    double pop = 0;  // scale of the play triangle, 0..1.12
    double word = 0;  // the wordmark's opacity and rise, 0..1
};

namespace logo {
inline constexpr double runSeconds = 1.6;
inline constexpr int runMs = 1600;
inline constexpr int startDelayMs = 350;
// The timing curve cubic-bezier(0.2, 0.8, 0.2, 1.0): time fraction in, progress out.
double ease(double x);
// The frame at t seconds since the animation began (clamped to 0..1.6).
LogoFrame frameAt(double t);
}  // namespace logo
