/*
 * Builds GamificationStatus values for tests by writing JSON and handing it to
 * GamificationStatus::fromJson, so a sample goes through that parser instead of setting fields
 * directly. StatusSample is an aggregate: a test names the fields it cares about, keeps the
 * defaults for the rest and calls make(), which leaves the sample unchanged. sampleCardStatus()
 * takes no input and returns one fixed, well-filled status.
 */
#pragma once

#include "models/gamification/gamification_status.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>

namespace vellumora::testing {

// A status as the core reports it, with the four track levels (collector, reader, lender,
// cataloguer), a reader track at `readerCurrent` of `readerNext`, and the given streak, goal and
// achievements.
struct StatusSample
{
    std::array<std::int64_t, 4> levels{};
    std::int64_t readerCurrent = 0;
    std::int64_t readerNext = 25;
    std::int64_t streak = 0;
    std::int64_t goal = 12;
    std::int64_t read = 0;
    // An explicit empty array, because a default-constructed json is null and would reach the
    // parser as null.
    nlohmann::ordered_json achievements = nlohmann::ordered_json::array();

    GamificationStatus make() const
    {
        using nlohmann::ordered_json;
        const char* names[] = {"collector", "reader", "lender", "cataloguer"};
        ordered_json tracks = ordered_json::object();
        for (int i = 0; i < 4; ++i) {
            // Index 1 in `names` is the reader. The other tracks get filler counts of 10, 30 and
            // 40 against 25, whatever their level.
            const bool reader = i == 1;
            // A readerNext of 0 or less falls back to 0.5 instead of dividing; 120 of 250 gives
            // 0.48.
            tracks[names[i]] = {{"level", levels[std::size_t(i)]},
                                {"progress", reader && readerNext > 0
                                                 ? double(readerCurrent) / double(readerNext)
                                                 : 0.5},
                                {"current", reader ? readerCurrent : 10 * (i + 1)},
                                {"next_threshold", reader ? readerNext : 25}};
        }
        return GamificationStatus::fromJson(
            {{"tracks", tracks},
             {"streak", {{"current", streak}, {"longest", streak}}},
             {"recent_achievements", achievements},
             {"config", {{"reading_goal_yearly", goal}, {"reading_goal_progress", read}}}});
    }
};

// A status with something on every part of the progress card, for pictures and benchmarks.
inline GamificationStatus sampleCardStatus()
{
    using nlohmann::ordered_json;
    // The progress is passed in, not derived, so changing the counts here does not move the bar.
    const auto track = [](int level, double progress, int current, int next) {
        return ordered_json{{"level", level},
                            {"progress", progress},
                            {"current", current},
                            {"next_threshold", next}};
    };
    return GamificationStatus::fromJson(
        {{"tracks",
          {{"collector", track(4, 0.62, 212, 250)},
           {"reader", track(3, 0.35, 120, 250)},
           {"lender", track(2, 0.6, 30, 50)},
           {"cataloguer", track(0, 0.4, 10, 25)}}},
         {"streak", {{"current", 12}, {"longest", 30}}},
         {"recent_achievements",
          {"streak_7", "first_book", "memory_first_win", "collector_level_4", "hangman_flawless",
           "puzzle_under_par", "first_loan", "reading_goal_2025"}},
         {"config", {{"reading_goal_yearly", 12}, {"reading_goal_progress", 7}}}});
}

} // namespace vellumora::testing
