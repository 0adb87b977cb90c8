/*
 * Turns a progress between 0 and 1 into an eased value. ease settles the two ends itself and hands
 * the rest to a Bézier solver or to the closed elastic and bounce formulas; sequence and interval
 * first turn timeline progress into local progress and then go through ease. The functions keep no
 * state, so a value depends on the arguments alone.
 */
#include "easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellumora::celebration {

namespace {

double bezierAt(double a, double b, double s)
{
    // The Bézier polynomial with end points 0 and 1 and control values a and b.
    const double r = 1 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}

double bezierSlope(double a, double b, double s)
{
    const double r = 1 - s;
    return 3 * r * r * a + 6 * r * s * (b - a) + 3 * s * s * (1 - b);
}

double elasticOut(double t)
{
    constexpr double period = 0.4;
    // At t = 1 this gives about 1.001, because 2^-10 of the swing is left; ease returns 1 before
    // it gets here.
    return std::pow(2.0, -10 * t) * std::sin((t - period / 4) * 2 * std::numbers::pi / period) + 1;
}

double bounceOut(double t)
{
    // 7.5625 is 2.75 squared, so each arc reaches 1 at its end: the first at t = 1 / 2.75, the
    // second with 0.25 + 0.75.
    constexpr double k = 7.5625;
    if (t < 1 / 2.75)
        return k * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return k * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return k * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return k * t * t + 0.984375;
}

} // namespace

double cubicBezier(double x1, double y1, double x2, double y2, double t)
{
    // Newton's method on x(s) = t, falling back to bisection where the slope is flat.
    double s = t;
    // Ease-in at t = 0.5: x(0.5) is 0.6575 and the slope 1.185, so the first step moves s to about
    // 0.367.
    for (int i = 0; i < 8; ++i) {
        const double error = bezierAt(x1, x2, s) - t;
        if (std::abs(error) < 1e-7)
            return bezierAt(y1, y2, s);
        const double slope = bezierSlope(x1, x2, s);
        if (std::abs(slope) < 1e-6)
            break;
        s -= error / slope;
    }
    double lo = 0;
    double hi = 1;
    s = t;
    // Halving works because x grows with s, which holds for x1 and x2 within 0 to 1.
    for (int i = 0; i < 60; ++i) {
        const double x = bezierAt(x1, x2, s);
        if (std::abs(x - t) < 1e-9)
            break;
        (x < t ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return bezierAt(y1, y2, s);
}

double ease(Curve curve, double t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    switch (curve) {
    case Curve::Linear:
        return t;
    case Curve::EaseIn:
        return cubicBezier(0.42, 0, 1, 1, t);
    case Curve::EaseOut:
        return cubicBezier(0, 0, 0.58, 1, t);
    case Curve::EaseInOut:
        return cubicBezier(0.42, 0, 0.58, 1, t);
    case Curve::EaseOutQuad:
        return cubicBezier(0.25, 0.46, 0.45, 0.94, t);
    case Curve::EaseOutCubic:
        return cubicBezier(0.215, 0.61, 0.355, 1, t);
    case Curve::EaseOutBack:
        return cubicBezier(0.175, 0.885, 0.32, 1.275, t);
    case Curve::ElasticOut:
        return elasticOut(t);
    case Curve::BounceOut:
        return bounceOut(t);
    }
    return t;
}

double sequence(std::initializer_list<Segment> segments, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    double total = 0;
    for (const Segment& segment : segments)
        total += segment.weight;
    // Bounds from the running sum of weights, so that a boundary at 30 % is the same number as
    // a timeline at 900 of 3,000 ms.
    double before = 0;
    for (const Segment& segment : segments) {
        const double start = before / total;
        const double end = (before + segment.weight) / total;
        before += segment.weight;
        // A boundary belongs to the later segment: with weights 30 and 70, t = 0.3 is the start of
        // the second. The last segment also takes t = 1, which lies below no end.
        if (t < end || &segment == segments.end() - 1) {
            const double local =
                end > start ? std::clamp((t - start) / (end - start), 0.0, 1.0) : 1.0;
            return segment.from + (segment.to - segment.from) * ease(segment.curve, local);
        }
    }
    return 0;
}

double interval(double a, double b, Curve curve, double from, double to, double t)
{
    // b must lie above a. With a = 0.2 and b = 0.6, t = 0.3 is a local progress of 0.25.
    const double local = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return from + (to - from) * ease(curve, local);
}

} // namespace vellumora::celebration
