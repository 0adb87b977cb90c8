/*
 * Computes how collections are drawn: the geometry of a fan of covers, a placeholder colour from a
 * name and the state of the owned bar. The static functions hold the rules and return plain
 * structs; stack() and bar() repackage those as maps whose fields QML can read by name.
 */
#include "ui/collections/collection_style.h"

#include "utils/text/text_hash.h"

#include <QVariantList>

#include <algorithm>
#include <array>

namespace vellumora {

namespace {

// The fan, back to front; a stack of n covers uses the last n rows.
constexpr std::array<StackLayer, 4> kFanRows{{
    {1, -11, -15, -5},
    {2, -5, -7, -3},
    {3, 6, 8, -1},
    {4, 0, 0, 0},
}};

} // namespace

StackLayout CollectionStyle::stackLayout(double width, double height, int coverCount,
                                         std::int64_t total)
{
    StackLayout layout;
    // No covers still gives one layer, the front one.
    const int layers = std::clamp(coverCount, 1, 4);
    layout.coverWidth = (layers == 1 ? 0.94 : 0.82) * width;
    // The height follows the 0.67 cover ratio unless the space is too low. A 100 by 150 space with
    // two covers gives a box 82 wide and about 122.4 high, at x 9 and y 13.8.
    layout.coverHeight = std::min(0.94 * height, layout.coverWidth / 0.67);
    layout.boxX = (width - layout.coverWidth) / 2;
    layout.boxY = (height - layout.coverHeight) / 2;
    // Two covers start at index 2 and so take rows 3 and 4; the front row is always included.
    for (int i = 0; i < layers; ++i)
        layout.layers.push_back(kFanRows[std::size_t(4 - layers + i)]);
    layout.showsBadge = total > 1;
    layout.showsBar = total > 0;
    return layout;
}

QColor CollectionStyle::colorFromName(const QString& name)
{
    const std::uint32_t h = textHash(name);
    // A hash of 1000 gives 80, 63 and 60: 1000 % 140 is 20, 1000 >> 8 is 3 and 1000 >> 16 is 0.
    return QColor(int(60 + h % 140), int(60 + (h >> 8) % 140), int(60 + (h >> 16) % 140));
}

StackProgress CollectionStyle::progress(std::int64_t owned, std::int64_t total)
{
    StackProgress bar;
    // An empty collection must not divide by zero; 3 of 4 gives 0.75.
    bar.ratio = total >= 1 ? std::clamp(double(owned) / double(total), 0.0, 1.0) : 0.0;
    bar.complete = owned == total && total > 0;
    bar.label = QString::number(owned) + QLatin1Char('/') + QString::number(total);
    return bar;
}

QVariantMap CollectionStyle::stack(double width, double height, int coverCount, double total) const
{
    // QML numbers arrive as doubles; the cast drops any fraction.
    const StackLayout layout = stackLayout(width, height, coverCount, std::int64_t(total));
    QVariantList layers;
    for (const StackLayer& layer : layout.layers)
        layers << QVariantMap{{QStringLiteral("row"), layer.row},
                              {QStringLiteral("rotation"), layer.rotation},
                              {QStringLiteral("dx"), layer.dx},
                              {QStringLiteral("dy"), layer.dy}};
    return {{QStringLiteral("layers"), layers},
            {QStringLiteral("coverWidth"), layout.coverWidth},
            {QStringLiteral("coverHeight"), layout.coverHeight},
            {QStringLiteral("boxX"), layout.boxX},
            {QStringLiteral("boxY"), layout.boxY},
            {QStringLiteral("showsBadge"), layout.showsBadge},
            {QStringLiteral("showsBar"), layout.showsBar}};
}

QVariantMap CollectionStyle::bar(double owned, double total) const
{
    const StackProgress bar = progress(std::int64_t(owned), std::int64_t(total));
    return {{QStringLiteral("ratio"), bar.ratio},
            {QStringLiteral("complete"), bar.complete},
            {QStringLiteral("label"), bar.label}};
}

} // namespace vellumora
