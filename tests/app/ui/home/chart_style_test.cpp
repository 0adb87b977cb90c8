// The ring's slices set from the controller's figures: new figures with as many slices update the
// shown slices in place; a different number replaces them; every slice takes its figure's values.

#include "ui/home/statistics/chart_style.h"

#include <QPieSeries>
#include <QPieSlice>

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

// The keys are those setSlices reads. The checks below show where each goes: count is the slice's
// value, percent its label, color its fill and titled whether the label is visible.
QVariantMap ringSlice(double count, const char* percent, const char* color, bool titled)
{
    return {{"count", count},
            {"percent", QString::fromLatin1(percent)},
            {"color", QString::fromLatin1(color)},
            {"titled", titled}};
}

} // namespace

TEST(ChartStyle, RingSlicesFollowTheirFigures)
{
    ChartStyle style;
    QPieSeries series;
    const QColor gap(Qt::white);
    style.setSlices(&series,
                    {ringSlice(3, "30%", "#10B981", true), ringSlice(7, "70%", "#F59E0B", true)},
                    gap, 3, 11);
    ASSERT_EQ(series.count(), 2);
    QPieSlice* first = series.slices().at(0);

    // Again two slices, so the pointer in first must stay valid. It is not used after the next
    // call, which changes the number of slices.
    style.setSlices(&series,
                    {ringSlice(1, "0%", "#0EA5E9", false), ringSlice(299, "100%", "#10B981", true)},
                    gap, 3, 11);
    ASSERT_EQ(series.count(), 2);
    EXPECT_EQ(series.slices().at(0), first) << "as many slices: updated in place";
    EXPECT_EQ(first->label(), "0%");
    EXPECT_DOUBLE_EQ(first->value(), 1);
    EXPECT_EQ(first->color(), QColor("#0EA5E9"));
    EXPECT_FALSE(first->isLabelVisible());
    EXPECT_EQ(first->borderColor(), gap);
    EXPECT_DOUBLE_EQ(first->borderWidth(), 3);
    EXPECT_EQ(series.slices().at(1)->label(), "100%");
    EXPECT_TRUE(series.slices().at(1)->isLabelVisible());
    // 1 and 299 add up to 300, while the labels stay "0%" and "100%". The label is the text handed
    // in, not a share worked out from the value.
    EXPECT_DOUBLE_EQ(series.sum(), 300);

    style.setSlices(&series, {ringSlice(5, "100%", "#9E9E9E", true)}, gap, 3, 11);
    ASSERT_EQ(series.count(), 1);
    EXPECT_EQ(series.slices().at(0)->color(), QColor("#9E9E9E"));
    EXPECT_DOUBLE_EQ(series.sum(), 5);

    // An empty list is also a different number of slices: the one slice left goes and the series
    // stays empty.
    style.setSlices(&series, {}, gap, 3, 11);
    EXPECT_EQ(series.count(), 0);
}
