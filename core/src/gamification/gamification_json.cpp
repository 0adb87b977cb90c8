/*
 * Converts gamification records to the JSON of the local API and reads another library's status
 * back into track scores. Writing goes through small helpers for a track and for a list of
 * entries, so the four tracks share one shape. Reading is all or nothing: a single missing or
 * out-of-range value rejects the whole status, and the resulting scores follow the order of
 * kTracks.
 */
#include "core/gamification/gamification_json.h"

#include <cmath>
#include <limits>

namespace vellumora::core::gamification {

namespace {

using Json = nlohmann::ordered_json;

// The bridge carries the fractions in single precision; the JSON form gives them as the decimals
// they stand for (0.08, not 0.07999999821186066).
double fraction(float value)
{
    // Six decimals are within what a float holds for a fraction: 0.08 widens to about
    // 0.0799999982, times 1e6 rounds to 80000, and dividing gives 0.08.
    return std::round(static_cast<double>(value) * 1e6) / 1e6;
}

Json trackJson(const protocol::CoreTrackProgress& t)
{
    return {{"level", t.level},
            {"progress", fraction(t.progress)},
            {"current", t.current},
            {"next_threshold", t.nextThreshold}};
}

Json entriesJson(const std::vector<protocol::CoreLeaderboardEntry>& entries)
{
    // Starts as an array so that a board without entries is written as [] and not as null.
    Json list = Json::array();
    for (const auto& e : entries)
        list.push_back({{"library_name", e.libraryName},
                        {"level", e.level},
                        {"current", e.current},
                        {"is_self", e.isSelf},
                        {"peer_id", e.peerId ? Json(*e.peerId) : Json(nullptr)}});
    return list;
}

} // namespace

nlohmann::ordered_json statusJson(const protocol::CoreGamificationStatus& s)
{
    // The JSON library reads a braced list as an object only when each element is a pair starting
    // with a string; any other element would turn that level into an array.
    return {{"tracks",
             {{"collector", trackJson(s.collector)},
              {"reader", trackJson(s.reader)},
              {"lender", trackJson(s.lender)},
              {"cataloguer", trackJson(s.cataloguer)}}},
            {"streak", {{"current", s.streak.current}, {"longest", s.streak.longest}}},
            {"recent_achievements", s.recentAchievements},
            {"config",
             {{"achievements_style", s.config.achievementsStyle},
              {"reading_goal_yearly", s.config.readingGoalYearly},
              {"reading_goal_progress", s.config.readingGoalProgress},
              {"total_books_read", s.config.totalBooksRead}}},
            {"level", s.level},
            {"loans_count", s.loansCount},
            {"edits_count", s.editsCount},
            {"next_level_progress", fraction(s.nextLevelProgress)},
            {"badge_url", s.badgeUrl}};
}

nlohmann::ordered_json leaderboardJson(const protocol::CoreLeaderboardResponse& board)
{
    Json json = {{"collector", entriesJson(board.collector)},
                 {"reader", entriesJson(board.reader)},
                 {"lender", entriesJson(board.lender)},
                 {"cataloguer", entriesJson(board.cataloguer)}};
    if (board.lastRefreshed)
        json["last_refreshed"] = *board.lastRefreshed;
    return json;
}

std::optional<TrackScores> scoresFromStatusJson(const nlohmann::json& status)
{
    // Checked before the lookup below, because operator[] on a const JSON value must not be given
    // a missing key.
    if (!status.is_object() || !status.contains("tracks") || !status["tracks"].is_object())
        return std::nullopt;
    const auto& tracks = status["tracks"];
    TrackScores scores;
    for (std::size_t i = 0; i < kTracks.size(); ++i) {
        const auto it = tracks.find(std::string(trackName(kTracks[i])));
        if (it == tracks.end() || !it->is_object())
            return std::nullopt;
        const auto level = it->find("level");
        const auto current = it->find("current");
        // The end checks come first, as the iterators may be dereferenced only after them. A
        // number written as 3.0 is not an integer here and is rejected.
        if (level == it->end() || current == it->end() || !level->is_number_integer() ||
            !current->is_number_integer())
            return std::nullopt;
        const auto levelValue = level->get<std::int64_t>();
        const auto currentValue = current->get<std::int64_t>();
        // The level must fit 32 bits for the cast below, while the count stays at 64. An unsigned
        // number too large for 64 signed bits turns negative in the conversion and is refused here
        // too.
        if (levelValue < 0 || levelValue > std::numeric_limits<std::int32_t>::max() ||
            currentValue < 0)
            return std::nullopt;
        scores[i] = {static_cast<std::int32_t>(levelValue), currentValue};
    }
    return scores;
}

} // namespace vellumora::core::gamification
