#pragma once

#include <initializer_list>

namespace vellumora::celebration {

// The named easing curves of the celebration overlays. Each maps 0 to 0 and 1 to 1 exactly;
// elastic-out and ease-out-back overshoot 1 in between.
enum class Curve {
    Linear,
    EaseIn,
    EaseOut,
    EaseInOut,
    EaseOutQuad,
    EaseOutCubic,
    EaseOutBack,
    ElasticOut,
    BounceOut,
};

double ease(Curve curve, double t);

// A cubic Bézier timing curve from (0, 0) to (1, 1) with the control points (x1, y1) and
// (x2, y2): the y of the point whose x is t.
double cubicBezier(double x1, double y1, double x2, double y2, double t);

// One part of an animated quantity: its share of the timeline in percent (the weights of one
// sequence add up to 100), the values at its two ends and the curve between them. A hold has
// equal ends.
struct Segment
{
    double weight;
    double from;
    double to;
    Curve curve = Curve::Linear;
};

// The value of a sequence of segments at t (0 to 1) of its timeline; t outside is clamped.
double sequence(std::initializer_list<Segment> segments, double t);

// The value of a quantity that moves only within [a, b] of its timeline: the curve applied to
// the clamped progress through the interval, mapped from `from` to `to`.
double interval(double a, double b, Curve curve, double from, double to, double t);

} // namespace vellumora::celebration
