#pragma once

#include "utils/locale/language_tags.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <functional>

namespace vellumora {

class GamificationStatus;
class TrackProgress;

// The progress tracks in their fixed order.
enum class GamificationTrack { Collector, Reader, Lender, Cataloguer };

// What the progress card, its elements and the celebrations show of the status the core
// computes: names, colours, icons, badges and the small rules that turn counts into labels.
// Nothing here computes a level.
namespace gamification {

using Translate = std::function<QString(const QString&)>;

struct TrackInfo
{
    GamificationTrack track;
    const char* key; // "collector"
    const char* nameKey;
    const char* descriptionKey;
    QRgb color;
    const char* icon;       // the help panel, the wide track row, the level-up overlay
    const char* narrowIcon; // the track row on narrow widths
};

const std::array<TrackInfo, 4>& tracks();
// The track of that key ("reader"); nullptr for any other text.
const TrackInfo* trackByKey(const QString& key);
const TrackProgress& progressOf(const GamificationStatus& status, GamificationTrack track);

// novice, apprenti, bronze, silver, gold, platine.
QStringList trackTierNames(const Translate& translate);
// 0 and below: the first name; 1..n: the name at level - 1; above: the last name, a space and
// the levels beyond it ("platine 2").
QString trackLevelLabel(std::int64_t level, const QStringList& names);
QColor levelColor(std::int64_t level);

// The count line under a track: "30/50", "50/50 ✓" below level 3, "120 ✓" from level 3 on, the
// numbers as the interface language writes them.
QString trackCountLine(const TrackProgress& track, const AppLocale& locale);

// The counts the level dialog shows for the six tiers, the same on every track.
constexpr std::array<std::int64_t, 6> kLevelThresholds = {25, 50, 100, 250, 500, 1000};

struct BadgeInfo
{
    const char* asset; // "assets/images/badges/curieux.svg"
    const char* nameKey;
    const char* descriptionKey;
    QRgb color;
};

constexpr int kBadgeCount = 4;
// Any index other than 0, 1 and 2 is the last badge.
const BadgeInfo& getBadgeInfo(int index);
// The badge reached for an overall level: 3 from 5, 2 from 3, 1 at 2, else 0.
int badgeIndexForStatusLevel(std::int64_t statusLevel);
// The hint toward the next badge for the badge index reached.
QString progressHintKey(int badgeIndex);
// The last word of a translated badge name, as the badge row labels it.
QString badgeShortName(const QString& translatedName);

// "achievement_<id>" translated; without a translation the id's words with capitals
// ("first_book" → "First Book").
QString achievementName(const QString& id, const Translate& translate);
// The Material icon of an achievement, by the first rule its id matches.
QString achievementIcon(const QString& id);
// Achievements the games earn: ids beginning with "memory", "puzzle" or "hangman".
bool isGameAchievement(const QString& id);
// "games" keeps the game achievements in their order; any other filter keeps all.
QStringList filterAchievements(const QStringList& ids, const QString& filter);

} // namespace gamification
} // namespace vellumora
