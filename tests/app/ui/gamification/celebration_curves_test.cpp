// The easing curves against values computed on their own (bisection on the Bézier polynomial,
// the closed forms of elastic-out and bounce-out), and sequences of weighted segments.

#include "ui/gamification/animation/easing.h"

#include <gtest/gtest.h>

using namespace vellumora::celebration;

namespace {

struct CurveCase
{
    const char* name;
    Curve curve;
    double at25;
    double at50;
    double at75;
};

// clang-format off
const CurveCase kCurves[] = {
    {"linear", Curve::Linear, 0.25, 0.5, 0.75},
    {"easeIn", Curve::EaseIn, 0.093465, 0.315357, 0.621862},
    {"easeOut", Curve::EaseOut, 0.378138, 0.684643, 0.906535},
    {"easeInOut", Curve::EaseInOut, 0.129162, 0.5, 0.870838},
    {"easeOutQuad", Curve::EaseOutQuad, 0.453376, 0.771324, 0.936055},
    {"easeOutCubic", Curve::EaseOutCubic, 0.6003, 0.875094, 0.976024},
    {"easeOutBack", Curve::EaseOutBack, 0.846681, 1.067553, 1.075875},
    {"elasticOut", Curve::ElasticOut, 1.125, 1.0, 0.996094},
    {"bounceOut", Curve::BounceOut, 0.472656, 0.765625, 0.972656},
};
// clang-format on

class CurveTable : public ::testing::TestWithParam<CurveCase>
{
};

std::string curveName(const ::testing::TestParamInfo<CurveCase>& param)
{
    return param.param.name;
}

} // namespace

TEST_P(CurveTable, MatchesTheDefinitionAndEndsExactly)
{
    const CurveCase& c = GetParam();
    EXPECT_NEAR(ease(c.curve, 0.25), c.at25, 1e-5);
    EXPECT_NEAR(ease(c.curve, 0.5), c.at50, 1e-5);
    EXPECT_NEAR(ease(c.curve, 0.75), c.at75, 1e-5);
    // The ends are exact, so a segment that ends on a value lands on it.
    EXPECT_EQ(ease(c.curve, 0), 0);
    EXPECT_EQ(ease(c.curve, 1), 1);
}

INSTANTIATE_TEST_SUITE_P(Easing, CurveTable, ::testing::ValuesIn(kCurves), curveName);

TEST(Segments, WeightsShareTheTimelineHoldsStayAndTheLastSegmentEnds)
{
    // The achievement pop's vertical offset: 30 in, 55 held, 15 out.
    auto offset = [](double t) {
        return sequence(
            {{30, -100, 0, Curve::ElasticOut}, {55, 0, 0}, {15, 0, -100, Curve::EaseIn}}, t);
    };
    struct Case
    {
        double t;
        double value;
    };
    // Within a segment the curve runs on the segment's own progress.
    const Case cases[] = {
        {0, -100},
        {0.075, -100 + 100 * 1.125}, // a quarter into the first segment: elastic overshoot
        {0.3, 0},
        {0.5, 0},
        {0.85, 0},
        {0.925, -100 * 0.315357},
        {1, -100},
        {1.5, -100}, // clamped
        {-1, -100},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(offset(c.t), c.value, 1e-4) << c.t;

    // Weights need not be round: 7 / 80 / 13 of the level-up's presence.
    auto presence = [](double t) {
        return sequence({{7, 0, 1, Curve::EaseOut}, {80, 1, 1}, {13, 1, 0, Curve::EaseIn}}, t);
    };
    EXPECT_NEAR(presence(0.035), 0.684643, 1e-5);
    EXPECT_EQ(presence(0.07), 1);
    EXPECT_EQ(presence(0.87), 1);
    EXPECT_NEAR(presence(0.935), 1 - 0.315357, 1e-5);
}

TEST(Segments, AnIntervalIsFlatOutsideItsRange)
{
    // The level-up's ring: ease-out-cubic over [0.12, 0.42].
    EXPECT_EQ(interval(0.12, 0.42, Curve::EaseOutCubic, 0, 1, 0.05), 0);
    EXPECT_NEAR(interval(0.12, 0.42, Curve::EaseOutCubic, 0, 1, 0.27), 0.875094, 1e-5);
    EXPECT_EQ(interval(0.12, 0.42, Curve::EaseOutCubic, 0, 1, 0.9), 1);
    // Mapped onto its values, downwards too.
    EXPECT_NEAR(interval(0.28, 0.48, Curve::Linear, 14, 0, 0.33), 10.5, 1e-9);
}
