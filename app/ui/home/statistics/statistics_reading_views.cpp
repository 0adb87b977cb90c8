// What the statistics views show of the reading dates: the insight cards, the personal records,
// the monthly chart and the yearly goal.

#include "ui/home/statistics/statistics_controller.h"

#include "utils/locale/label_text.h"

#include <algorithm>
#include <cmath>

namespace vellumora {

namespace {

// One insight before it becomes a map for the view. insights() fills it by position, so a moved or
// inserted field would shift the values of its cards.
struct InsightCard
{
    const char* icon;
    // Unset means no figure: insights() then sends an empty value, suffix and description. A 0
    // stored here shows as a real 0.
    std::optional<std::int64_t> value;
    const char* labelKey;
    const char* suffixKey;
    const char* accent;
    // Its "%1" is replaced by `descriptionValue`.
    const char* descriptionKey;
    QString descriptionValue;
};

} // namespace

// Builds an entry for each id of the layout, or of the fixed list when there is no layout model.
// cardOf reads both the snapshot and the dated figures, so with either unset the list is empty.
QVariantList StatisticsController::insights() const
{
    QVariantList out;
    if (!snapshot_ || !dated_)
        return out;
    const ReadingFigures& r = snapshot_->reading;
    const DatedReadingFigures& d = *dated_;
    auto cardOf = [&](const QString& id) -> std::optional<InsightCard> {
        // An average of 0 counts as no figure. Others are rounded to whole days, so 12.5 becomes
        // 13.
        if (id == QLatin1String("avg_reading_time"))
            return InsightCard{"timer",
                               r.averageDays > 0
                                   ? std::optional<std::int64_t>(std::llround(r.averageDays))
                                   : std::nullopt,
                               "avg_reading_time",
                               "days_unit",
                               "#0EA5E9",
                               "avg_reading_time_desc",
                               countText(r.timedBooks)};
        if (id == QLatin1String("total_pages"))
            return InsightCard{"menu_book",
                               r.pagesRead >= 1 ? std::optional(r.pagesRead) : std::nullopt,
                               "total_pages_read",
                               "pages_unit",
                               "#8B5CF6",
                               "total_pages_read_desc",
                               {}};
        if (id == QLatin1String("books_finished_year"))
            return InsightCard{"calendar_today",
                               d.finishedThisYear >= 1 ? std::optional(d.finishedThisYear)
                                                       : std::nullopt,
                               "books_finished_year",
                               "books_unit",
                               "#F97316",
                               "books_finished_year_desc",
                               QString::number(d.year)};
        // The optional is passed on as it is, so 0 days stays a figure here, while 0 pages or 0
        // finished books count as no data.
        if (id == QLatin1String("days_since_last"))
            return InsightCard{"schedule",  d.daysSinceLast, "days_since_last",
                               "days_unit", "#14B8A6",       "days_since_last_desc",
                               {}};
        return std::nullopt;
    };
    const QStringList ids = insightLayout_ ? insightLayout_->visibleIds() : insightIds();
    for (const QString& id : ids) {
        const std::optional<InsightCard> card = cardOf(id);
        // An id that cardOf does not know still gets an entry, marked empty, so the list keeps the
        // length and positions of the ids.
        if (!card) {
            out.append(QVariantMap{{"id", id}, {"empty", true}});
            continue;
        }
        QString description;
        if (card->value)
            description =
                text(card->descriptionKey).replace(QStringLiteral("%1"), card->descriptionValue);
        out.append(QVariantMap{
            {"id", id},
            {"empty", false},
            {"icon", QString::fromLatin1(card->icon)},
            {"value", card->value ? countText(*card->value) : QString()},
            {"label", text(card->labelKey)},
            {"suffix", card->value ? countedText(card->suffixKey, *card->value) : QString()},
            {"accent", QString::fromLatin1(card->accent)},
            {"description", description},
            {"noData", text("insight_no_data")}});
    }
    return out;
}

// Hands over two fixed cards and a mention of the fastest read book. The fastest read comes from
// the snapshot and the streak from the dated figures, so both must be set. The cards use the same
// keys as those of insights().
QVariantMap StatisticsController::records() const
{
    if (!snapshot_ || !dated_)
        return {};
    const std::optional<FastestRead>& fastest = snapshot_->reading.fastest;
    const int streak = dated_->streak;
    auto card = [this](const char* id, const char* icon, std::optional<std::int64_t> count,
                       const char* label, const char* suffix, const char* accent,
                       const char* description) {
        const QString value = count ? countText(*count) : QString();
        return QVariantMap{{"id", QString::fromLatin1(id)},
                           {"empty", false},
                           {"icon", QString::fromLatin1(icon)},
                           {"value", value},
                           {"label", text(label)},
                           {"suffix", count ? countedText(suffix, *count) : QString()},
                           {"accent", QString::fromLatin1(accent)},
                           {"description", value.isEmpty() ? QString() : text(description)},
                           {"noData", text("insight_no_data")}};
    };
    // Stays an empty map without a fastest read. A missing book id is sent as -1 with `linked`
    // false; a present one goes as a double, exact for whole numbers up to 2^53.
    QVariantMap mention;
    if (fastest)
        mention = {
            {"title", fastest->title},
            {"bookId", fastest->bookId ? double(*fastest->bookId) : -1.0},
            {"linked", fastest->bookId.has_value()},
            {"label", LabelText::join(text(LabelText::kKey), text("fastest_book"), QString())},
            {"a11y", text("stat_a11y_view_book").replace(QStringLiteral("%1"), fastest->title)}};
    return {{"cards",
             QVariantList{card("fastest_read", "speed",
                               fastest ? std::optional<std::int64_t>(fastest->days) : std::nullopt,
                               "fastest_read", "days_unit", "#10B981", "fastest_read_desc"),
                          card("reading_streak", "local_fire_department",
                               streak > 0 ? std::optional<std::int64_t>(streak) : std::nullopt,
                               "reading_streak", "days_unit", "#EF4444", "reading_streak_desc")}},
            {"mention", mention}};
}

// Splits the months into two series of equal length, so the last month can be drawn apart from the
// earlier ones. A month has its count in one series and 0 in the other: counts 3, 0, 5 give
// earlier 3, 0, 0 and current 0, 0, 5.
QVariantMap StatisticsController::monthly() const
{
    if (!dated_)
        return {};
    QVariantList earlier;
    QVariantList current;
    QStringList labels;
    QStringList tips;
    QStringList spoken;
    std::int64_t most = 0;
    const qsizetype last = dated_->months.size() - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        const MonthCount& month = dated_->months[i];
        earlier.append(i == last ? 0.0 : double(month.count));
        current.append(i == last ? double(month.count) : 0.0);
        labels << month.name;
        tips << LabelText::join(text(LabelText::kKey), month.name,
                                countedText("books_count", month.count));
        // Months with a count of 0 are left out of the spoken text, though they keep their label
        // and tip.
        if (month.count > 0)
            spoken << LabelText::join(text(LabelText::kKey), month.name, countText(month.count));
        // The `max` sent below is one more than this: 6 for a highest count of 5, and 1 when there
        // are no books, so the range is not zero.
        most = std::max(most, month.count);
    }
    return {
        {"earlier", earlier},
        {"current", current},
        {"labels", labels},
        {"tips", tips},
        {"max", double(most + 1)},
        {"a11y", LabelText::join(text(LabelText::kKey), text("stat_a11y_monthly_progress_chart"),
                                 spoken.join(QStringLiteral(", ")))}};
}

// Works without a snapshot too, then with a goal of 12 and no progress.
QVariantMap StatisticsController::yearlyGoal() const
{
    const std::int64_t goal = snapshot_ ? snapshot_->goalYearly : 12;
    const std::int64_t progress = snapshot_ ? snapshot_->goalProgress : 0;
    // Held within 0 to 1, so 15 books of 12 stay at 1.0. The goal is tested first because dividing
    // by 0 would give infinity or NaN.
    const double fraction = goal >= 1 ? std::clamp(double(progress) / double(goal), 0.0, 1.0) : 0.0;
    // Cut down, not rounded: 11 of 12 is 91.67 and shows as 91.
    const std::int64_t percent = std::int64_t(fraction * 100.0);
    const bool completed = goal > 0 && progress >= goal;
    // The progress is not capped here, so 15 of 12 is written out beside 100 percent. The same
    // text serves the visible line and the spoken one.
    const QString counts =
        countedText("goal_books_of", goal, {{QStringLiteral("done"), countText(progress)}});
    const std::int64_t remaining = goal - progress;
    // Filled for an open goal only: 5 of 12 leaves 7. Once the goal is reached the difference is 0
    // or negative and the text stays empty.
    QString remainingText;
    if (!completed && goal > 0 && remaining >= 1)
        remainingText = countedText("goal_books_remaining", remaining);
    const QString percentShown = percentText(double(percent));
    return {{"year", dated_ ? dated_->year : now().date().year()},
            {"fraction", fraction},
            {"percent", percentShown},
            {"completed", completed},
            {"countLine", counts},
            {"remaining", remainingText},
            {"a11y", LabelText::join(text(LabelText::kKey), text("stat_a11y_yearly_goal_progress"),
                                     counts + QStringLiteral(", ") + percentShown)}};
}

} // namespace vellumora
