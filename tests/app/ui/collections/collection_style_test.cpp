// How stacks of covers are drawn: the fan of layers for 0 to 6 covers in spaces limited by
// width or by height, the placeholder colours of collection names, and the owned bar.

#include "ui/collections/collection_style.h"

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

struct StackCase
{
    double width, height;
    int covers;
    int total;
    std::vector<int> rows; // back to front
    double coverWidth, coverHeight;
    bool badge, bar;
};

std::vector<StackCase> stackCases()
{
    // 134 × 186 (a tile of the grouped grid): the width limits the covers (w / 0.67).
    // 150 × 120: the height limits them (0.94 H).
    return {
        {134, 186, 0, 0, {4}, 125.96, 186 * 0.94, false, false},
        {134, 186, 0, 3, {4}, 125.96, 186 * 0.94, true, true},
        {134, 186, 1, 1, {4}, 125.96, 186 * 0.94, false, true},
        {134, 186, 2, 6, {3, 4}, 109.88, 109.88 / 0.67, true, true},
        {134, 186, 3, 6, {2, 3, 4}, 109.88, 109.88 / 0.67, true, true},
        {134, 186, 4, 6, {1, 2, 3, 4}, 109.88, 109.88 / 0.67, true, true},
        {134, 186, 6, 6, {1, 2, 3, 4}, 109.88, 109.88 / 0.67, true, true},
        {150, 120, 1, 2, {4}, 141, 112.8, true, true},
        {150, 120, 4, 4, {1, 2, 3, 4}, 123, 112.8, true, true},
    };
}

} // namespace

TEST(CollectionStyle, StacksFanTheirLastCoversFromTheTable)
{
    for (const StackCase& c : stackCases()) {
        const std::string what = std::to_string(c.covers) + " covers in " +
                                 std::to_string(int(c.width)) + "x" + std::to_string(int(c.height));
        const StackLayout layout =
            CollectionStyle::stackLayout(c.width, c.height, c.covers, c.total);
        std::vector<int> rows;
        for (const StackLayer& layer : layout.layers)
            rows.push_back(layer.row);
        EXPECT_EQ(rows, c.rows) << what;
        EXPECT_NEAR(layout.coverWidth, c.coverWidth, 1e-9) << what;
        EXPECT_NEAR(layout.coverHeight, c.coverHeight, 1e-9) << what;
        EXPECT_NEAR(layout.boxX, (c.width - c.coverWidth) / 2, 1e-9) << what;
        EXPECT_NEAR(layout.boxY, (c.height - c.coverHeight) / 2, 1e-9) << what;
        EXPECT_EQ(layout.showsBadge, c.badge) << what;
        EXPECT_EQ(layout.showsBar, c.bar) << what;
    }
    // The rows themselves: the back layer turns left, the front one stands straight.
    const StackLayout full = CollectionStyle::stackLayout(134, 186, 4, 4);
    EXPECT_EQ(full.layers[0], (StackLayer{1, -11, -15, -5}));
    EXPECT_EQ(full.layers[1], (StackLayer{2, -5, -7, -3}));
    EXPECT_EQ(full.layers[2], (StackLayer{3, 6, 8, -1}));
    EXPECT_EQ(full.layers[3], (StackLayer{4, 0, 0, 0}));
}

TEST(CollectionStyle, PlaceholderColoursComeFromTheName)
{
    const struct
    {
        QString name;
        int r, g, b;
    } colours[] = {
        {QStringLiteral("abc"), 71, 75, 119},
        {QString(), 61, 60, 60},
        {QStringLiteral("Polars"), 134, 160, 80},
        {QStringLiteral("Été"), 104, 78, 157},
    };
    for (const auto& c : colours) {
        const QColor colour = CollectionStyle::colorFromName(c.name);
        EXPECT_EQ(colour, QColor(c.r, c.g, c.b)) << c.name.toStdString();
        EXPECT_EQ(colour.alpha(), 255);
    }
}

TEST(CollectionStyle, TheOwnedBarFillsUpToTheTotal)
{
    const struct
    {
        std::int64_t owned, total;
        double ratio;
        bool complete;
        const char* label;
    } bars[] = {
        {0, 0, 0, false, "0/0"}, {0, 3, 0, false, "0/3"}, {1, 3, 1.0 / 3, false, "1/3"},
        {3, 3, 1, true, "3/3"},  {5, 3, 1, false, "5/3"}, // more owned than counted: a full bar,
                                                          // never complete
    };
    for (const auto& b : bars) {
        const StackProgress bar = CollectionStyle::progress(b.owned, b.total);
        EXPECT_NEAR(bar.ratio, b.ratio, 1e-9) << b.label;
        EXPECT_EQ(bar.complete, b.complete) << b.label;
        EXPECT_EQ(bar.label, QLatin1String(b.label));
    }
}
