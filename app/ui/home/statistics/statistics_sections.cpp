// What the statistics views show of the applied figures: the summary cards, the sections'
// descriptors and the contents of the lending, sales and operation-log sections.

#include "providers/theme_provider.h"
#include "ui/home/dashboard/section_layout_model.h"
#include "ui/home/statistics/statistics_controller.h"
#include "utils/locale/number_format.h"

namespace vellumora {

namespace {

// Material palette tones the sections use by name.
constexpr const char* kCardOrange = "#FF9800";
constexpr const char* kCardRed = "#F44336";
constexpr const char* kCardGreen = "#4CAF50";
constexpr const char* kCardTeal = "#009688";

// Builds the figure tile shared by the operation-log, lending and borrowing contents. Label and
// value come in ready to show; icon and colour are plain Latin-1 names.
QVariantMap tile(const QString& label, const QString& value, const char* icon, const char* color)
{
    return {{"label", label},
            {"value", value},
            {"icon", QString::fromLatin1(icon)},
            {"color", QString::fromLatin1(color)}};
}

// The fixed part of a summary card. The ids in the table have to match summaryIds(), and
// summaryCard() adds the figure that belongs to each.
struct CardInfo
{
    const char* id;
    const char* labelKey;
    const char* icon;
    const char* color1;
    const char* color2;
};

// clang-format off
constexpr CardInfo kCards[] = {
    {"total_books",    "stat_total_books",    "library_books",  "#0EA5E9", "#0284C7"},
    {"read_books",     "stat_read",           "check_circle",   "#10B981", "#059669"},
    {"borrowed_books", "stat_borrowed",       "people",         "#EF4444", "#DC2626"},
    {"unique_authors", "stat_unique_authors", "person_outline", "#F97316", "#EA580C"},
    {"completion",     "stat_completion",     "trending_up",    "#6366F1", "#8B5CF6"},
    {"oldest_book",    "stat_oldest_book",    "history",        "#57534E", "#78716C"},
};
// clang-format on

} // namespace

// What a section shows in its header. offeredSections() fills it by position, so a new field
// belongs at the end with a default, as `level` has; further up it would shift the keys and
// colours of the rows.
struct StatisticsController::SectionInfo
{
    const char* id;
    const char* titleKey;
    const char* icon;
    const char* color1;
    const char* color2;
    const char* helpKey;     // "" for none
    const char* subtitleKey; // "" for none (the page has no subtitles)
    // Running from the top-left to the centre of the right edge instead of the bottom-right.
    bool level = false;
};

// Decides which sections can be shown, from the settings and the current snapshot. The tab has its
// own list, with subtitles and some extra conditions. The order of the appends is the order on
// screen outside the tab; inside it, the layout model sets the order.
QList<StatisticsController::SectionInfo> StatisticsController::offeredSections() const
{
    // Null before the first load. The conditions below then hold back the sections that need
    // figures, while the unconditional ones are offered at once.
    const StatisticsSnapshot* s = snapshot_.get();
    const bool sales = s && s->sales;
    // Needs the statistics as well as the setting, since opLog() returns nothing without them.
    const bool opLog = settings_.operationLogViewerEnabled() && s && s->opLogStats;
    const bool tags = s && !s->tags.isEmpty();
    QList<SectionInfo> out;
    if (tab()) {
        const bool history = s && s->hasReadingHistory;
        // Tags and collections count together, and it takes two groups to have a comparison: one
        // rated tag and one rated collection are enough.
        const bool groups = s && s->tagRatingGroups.size() + s->collectionRatingGroups.size() >= 2;
        const bool collections = s && !s->collections.isEmpty();
        // clang-format off
        if (sales)
            out.append({"sales_statistics", "sales_statistics", "monetization_on", "#10B981", "#059669", "help_ctx_stats_sales", "stat_subtitle_sales"});
        if (history)
            out.append({"monthly_progress", "monthly_progress", "show_chart", "#0EA5E9", "#0284C7", "help_ctx_stats_monthly_progress", "stat_subtitle_monthly_progress"});
        out.append({"reading_insights", "reading_insights", "insights", "#6366F1", "#8B5CF6", "help_ctx_stats_unique_stats", "stat_subtitle_reading_insights"});
        out.append({"personal_records", "personal_records", "emoji_events", "#EF4444", "#DC2626", "", "stat_subtitle_personal_records"});
        if (groups)
            out.append({"rating_by_group", "rating_by_group", "star", "#F59E0B", "#D97706", "help_ctx_stats_rating_by_group", "stat_subtitle_rating_by_group"});
        out.append({"reading_habits", "reading_habits", "pie_chart", "#EC4899", "#DB2777", "help_ctx_stats_reading_habits", "stat_subtitle_reading_habits"});
        out.append({"top_authors", "top_authors", "person", "#06B6D4", "#0891B2", "help_ctx_stats_top_authors", "stat_subtitle_top_authors"});
        out.append({"publication_timeline", "publication_timeline", "timeline", "#F97316", "#EA580C", "help_ctx_stats_publication_year", "stat_subtitle_publication_timeline"});
        out.append({"loan_statistics", "loan_statistics", "swap_horiz", "#38BDF8", "#0EA5E9", "help_ctx_stats_loan_stats", "stat_subtitle_loan_statistics", true});
        if (settings_.canBorrowBooks())
            out.append({"borrowed_statistics", "borrowed_statistics", "arrow_downward", "#818CF8", "#A78BFA", "", "stat_subtitle_borrowed_statistics"});
        if (tags)
            out.append({"shelf_statistics", "shelf_statistics", "view_week", "#57534E", "#78716C", "", "stat_subtitle_shelf_statistics"});
        if (collections)
            out.append({"collection_statistics", "collection_statistics", "collections_bookmark", "#6366F1", "#8B5CF6", "", "stat_subtitle_collections_detail"});
        if (opLog)
            out.append({"operation_log", "stat_operation_log_title", "sync", "#06B6D4", "#0891B2", "", "stat_subtitle_operation_log"});
        // clang-format on
        return out;
    }
    // clang-format off
    out.append({"yearly_goal", "yearly_goal", "emoji_events", "#F59E0B", "#D97706", "", ""});
    if (sales)
        out.append({"sales_statistics", "sales_statistics", "monetization_on", "#10B981", "#059669", "", ""});
    out.append({"reading_habits", "reading_habits", "pie_chart", "#6366F1", "#8B5CF6", "", ""});
    out.append({"top_authors", "top_authors", "person", "#10B981", "#059669", "", ""});
    out.append({"publication_timeline", "publication_timeline", "timeline", "#0EA5E9", "#0284C7", "", ""});
    out.append({"loan_statistics", "loan_statistics", "swap_horiz", "#EC4899", "#DB2777", "", ""});
    if (settings_.canBorrowBooks())
        out.append({"borrowed_statistics", "borrowed_statistics", "arrow_downward", "#0EA5E9", "#0284C7", "", ""});
    if (tags)
        out.append({"shelf_statistics", "shelf_statistics", "view_week", "#F59E0B", "#D97706", "", ""});
    // Here the module switch decides, so the section is offered even with no collections; the tab
    // goes by the list itself.
    if (settings_.collectionsEnabled())
        out.append({"collection_statistics", "collection_statistics", "collections_bookmark", "#6366F1", "#8B5CF6", "", ""});
    if (opLog)
        out.append({"operation_log", "stat_operation_log_title", "sync", "#06B6D4", "#0891B2", "", ""});
    // clang-format on
    return out;
}

// Passes the offered ids to the layout model, which exists in tab scope only. It must run again
// when figures or settings change, because both feed offeredSections(): the constructor, the
// settings signal and apply() call it. apply() blocks the model's signals meanwhile and then emits
// its own.
void StatisticsController::offerSections()
{
    if (!sectionLayout_)
        return;
    QStringList ids;
    for (const SectionInfo& info : offeredSections())
        ids.append(QString::fromLatin1(info.id));
    sectionLayout_->setOffered(ids);
}

// Turns a row into the map the view reads. The keys are translated on each call, so the texts
// follow a change of language.
QVariantMap StatisticsController::sectionItem(const SectionInfo& info) const
{
    const QString id = QString::fromLatin1(info.id);
    QString subtitle;
    if (*info.subtitleKey)
        subtitle = translate_(QString::fromLatin1(info.subtitleKey));
    // Puts the completion in place of %1 and the share read in place of %2. In the tab this
    // section is offered only when the snapshot has collections, so the figures are there whenever
    // its subtitle is shown.
    if (id == QStringLiteral("collection_statistics") && snapshot_)
        subtitle = subtitle
                       .replace(QStringLiteral("%1"),
                                percentText(snapshot_->collectionCompletion.toDouble()))
                       .replace(QStringLiteral("%2"),
                                percentText(snapshot_->collectionReadShare.toDouble()));
    return {{"id", id},
            {"title", translate_(QString::fromLatin1(info.titleKey))},
            {"icon", QString::fromLatin1(info.icon)},
            {"color1", QString::fromLatin1(info.color1)},
            {"color2", QString::fromLatin1(info.color2)},
            {"level", info.level},
            {"help", *info.helpKey ? translate_(QString::fromLatin1(info.helpKey)) : QString()},
            {"subtitle", subtitle}};
}

// Outside the tab the offered order stands. In the tab the layout model, which the constructor
// creates for that scope, gives the order and leaves out hidden sections.
QVariantList StatisticsController::sections() const
{
    const QList<SectionInfo> offered = offeredSections();
    QVariantList out;
    if (!tab()) {
        for (const SectionInfo& info : offered)
            out.append(sectionItem(info));
        return out;
    }
    // The layout is the outer loop because the output must follow its order, not that of
    // offeredSections(). An id without an offered match adds nothing.
    for (const QString& id : sectionLayout_->visibleIds())
        for (const SectionInfo& info : offered)
            if (id == QLatin1String(info.id))
                out.append(sectionItem(info));
    return out;
}

// Lists the sections for editing in layout order, with a flag for the hidden ones. Outside the tab
// there is no layout model and the list is empty.
QVariantList StatisticsController::sectionEditRows() const
{
    QVariantList out;
    if (!sectionLayout_)
        return out;
    const QList<SectionInfo> offered = offeredSections();
    for (const QString& id : sectionLayout_->order()) {
        // The row starts as not offered and keeps this short form if nothing matches, so a section
        // without data still holds its place in the order.
        QVariantMap row{{"id", id}, {"offered", false}, {"hidden", sectionLayout_->isHidden(id)}};
        for (const SectionInfo& info : offered) {
            if (id == QLatin1String(info.id)) {
                // Merges the section's map into the row. That map has no `hidden` or `offered`
                // key, so the hidden flag survives the merge.
                row.insert(sectionItem(info));
                row.insert("offered", true);
            }
        }
        out.append(row);
    }
    return out;
}

// Looks the id up in kCards and adds its figure. Without a snapshot the counts and the percentage
// are 0 and the oldest year is N/A. An unknown id gives an empty map, which summaryEditRows()
// checks for.
QVariantMap StatisticsController::summaryCard(const QString& id) const
{
    for (const CardInfo& card : kCards) {
        if (id != QLatin1String(card.id))
            continue;
        QString label = translate_(QString::fromLatin1(card.labelKey));
        QString icon = QString::fromLatin1(card.icon);
        QString value;
        const StatisticsSnapshot* s = snapshot_.get();
        // The last branch takes oldest_book without naming it, so a new table row needs a branch
        // of its own or it would show the oldest year.
        if (id == QLatin1String("total_books"))
            value = countText(s ? s->totalBooks : 0);
        else if (id == QLatin1String("read_books"))
            value = countText(s ? s->readBooks : 0);
        else if (id == QLatin1String("borrowed_books")) {
            // With borrowing switched off, the tab uses this place for the open loans. The id and
            // colours stay, so the order and hidden state stored under that id still apply.
            if (tab() && !settings_.canBorrowBooks()) {
                label = translate_(QStringLiteral("stat_loans"));
                icon = QStringLiteral("swap_horiz");
                value = countText(s ? s->openLoans : 0);
            } else {
                value = countText(s ? s->notOwnedBooks : 0);
            }
        } else if (id == QLatin1String("unique_authors"))
            value = countText(s ? s->uniqueAuthors : 0);
        else if (id == QLatin1String("completion"))
            value = percentText(s ? s->completion.toDouble() : 0.0);
        else
            value = s ? s->oldestYear : QStringLiteral("N/A");
        return {{"id", id},
                {"label", label},
                {"value", value},
                {"icon", icon},
                {"color1", QString::fromLatin1(card.color1)},
                {"color2", QString::fromLatin1(card.color2)}};
    }
    return {};
}

// The tab shows the cards its layout leaves visible; the other scope shows the full set in its
// fixed order.
QVariantList StatisticsController::summaryCards() const
{
    QVariantList out;
    for (const QString& id : tab() ? summaryLayout_->visibleIds() : summaryIds())
        out.append(summaryCard(id));
    return out;
}

// Works on the whole order, hidden cards included. An id that summaryCard() does not know appears
// under its raw id, with a help icon and a grey colour, instead of as a blank row.
QVariantList StatisticsController::summaryEditRows() const
{
    QVariantList out;
    if (!summaryLayout_)
        return out;
    for (const QString& id : summaryLayout_->order()) {
        QVariantMap card = summaryCard(id);
        QVariantMap row{{"id", id},
                        {"title", card.isEmpty() ? id : card.value("label")},
                        {"icon", card.isEmpty() ? QStringLiteral("help") : card.value("icon")},
                        {"color1", card.value("color1", QStringLiteral("#9E9E9E"))},
                        {"hidden", summaryLayout_->isHidden(id)},
                        {"offered", true}};
        out.append(row);
    }
    return out;
}

QVariantMap StatisticsController::opLog() const
{
    if (!snapshot_ || !snapshot_->opLogStats)
        return {};
    const protocol::CoreOperationLogStats& c = *snapshot_->opLogStats;
    QString color;
    // This local hides the function text() here, so the lines below call translate_ directly.
    QString text;
    // The worst state wins: with 2 failed and 5 pending operations the line is red and names the
    // 2, while the tiles still show both counts.
    if (c.failed > 0) {
        color = QString::fromLatin1(kCardRed);
        text = translate_(QStringLiteral("stat_oplog_health_error"))
                   .replace(QStringLiteral("%1"), countText(c.failed));
    } else if (c.pending > 0) {
        color = QString::fromLatin1(kCardOrange);
        text = translate_(QStringLiteral("stat_oplog_health_warning"))
                   .replace(QStringLiteral("%1"), countText(c.pending));
    } else {
        color = QString::fromLatin1(kCardGreen);
        text = translate_(QStringLiteral("stat_oplog_health_ok"));
    }
    const QVariantList tiles{
        tile(QStringLiteral("Total"), countText(c.total), "sync", "#6366F1"),
        tile(translate_(QStringLiteral("today")), countText(c.today), "today", "#0EA5E9"),
        tile(translate_(QStringLiteral("stat_oplog_pending")), countText(c.pending),
             "pending_actions", kCardOrange),
        tile(translate_(QStringLiteral("errors")), countText(c.failed), "error_outline", kCardRed)};
    const qsizetype types = snapshot_->opLogEntityTypeCount;
    return {{"color", color},
            {"text", text},
            {"tiles", tiles},
            {"typesLine", types > 0 ? countText(types) + QLatin1Char(' ') +
                                          translate_(QStringLiteral("stat_oplog_entity_types"))
                                    : QString()}};
}

// Default figures stand in until a snapshot is there, so the four tiles keep their places. Rate
// and duration are optional and go through the two helpers below, which write a missing value as a
// dash.
QVariantList StatisticsController::loanTiles() const
{
    const LoanStatistics figures = snapshot_ ? snapshot_->loanFigures : LoanStatistics{};
    return {tile(translate_(QStringLiteral("total_loans")), countText(figures.total), "swap_horiz",
                 "#8B4513"),
            tile(translate_(QStringLiteral("active_loans")), countText(figures.active),
                 "arrow_upward", kCardOrange),
            tile(translate_(QStringLiteral("return_rate")), returnRateText(figures.returnRate),
                 "check_circle", kCardGreen),
            tile(translate_(QStringLiteral("avg_duration")),
                 averageDurationText(figures.averageDurationDays), "timer", "#A16207")};
}

// Rounded to a whole percent first, halves away from zero: 82.5 becomes 83. The dash keeps a
// missing rate apart from a real 0 percent.
QString StatisticsController::returnRateText(std::optional<double> rate) const
{
    return rate ? percentText(std::round(*rate)) : QStringLiteral("-");
}

QString StatisticsController::averageDurationText(std::optional<double> days) const
{
    if (!days)
        return QStringLiteral("-");
    // Has to come before the rounding, which would turn 0.4 days into 0 and 0.6 into 1. From one
    // day on, 2.5 becomes 3.
    if (*days < 1.0)
        return translate_(QStringLiteral("avg_duration_under_one_day"));
    return countedText("days_count", std::int64_t(std::round(*days)));
}

QVariantList StatisticsController::topBorrowers() const
{
    QVariantList out;
    if (!snapshot_)
        return out;
    // Rows keep the order of the snapshot's list; nothing is sorted here.
    for (const RankEntry& entry : snapshot_->topBorrowers)
        out.append(
            QVariantMap{{"name", entry.name}, {"pill", countedText("loans_count", entry.count)}});
    return out;
}

QVariantList StatisticsController::mostLent() const
{
    QVariantList out;
    if (!snapshot_)
        return out;
    // The pill is a bare factor, so 7 loans read as "7x".
    for (const RankEntry& entry : snapshot_->mostLentTitles)
        out.append(QVariantMap{{"name", entry.name}, {"pill", countText(entry.count) + 'x'}});
    return out;
}

// Uses the count that the borrowed_books summary card shows when it counts books, so the two
// agree.
QVariantMap StatisticsController::borrowedTile() const
{
    return tile(translate_(QStringLiteral("books_borrowed")),
                countText(snapshot_ ? snapshot_->notOwnedBooks : 0), "arrow_downward", kCardTeal);
}

QVariantList StatisticsController::borrowedRows() const
{
    QVariantList out;
    if (!snapshot_)
        return out;
    // A missing author becomes an empty string, so the key is present in each row.
    for (const BorrowedBookRow& row : snapshot_->firstBorrowed)
        out.append(QVariantMap{{"title", row.title}, {"author", row.author.value_or(QString())}});
    return out;
}

// Empty without sales figures, the same condition under which offeredSections() leaves the section
// out.
QVariantList StatisticsController::salesCards() const
{
    if (!snapshot_ || !snapshot_->sales)
        return {};
    const SalesFigures& f = *snapshot_->sales;
    // The key serves as the card's id and as its translation key, so renaming it changes both.
    auto card = [this](const char* key, const QString& value, const QString& icon, const char* c1,
                       const char* c2) {
        return QVariantMap{{"id", QString::fromLatin1(key)},
                           {"label", translate_(QString::fromLatin1(key))},
                           {"value", value},
                           {"icon", icon},
                           {"color1", QString::fromLatin1(c1)},
                           {"color2", QString::fromLatin1(c2)}};
    };
    return {// The sign beside the amount is the one of the currency the amount is written in.
            card("total_revenue", formatCurrency(f.totalRevenue),
                 NumberFormat::moneyIcon(settings_.currency()), "#10B981", "#059669"),
            card("sales_count", countText(f.salesCount), QStringLiteral("shopping_cart"), "#0EA5E9",
                 "#0284C7"),
            card("average_price", formatCurrency(f.averagePrice), QStringLiteral("price_check"),
                 "#6366F1", "#8B5CF6")};
}

} // namespace vellumora
