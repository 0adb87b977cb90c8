// What the statistics views show of the catalogue's own figures: the reading-status ring, the top
// authors, the publication timeline, the ratings by shelf and collection, the shelves and the
// collections.

#include "ui/home/statistics/statistics_controller.h"

#include "utils/locale/label_text.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace vellumora {

namespace {

// Every slice wider than this share of the ring carries its percentage; a narrower one would
// print it over its neighbours (the legend and the accessible label still give its count).
constexpr double kTitledShare = 0.05;
// About this many grid lines at most across the timeline's height.
constexpr int kTimelineGridLines = 5;

// One row of the table that turns a stored status into what the ring shows: its colour and the key
// its label is translated from. The pointers refer to string literals, so the address of a row can
// be handed out and stays valid for the whole run.
struct StatusStyle
{
    const char* status;
    const char* color;
    const char* labelKey;
};

// clang-format off
constexpr StatusStyle kStatusStyles[] = {
    {"read",      "#10B981", "reading_status_read"},
    {"reading",   "#0EA5E9", "reading_status_reading"},
    {"to_read",   "#F59E0B", "reading_status_to_read"},
    {"wanting",   "#EC4899", "reading_status_wanting"},
    {"abandoned", "#EF4444", "reading_status_abandoned"},
    {"owned",     "#607D8B", "owned_status"},
    {"borrowed",  "#8B5CF6", "reading_status_borrowed"},
    {"lent",      "#9E9E9E", "reading_status_lent"},
};
// clang-format on
constexpr const char* kStatusGrey = "#9E9E9E";

// Walks the table and compares exactly, case included. A status the table does not hold gives
// null, so the caller has to test the result before it reads a colour or a label key.
const StatusStyle* statusStyleOf(const QString& status)
{
    for (const StatusStyle& style : kStatusStyles)
        if (status == QLatin1String(style.status))
            return &style;
    return nullptr;
}

// The maps handed to the views hold QVariants, so the points are boxed one by one, in the order
// given; an empty list stays an empty list.
QVariantList pointList(const QList<QPointF>& points)
{
    QVariantList out;
    out.reserve(points.size());
    for (const QPointF& p : points)
        out.append(p);
    return out;
}

} // namespace

// Slices keep the order of the snapshot's status counts, and their shares are taken of
// `totalBooks`, not of the sum of the slices. Before a snapshot exists the map still has both
// keys, with no slices and an accessible label without figures.
QVariantMap StatisticsController::statusChart() const
{
    QVariantList slices;
    QStringList spoken;
    const std::int64_t total = snapshot_ ? snapshot_->totalBooks : 0;
    if (snapshot_) {
        for (const StatusCount& entry : snapshot_->statusCounts) {
            // A status outside the table still gets a slice: its underscores become spaces
            // ("on_hold" reads "on hold") and it takes the fallback grey, the same grey as "lent".
            // The text is copied first because replace() edits in place and the entry is const.
            const StatusStyle* style = statusStyleOf(entry.status);
            const QString label = style ? translate_(QString::fromLatin1(style->labelKey))
                                        : QString(entry.status).replace('_', ' ');
            // With 40 books, a status held by 2 has a share of 0.05 and is still titled, while one
            // held by 1 has 0.025 and is not. A total of 0 gives a share of 0 instead of a
            // division by zero.
            const double share = total > 0 ? double(entry.count) / double(total) : 0;
            slices.append(QVariantMap{
                {"status", entry.status},
                {"label", label},
                {"count", double(entry.count)},
                {"percent", percentText(wholePercentText(share * 100.0).toDouble())},
                {"color", QString::fromLatin1(style ? style->color : kStatusGrey)},
                {"titled", share >= kTitledShare},
                {"legend", label + QStringLiteral(" (") + countText(entry.count) + ')'}});
            spoken << LabelText::join(text(LabelText::kKey), label, countText(entry.count));
        }
    }
    return {{"slices", slices},
            {"a11y", LabelText::join(text(LabelText::kKey), text("stat_a11y_reading_status_chart"),
                                     spoken.join(QStringLiteral(", ")))}};
}

// Ranks are positions in the snapshot's list, so two authors with equal counts still get different
// ranks. The order is taken as it comes; nothing is sorted here.
QVariantMap StatisticsController::topAuthors() const
{
    static const char* const medals[] = {"#F59E0B", "#94A3B8", "#CD7F32"};
    QVariantList rows;
    QStringList spoken;
    if (snapshot_ && !snapshot_->topAuthors.isEmpty()) {
        // The first author's count is the full bar: with a leader at 12 books, an author with 3
        // gets the fraction 0.25. This relies on the list starting with the highest count, as a
        // later, larger one would give a fraction above 1. A leader below 1 makes the fractions 0
        // rather than dividing by zero.
        const std::int64_t leader = snapshot_->topAuthors.first().count;
        int rank = 0;
        for (const NamedCount& entry : snapshot_->topAuthors) {
            ++rank;
            // `rank` starts at 1 and the medals array at 0, hence the index `rank - 1`. The test
            // against 3 keeps the index inside the array; from the fourth row on the medal is an
            // empty string.
            rows.append(QVariantMap{
                {"rank", rank},
                {"name", entry.name},
                {"count", countText(entry.count)},
                {"fraction", leader < 1 ? 0.0 : double(entry.count) / double(leader)},
                {"medal", rank <= 3 ? QString::fromLatin1(medals[rank - 1]) : QString()}});
            spoken << LabelText::join(text(LabelText::kKey), entry.name, countText(entry.count));
        }
    }
    return {{"rows", rows},
            {"empty", text("no_author_data")},
            {"a11y", LabelText::join(text(LabelText::kKey), text("stat_a11y_top_authors_chart"),
                                     spoken.join(QStringLiteral(", ")))}};
}

// Finds the highest decade count first, because the grid step depends on it and the heights of the
// dots, the curve and `top` are all divided by that step. With a step of 10, a decade of 35 books
// lies at height 3.5; the tips and the spoken text keep the real count.
QVariantMap StatisticsController::timeline() const
{
    QVariantList points;
    QList<QPointF> dots;
    QStringList labels;
    QStringList spoken;
    std::int64_t most = 0;
    const QString books = text("stat_chart_books_count");
    if (snapshot_)
        for (const DecadeCount& decade : snapshot_->decades)
            most = std::max(most, decade.count);
    // The chart counts in grid steps, so that its grid is always one line per unit: an axis
    // told a new range before its new step would draw a line at every count meanwhile.
    const double step = double(catalogue_figures::gridStep(most, kTimelineGridLines));
    QList<QPointF> curve;
    if (snapshot_) {
        for (const DecadeCount& decade : snapshot_->decades) {
            const QString year = QString::number(decade.decade);
            // The x value is the number of dots placed so far (0, 1, 2 and so on), so it must be
            // read before this dot is appended. Decades next to each other in the list stand one
            // unit apart, whatever years lie between them.
            const QPointF at(double(dots.size()), double(decade.count) / step);
            points.append(QVariantMap{{"x", at.x()},
                                      {"y", at.y()},
                                      {"label", year},
                                      {"tip", year + 's'},
                                      {"tipCount", countText(decade.count) + ' ' + books}});
            dots.append(at);
            labels << year;
            spoken << year + QStringLiteral("s: ") + countText(decade.count);
        }
        // Only the heights of the curve are rescaled; its x values pass through unchanged and so
        // have to count decades from 0 as the dots do.
        curve.reserve(snapshot_->decadeCurve.size());
        for (const QPointF& p : snapshot_->decadeCurve)
            curve.append(QPointF(p.x(), p.y() / step));
    }
    return {{"points", points},
            {"dots", pointList(dots)},
            {"curve", pointList(curve)},
            {"labels", labels},
            // The highest count, in grid steps.
            {"top", double(most) / step},
            {"gridStep", step},
            {"empty", text("no_pub_year_data")},
            {"a11y", LabelText::join(text(LabelText::kKey), text("stat_a11y_publication_timeline"),
                                     spoken.join(QStringLiteral(", ")))}};
}

// Unlike the other charts here, this one gives an empty map, without its keys, until there is a
// snapshot.
QVariantMap StatisticsController::ratingGroups() const
{
    auto rowsOf = [this](QList<RatingGroup> groups) {
        // The groups come in by value because the snapshot is shared and const, and sorting needs
        // a copy. The stable sort leaves groups with equal averages in the snapshot's order.
        std::stable_sort(groups.begin(), groups.end(),
                         [](const RatingGroup& a, const RatingGroup& b) {
                             return a.averageRating > b.averageRating;
                         });
        QVariantList rows;
        for (const RatingGroup& group : groups) {
            // Averages are on a ten-point scale and are halved to five stars: 7.2 becomes 3.6. The
            // clamp keeps an average outside 0 to 10 within the five icons.
            const double stars = std::clamp(group.averageRating / 2.0, 0.0, 5.0);
            // Icon i is full from i stars on and half from i - 0.5 on. For 3.6 that makes three
            // full stars, a half one (3.6 is at least 3.5) and an empty one.
            QStringList icons;
            for (int i = 1; i <= 5; ++i)
                icons << (stars >= i         ? QStringLiteral("star")
                          : stars >= i - 0.5 ? QStringLiteral("star_half")
                                             : QStringLiteral("star_border"));
            // The number is rounded but the icons are not: 3.46 stars reads 3.5 while its fourth
            // icon stays empty.
            const QString number = oneDecimalText(stars);
            const QString rated = text("rating_by_group_rated_books")
                                      .replace(QStringLiteral("%1"), countText(group.ratedCount));
            rows.append(QVariantMap{
                {"name", group.groupName},
                {"stars", icons},
                {"number", number},
                {"rated", rated},
                {"a11y", group.groupName + QStringLiteral(", ") +
                             text("stat_a11y_star_rating").replace(QStringLiteral("%1"), number) +
                             QStringLiteral(", ") + rated}});
        }
        return rows;
    };
    if (!snapshot_)
        return {};
    return {{"shelves", rowsOf(snapshot_->tagRatingGroups)},
            {"collections", rowsOf(snapshot_->collectionRatingGroups)}};
}

QVariantMap StatisticsController::collectionTile(const char* key, std::int64_t value,
                                                 const char* icon, const char* color) const
{
    return {{"label", text(key)},
            {"value", countText(value)},
            {"icon", QString::fromLatin1(icon)},
            {"color", QString::fromLatin1(color)}};
}

// Without a snapshot the tiles are still built, from default figures, so a view finds the same
// keys before and after the first load.
QVariantMap StatisticsController::shelfStats() const
{
    const ShelfFigures figures = snapshot_ ? snapshot_->shelfFigures : ShelfFigures{};
    QVariantList top;
    for (const NamedCount& shelf : figures.top)
        top.append(QVariantMap{{"name", shelf.name}, {"pill", countText(shelf.count)}});
    return {{"tiles",
             QVariantList{collectionTile("total_shelves", figures.shelves, "view_week", "#F59E0B"),
                          collectionTile("books_in_shelves", figures.booksOnShelves, "menu_book",
                                         "#D97706")}},
            {"top", top}};
}

// The two scopes get different maps: the tab has `cards` alone, the page has `tiles` and `top`. A
// view written for one finds none of its keys in the other.
QVariantMap StatisticsController::collectionStats() const
{
    const CollectionFigures figures =
        snapshot_ ? snapshot_->collectionFigures : CollectionFigures{};
    if (tab()) {
        auto card = [this](const char* key, const QString& value, const char* icon) {
            return QVariantMap{{"label", text(key)},
                               {"value", value},
                               {"icon", QString::fromLatin1(icon)},
                               {"color1", QStringLiteral("#6366F1")},
                               {"color2", QStringLiteral("#8B5CF6")}};
        };
        // The completion is rounded to one decimal before it is formatted: 66.67 becomes 667
        // tenths, shown as 66.7.
        return {{"cards",
                 QVariantList{
                     card("stat_total_collections", countText(figures.collections),
                          "collections_bookmark"),
                     card("stat_avg_collection_completion",
                          percentText(std::floor(figures.averageCompletion * 10.0 + 0.5) / 10.0, 1),
                          "pie_chart_outline"),
                     card("stat_completed_collections", countText(figures.completed),
                          "check_circle_outline")}}};
    }
    // A collection without a description gets an empty second line, so the key is there in every
    // row.
    QVariantList top;
    for (const NamedCount& c : figures.largest)
        top.append(QVariantMap{{"name", c.name},
                               {"secondLine", c.description.value_or(QString())},
                               {"pill", countText(c.count)}});
    return {
        {"tiles", QVariantList{collectionTile("total_collections", figures.collections,
                                              "collections_bookmark", "#1E293B"),
                               collectionTile("books_in_collections", figures.booksInCollections,
                                              "menu_book", "#475569")}},
        {"top", top}};
}

} // namespace vellumora
