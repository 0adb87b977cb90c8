#pragma once

#include "core/gamification/progress_rules.h"
#include "protocol/records/gamification_records.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace vellumora::core::gamification {

// A library's level and count on one track.
struct TrackScore
{
    std::int32_t level = 0;
    std::int64_t current = 0;
    bool operator==(const TrackScore&) const = default;
};
// Collector, reader, lender, cataloguer.
using TrackScores = std::array<TrackScore, 4>;

// The gamification status form of the local API: "tracks" {"collector"/"reader"/"lender"/
// "cataloguer": {"level", "progress", "current", "next_threshold"}}, "streak" {"current",
// "longest"}, "recent_achievements", "config" {"achievements_style", "reading_goal_yearly",
// "reading_goal_progress", "total_books_read"}, "level", "loans_count", "edits_count",
// "next_level_progress", "badge_url".
nlohmann::ordered_json statusJson(const protocol::CoreGamificationStatus& status);

// The leaderboard form: the four tracks' lists of {"library_name", "level", "current", "is_self",
// "peer_id"}, then "last_refreshed" only when known.
nlohmann::ordered_json leaderboardJson(const protocol::CoreLeaderboardResponse& board);

// The four track scores of another library's status form; nullopt unless every track has a whole
// "level" and "current" of 0 or more.
std::optional<TrackScores> scoresFromStatusJson(const nlohmann::json& status);

} // namespace vellumora::core::gamification
