/*
 * Turns the levels, counts and ids of a status into labels, colours and icons, using fixed tables
 * and functions that keep no state. Texts pass through here as translation keys, and the caller
 * supplies the function that resolves them. A track is found by its key or by walking the table,
 * and its enum value then selects the matching progress in the status. Out-of-range levels and
 * indexes are mapped to an existing entry, so callers need no checks of their own.
 */
#include "ui/gamification/progress/gamification_tables.h"

#include "models/gamification/gamification_status.h"
#include "utils/locale/number_format.h"

#include <algorithm>

namespace vellumora::gamification {

namespace {

constexpr QChar kCheck(0x2713);

} // namespace

// The table is built on the first call and lives until the program ends, so the pointers
// trackByKey returns and the references held by callers stay valid. The progress card lists its
// tracks in this order.
const std::array<TrackInfo, 4>& tracks()
{
    // clang-format off
    static const std::array<TrackInfo, 4> table = {{
        {GamificationTrack::Collector, "collector", "track_collector",
         "gamification_collector_desc", 0xFF2196F3, "collections_bookmark", "library_books"},
        {GamificationTrack::Reader, "reader", "track_reader",
         "gamification_reader_desc", 0xFF4CAF50, "menu_book", "menu_book"},
        {GamificationTrack::Lender, "lender", "track_lender",
         "gamification_lender_desc", 0xFFFF9800, "volunteer_activism", "handshake"},
        {GamificationTrack::Cataloguer, "cataloguer", "track_cataloguer",
         "gamification_cataloguer_desc", 0xFF9C27B0, "list_alt", "sort"},
    }};
    // clang-format on
    return table;
}

const TrackInfo* trackByKey(const QString& key)
{
    for (const TrackInfo& info : tracks()) {
        if (key == QLatin1String(info.key))
            return &info;
    }
    return nullptr;
}

// Cataloguer leaves the switch and shares the final return, which gives the function a result on
// every path.
const TrackProgress& progressOf(const GamificationStatus& status, GamificationTrack track)
{
    switch (track) {
    case GamificationTrack::Collector:
        return status.collector();
    case GamificationTrack::Reader:
        return status.reader();
    case GamificationTrack::Lender:
        return status.lender();
    case GamificationTrack::Cataloguer:
        break;
    }
    return status.cataloguer();
}

QStringList trackTierNames(const Translate& translate)
{
    QStringList names;
    for (const char* key : {"level_novice", "level_apprenti", "level_bronze", "level_silver",
                            "level_gold", "level_platine"})
        names << translate(QString::fromLatin1(key));
    return names;
}

QString trackLevelLabel(std::int64_t level, const QStringList& names)
{
    // Without names the bare number is the label; first() and last() below need a non-empty list.
    if (names.isEmpty())
        return QString::number(level);
    // Level 0 would otherwise read index -1 below. Levels 0 and 1 therefore share the first name.
    if (level <= 0)
        return names.first();
    const auto count = std::int64_t(names.size());
    if (level <= count)
        return names.at(int(level - 1));
    // With six names, level 6 still reads index 5 above, while level 8 arrives here and becomes
    // the last name followed by 2.
    return names.last() + QLatin1Char(' ') + QString::number(level - count);
}

QColor levelColor(std::int64_t level)
{
    static constexpr QRgb colors[] = {0xFF66BB6A, 0xFF42A5F5, 0xFFC17A3F,
                                      0xFF9AA7B0, 0xFFE0A516, 0xFF26C6DA};
    // The clamp comes before the subtraction: level 0 becomes 1 and reads index 0, level 9 becomes
    // 6 and reads index 5. The bound 6 must match the number of colours.
    return QColor::fromRgba(colors[std::clamp<std::int64_t>(level, 1, 6) - 1]);
}

QString trackCountLine(const TrackProgress& track, const AppLocale& locale)
{
    const QString current = NumberFormat::count(track.current(), locale);
    // From level 3 on the next threshold is not consulted, so the count stands alone with its
    // check mark.
    if (track.level() >= 3)
        return current + QLatin1Char(' ') + kCheck;
    QString line = current + QLatin1Char('/') + NumberFormat::count(track.nextThreshold(), locale);
    // The count can reach the threshold while the level is still below 3: 50 of 50 gets the mark,
    // 49 of 50 does not.
    if (track.current() >= track.nextThreshold())
        line += QLatin1Char(' ') + kCheck;
    return line;
}

// Both -1 and 4 select index 3, the last badge. The reference points into a static table, so it
// may be kept.
const BadgeInfo& getBadgeInfo(int index)
{
    // clang-format off
    static const BadgeInfo badges[kBadgeCount] = {
        {"assets/images/badges/curieux.svg", "level_curieux", "badge_desc_curieux", 0xFF4CAF50},
        {"assets/images/badges/initie.svg", "level_initie", "badge_desc_initie", 0xFF2196F3},
        {"assets/images/badges/bibliophile.svg", "level_bibliophile", "badge_desc_bibliophile",
         0xFFFF9800},
        {"assets/images/badges/erudit.svg", "level_erudit", "badge_desc_erudit", 0xFFFFC107},
    };
    // clang-format on
    return badges[index >= 0 && index < kBadgeCount ? index : kBadgeCount - 1];
}

int badgeIndexForStatusLevel(std::int64_t statusLevel)
{
    // Tested from the highest level down, so level 4 fails here and stops at the next test with
    // badge 2.
    if (statusLevel >= 5)
        return 3;
    if (statusLevel >= 3)
        return 2;
    if (statusLevel == 2)
        return 1;
    return 0;
}

QString progressHintKey(int badgeIndex)
{
    static const char* keys[] = {"progress_hint_curieux", "progress_hint_initie",
                                 "progress_hint_bibliophile", "progress_hint_erudit"};
    // Unlike getBadgeInfo, a negative index gives the first hint here, not the last.
    return QString::fromLatin1(keys[std::clamp(badgeIndex, 0, kBadgeCount - 1)]);
}

QString badgeShortName(const QString& translatedName)
{
    // Splitting yields at least one part even for an empty name, so last() has something to
    // return.
    const QStringList words = translatedName.split(QLatin1Char(' '));
    return words.last();
}

QString achievementName(const QString& id, const Translate& translate)
{
    const QString key = QStringLiteral("achievement_") + id;
    const QString translated = translate(key);
    // A translation counts as absent when translate hands the key back unchanged; the fallback
    // depends on that.
    if (translated != key)
        return translated;
    QString spaced = id;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    QStringList words;
    // Empty parts are skipped, so word[0] exists even for an id with doubled underscores:
    // "first__book" still gives "First Book". The loop takes each word by value because it changes
    // it.
    for (QString word : spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        word[0] = word[0].toUpper();
        words << word;
    }
    return words.join(QLatin1Char(' '));
}

// Rule order decides ids that match several texts: "memory_streak" gets the game icon, and
// "reader_streak" gets the book because reader stands before streak. Prefix rules look only at the
// start of the id, the others anywhere in it. An id that matches no rule gets the general icon.
QString achievementIcon(const QString& id)
{
    struct Rule
    {
        bool prefix;
        const char* text;
        const char* icon;
    };
    // The first match wins: a streak that is also a first keeps the flame.
    // clang-format off
    static const Rule rules[] = {
        {true, "memory", "sports_esports"},
        {true, "hangman", "sports_esports"},
        {true, "puzzle", "extension"},
        {false, "collector", "library_books"},
        {false, "reader", "menu_book"},
        {false, "lender", "handshake"},
        {false, "loan", "handshake"},
        {false, "streak", "local_fire_department"},
        {false, "scan", "qr_code_scanner"},
        {false, "first", "star"},
        {false, "goal", "flag"},
    };
    // clang-format on
    for (const Rule& rule : rules) {
        const QLatin1String text(rule.text);
        if (rule.prefix ? id.startsWith(text) : id.contains(text))
            return QString::fromLatin1(rule.icon);
    }
    return QStringLiteral("emoji_events");
}

bool isGameAchievement(const QString& id)
{
    // These are the three prefixes achievementIcon tests first; a new game needs an entry in both
    // places.
    return id.startsWith(QLatin1String("memory")) || id.startsWith(QLatin1String("puzzle")) ||
           id.startsWith(QLatin1String("hangman"));
}

QStringList filterAchievements(const QStringList& ids, const QString& filter)
{
    if (filter != QLatin1String("games"))
        return ids;
    QStringList games;
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(games), isGameAchievement);
    return games;
}

} // namespace vellumora::gamification
