/*
 * Turns the ranked rows the host hands over into what a leaderboard card draws: tabs, level chips,
 * a page of rows per domain, a height and an age line. The setters store state and emit changed;
 * the getters then rebuild their lists from board_ and selectedLevel_, so nothing derived is
 * cached or can go stale. refresh() runs the host's action and keeps refreshing_ up until a timer
 * lowers it, while new rows arrive separately through setBoard.
 */
#include "ui/network/leaderboard/leaderboard_card_model.h"

#include "utils/locale/number_format.h"

#include <QColor>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace vellumora {

namespace {

// key must equal the key the host files the rows under in the board; titleKey and descriptionKey
// go through translate.
struct LeaderboardDomain
{
    const char* key;
    const char* icon;
    const char* titleKey;
    const char* descriptionKey;
};

// The order is the tab order and the page order. The tab range, the chips and the height all loop
// over or measure this array, so a domain added here reaches them too.
constexpr LeaderboardDomain kLeaderboardDomains[] = {
    {"collector", "book", "leaderboard_collector", "leaderboard_collector_desc"},
    {"reader", "auto_stories", "leaderboard_reader", "leaderboard_reader_desc"},
    {"lender", "handshake", "leaderboard_lender", "leaderboard_lender_desc"},
    {"cataloguer", "list_alt", "leaderboard_cataloguer", "leaderboard_cataloguer_desc"},
};

// Indexed by level, 0 to 5. levelName handles 6 and above before indexing, so its bound has to
// move with the size of this array.
constexpr const char* kLeaderboardLevelKeys[] = {"level_curieux", "level_novice", "level_apprenti",
                                                 "level_bronze",  "level_silver", "level_gold"};

// Indexed by rank - 1, for ranks 1 to 3.
constexpr QRgb kTrophyColors[] = {0xFFFFD700, 0xFFC0C0C0, 0xFFCD7F32};

// Gives the view a "#aarrggbb" string, so 0xFFFFD700 becomes "#ffffd700"; a bare QRgb would reach
// it as a plain number.
QString leaderboardColorName(QRgb rgb)
{
    return QColor::fromRgba(rgb).name(QColor::HexArgb);
}

} // namespace

LeaderboardCardModel::LeaderboardCardModel(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services)), hold_(new QTimer(this))
{
    // refresh, log and locale may also be left empty, as they are checked where they are used;
    // translate is called unchecked and has to be set.
    if (!s_.now)
        s_.now = [] { return QDateTime::currentDateTimeUtc(); };
    // Parented to the card's model: a card that is gone clears nothing.
    hold_->setSingleShot(true);
    hold_->setInterval(kRefreshHoldMs);
    connect(hold_, &QTimer::timeout, this, [this] {
        refreshing_ = false;
        emit changed();
    });
}

void LeaderboardCardModel::setBoard(Board board, std::optional<QString> lastRefreshed)
{
    // The chosen tab and level stay: the level is not checked against the new rows.
    board_ = std::move(board);
    lastRefreshed_ = std::move(lastRefreshed);
    emit changed();
}

QVariantList LeaderboardCardModel::tabs() const
{
    QVariantList out;
    for (const LeaderboardDomain& d : kLeaderboardDomains)
        out << QVariantMap{
            {QStringLiteral("key"), QString::fromLatin1(d.key)},
            {QStringLiteral("icon"), QString::fromLatin1(d.icon)},
            {QStringLiteral("title"), s_.translate(QString::fromLatin1(d.titleKey))},
            {QStringLiteral("description"), s_.translate(QString::fromLatin1(d.descriptionKey))}};
    return out;
}

void LeaderboardCardModel::setCurrentTab(int tab)
{
    // With four domains the range is 0 to 3, so 9 selects tab 3; if that is already the current
    // tab, nothing is emitted.
    tab = std::clamp(tab, 0, int(std::size(kLeaderboardDomains)) - 1);
    if (tab == currentTab_)
        return;
    currentTab_ = tab;
    emit changed();
}

// Reads the unfiltered rows of all domains, so choosing a level never makes the other chips
// disappear. A domain missing from the board counts as an empty list.
QList<std::int64_t> LeaderboardCardModel::distinctLevels() const
{
    QList<std::int64_t> levels;
    for (const LeaderboardDomain& d : kLeaderboardDomains)
        for (const LeaderboardEntry& e : board_.value(QString::fromLatin1(d.key)))
            if (!levels.contains(e.level()))
                levels << e.level();
    std::sort(levels.begin(), levels.end());
    return levels;
}

QVariantList LeaderboardCardModel::chips() const
{
    const QList<std::int64_t> levels = distinctLevels();
    if (levels.size() < 2)
        return {};
    QVariantList out{
        QVariantMap{{QStringLiteral("level"), 0},
                    {QStringLiteral("label"), s_.translate(QStringLiteral("filter_all"))},
                    {QStringLiteral("color"), QString()},
                    {QStringLiteral("selected"), selectedLevel_ == 0}}};
    for (std::int64_t level : levels) {
        // Level 0 already stands for "filter_all", so rows at 0 or below get no chip of their own.
        // Levels 0 and 3 still count as two distinct levels and give two chips: all, and 3 and up.
        if (level <= 0)
            continue;
        out << QVariantMap{{QStringLiteral("level"), qint64(level)},
                           {QStringLiteral("label"), levelName(level) + QLatin1Char('+')},
                           {QStringLiteral("color"), leaderboardColorName(levelColor(level))},
                           {QStringLiteral("selected"), selectedLevel_ == level}};
    }
    return out;
}

void LeaderboardCardModel::chooseLevel(int level)
{
    // Choosing 3 while 3 is selected gives 0, which is no filter; choosing 4 instead replaces 3.
    selectedLevel_ = (level <= 0 || level == selectedLevel_) ? 0 : level;
    emit changed();
}

QList<LeaderboardEntry> LeaderboardCardModel::filtered(const QString& domain) const
{
    const QList<LeaderboardEntry> rows = board_.value(domain);
    if (selectedLevel_ == 0)
        return rows;
    QList<LeaderboardEntry> kept;
    // The level is a minimum, not a match: with 3 selected, rows of levels 5, 2 and 3 leave 5 and
    // 3, in that order.
    for (const LeaderboardEntry& e : rows)
        if (e.level() >= selectedLevel_)
            kept << e;
    return kept;
}

QVariantList LeaderboardCardModel::pages() const
{
    const QString you = s_.translate(QStringLiteral("leaderboard_you"));
    const AppLocale numbers = locale();
    QVariantList out;
    for (const LeaderboardDomain& d : kLeaderboardDomains) {
        const QList<LeaderboardEntry> rows = filtered(QString::fromLatin1(d.key));
        QVariantList shown;
        // The cut to kRowsShown comes after the filter, so rows further down the full list move up
        // into view when those above are filtered out.
        for (int i = 0; i < std::min<int>(rows.size(), kRowsShown); ++i) {
            const LeaderboardEntry& e = rows.at(i);
            // The rank is the place in the filtered list: a filter renumbers the rows.
            const int rank = i + 1;
            shown << QVariantMap{
                {QStringLiteral("rank"), rank},
                {QStringLiteral("rankText"), QLatin1Char('#') + NumberFormat::count(rank, numbers)},
                {QStringLiteral("trophy"),
                 rank <= 3 ? leaderboardColorName(kTrophyColors[rank - 1]) : QString()},
                {QStringLiteral("name"),
                 e.isSelf() ? e.libraryName() + QStringLiteral(" (") + you + QLatin1Char(')')
                            : e.libraryName()},
                {QStringLiteral("self"), e.isSelf()},
                {QStringLiteral("levelName"), levelName(e.level())},
                {QStringLiteral("levelColor"), leaderboardColorName(levelColor(e.level()))},
                {QStringLiteral("score"), NumberFormat::count(e.current(), numbers)}};
        }
        QString empty;
        // The text tells a domain without any rows from one whose rows the filter all removed.
        if (rows.isEmpty())
            empty = s_.translate(selectedLevel_ == 0 ? QStringLiteral("leaderboard_empty")
                                                     : QStringLiteral("leaderboard_empty_filter"));
        out << QVariantMap{{QStringLiteral("rows"), shown}, {QStringLiteral("emptyText"), empty}};
    }
    return out;
}

int LeaderboardCardModel::tabHeight() const
{
    qsizetype longest = 0;
    for (const LeaderboardDomain& d : kLeaderboardDomains)
        longest = std::max(longest, board_.value(QString::fromLatin1(d.key)).size());
    const int rows = int(std::min<qsizetype>(longest, kRowsShown));
    // 56 per row plus 56 fixed: one row gives 112 and six give 392, while no rows give 56, raised
    // to 100. Because the longest unfiltered list counts, the card keeps its height when the tab
    // or level changes.
    return std::clamp(rows * 56 + 48 + 8, 100, 396);
}

QString LeaderboardCardModel::staleness() const
{
    if (!lastRefreshed_)
        return {};
    const QDateTime then = QDateTime::fromString(*lastRefreshed_, Qt::ISODateWithMs);
    // A time that cannot be parsed is shown as it came rather than hidden.
    if (!then.isValid())
        return *lastRefreshed_;
    // Whole minutes, rounded toward zero. A time ahead of the clock gives zero or less and so
    // reads as just now.
    const qint64 minutes = then.secsTo(s_.now()) / 60;
    const auto with = [this](const char* key, qint64 n) {
        return NumberFormat::withCount(s_.translate(QString::fromLatin1(key)), n, locale());
    };
    if (minutes < 1)
        return s_.translate(QStringLiteral("synced_just_now"));
    if (minutes < 60)
        return with("synced_minutes_ago", minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return with("synced_hours_ago", hours);
    // Each unit is cut, not rounded: 200 minutes read as 3 hours, and 47 hours as 1 day.
    return with("synced_days_ago", hours / 24);
}

void LeaderboardCardModel::refresh()
{
    if (refreshing_)
        return;
    refreshing_ = true;
    emit changed();
    // Started before the action, so refreshing_ is lowered again even when the action throws.
    hold_->start();
    // An exception through a view's handler would end the program: it is logged instead.
    try {
        if (s_.refresh)
            s_.refresh();
    } catch (const std::exception& e) {
        if (s_.log)
            s_.log(QStringLiteral("Leaderboard refresh failed: ") + QString::fromUtf8(e.what()));
    }
}

QString LeaderboardCardModel::levelName(std::int64_t level) const
{
    if (level >= 6)
        return s_.translate(QStringLiteral("level_platine")) + QLatin1Char('+');
    // A negative level takes the name of level 0, which keeps the index inside the array.
    return s_.translate(
        QString::fromLatin1(kLeaderboardLevelKeys[std::max<std::int64_t>(level, 0)]));
}

AppLocale LeaderboardCardModel::locale() const
{
    return s_.locale ? s_.locale() : AppLocale{QStringLiteral("en"), {}};
}

// Clamps at both ends, so levels above 6 share the last colour just as they share one name in
// levelName.
QRgb LeaderboardCardModel::levelColor(std::int64_t level)
{
    static constexpr QRgb colors[] = {0xFF9E9E9E, 0xFF764BA2, 0xFF667EEA, 0xFFCD7F32,
                                      0xFFC0C0C0, 0xFFFFD700, 0xFFE5E4E2};
    return colors[std::clamp<std::int64_t>(level, 0, 6)];
}

} // namespace vellumora
