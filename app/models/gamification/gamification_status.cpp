/*
 * Builds the user's progress from the gamification status JSON and derives the overall badge level
 * and the share of the yearly goal from it. GamificationStatus::fromJson is the entry: it picks
 * out each nested part and hands it to that part's own fromJson, with a shared empty object
 * standing in for a missing part, so the defaults are set in one place per type. Some keys are
 * read only to check their kind and their values are dropped.
 */
#include "models/gamification/gamification_status.h"

#include "utils/json/json_object_reader.h"

#include <algorithm>

namespace vellumora {
namespace {

// part() returns a reference, so the fallback must outlive the call; a local object would leave
// the reference dangling.
const Json& emptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

// A nested part: missing or null reads as an empty object.
const Json& part(const JsonObjectReader& r, std::string_view key)
{
    const Json* v = r.optObject(key);
    return v ? *v : emptyObject();
}

} // namespace

TrackProgress TrackProgress::fromJson(const Json& json)
{
    constexpr const char* model = "track progress";
    const JsonObjectReader r(json, model);
    const Json* current = r.find("current");
    // "current" goes through truncatedInt because it may carry a fraction: 3.7 reads as 3. The
    // level and the threshold are read as integers.
    return TrackProgress(r.intOr("level", 0), r.numberOr("progress", 0.0),
                         current ? JsonObjectReader::truncatedInt(*current, model, "current") : 0,
                         r.intOr("next_threshold", 0));
}

StreakInfo StreakInfo::fromJson(const Json& json)
{
    const JsonObjectReader r(json, "streak");
    // The result is dropped on purpose; the call is there for the check of the value's kind.
    r.optInt("longest");
    return StreakInfo(r.intOr("current", 0));
}

GamificationConfig GamificationConfig::fromJson(const Json& json)
{
    const JsonObjectReader r(json, "gamification config");
    r.optText("achievements_style");
    r.optInt("total_books_read");
    return GamificationConfig(r.intOr("reading_goal_yearly", 12),
                              r.intOr("reading_goal_progress", 0));
}

double GamificationConfig::goalProgress() const
{
    // Guards the division below against a goal of 0 and keeps a negative goal from giving a
    // meaningless share.
    if (readingGoalYearly_ < 1) {
        return 0.0;
    }
    // 3 books of 12 give 0.25; 15 of 12 would give 1.25 and are held at 1.
    return std::clamp(double(readingGoalProgress_) / double(readingGoalYearly_), 0.0, 1.0);
}

GamificationStatus GamificationStatus::fromJson(const Json& json)
{
    constexpr const char* model = "gamification status";
    const JsonObjectReader r(json, model);
    const JsonObjectReader tracks(part(r, "tracks"), "gamification tracks");

    QStringList achievements;
    // A missing list leaves the achievements empty. The value itself must be an array, while its
    // elements are turned into text by textForm.
    if (const Json* list = r.find("recent_achievements")) {
        if (!list->is_array()) {
            r.fail("recent_achievements", "a list", *list);
        }
        for (const Json& id : *list) {
            achievements.append(JsonObjectReader::textForm(id));
        }
    }
    // Accepted for their kind, not kept.
    r.optText("level");
    r.optNumber("loans_count");
    r.optNumber("edits_count");
    r.optNumber("next_level_progress");
    r.optText("badge_url");

    return GamificationStatus(Fields{
        .collector = TrackProgress::fromJson(part(tracks, "collector")),
        .reader = TrackProgress::fromJson(part(tracks, "reader")),
        .lender = TrackProgress::fromJson(part(tracks, "lender")),
        .cataloguer = TrackProgress::fromJson(part(tracks, "cataloguer")),
        .streak = StreakInfo::fromJson(part(r, "streak")),
        .recentAchievements = std::move(achievements),
        .config = GamificationConfig::fromJson(part(r, "config")),
    });
}

std::int64_t GamificationStatus::maxTrackLevel() const
{
    return std::max(
        {f_.collector.level(), f_.reader.level(), f_.lender.level(), f_.cataloguer.level()});
}

std::int64_t GamificationStatus::minTrackLevel() const
{
    return std::min(
        {f_.collector.level(), f_.reader.level(), f_.lender.level(), f_.cataloguer.level()});
}

std::int64_t GamificationStatus::statusLevel() const
{
    // The lowest track decides the upper levels, so one weak track holds the badge back: levels 5,
    // 6, 5, 4 give 3, and 9, 3, 3, 2 give only 2.
    const std::int64_t min = minTrackLevel();
    if (min >= 5) {
        return 5;
    }
    if (min >= 3) {
        return 3;
    }
    // Below 3 on some track, the best track counts, up to 2: levels 1, 0, 0, 0 give 1 and 7, 0, 4,
    // 1 give 2.
    return std::min<std::int64_t>(maxTrackLevel(), 2);
}

} // namespace vellumora
