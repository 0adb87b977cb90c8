#include "models/gamification/gamification_status.h"
#include "models/network/leaderboard_entry.h"

#include "utils/json/json_errors.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vellumora;
using Json = nlohmann::ordered_json;

namespace {

Json withLevels(int collector, int reader, int lender, int cataloguer)
{
    return {{"tracks",
             {{"collector", {{"level", collector}}},
              {"reader", {{"level", reader}}},
              {"lender", {{"level", lender}}},
              {"cataloguer", {{"level", cataloguer}}}}}};
}

TEST(GamificationStatus, StatusLevelFromTheTrackLevels)
{
    const struct
    {
        int levels[4];
        std::int64_t expected;
    } cases[] = {
        {{5, 6, 5, 7}, 5}, {{3, 4, 3, 9}, 3}, {{0, 1, 2, 9}, 2},
        {{0, 0, 0, 1}, 1}, {{0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        const auto s = GamificationStatus::fromJson(
            withLevels(c.levels[0], c.levels[1], c.levels[2], c.levels[3]));
        EXPECT_EQ(s.statusLevel(), c.expected)
            << c.levels[0] << c.levels[1] << c.levels[2] << c.levels[3];
    }
    const auto s = GamificationStatus::fromJson(withLevels(4, 1, 7, 2));
    EXPECT_EQ(s.maxTrackLevel(), 7);
    EXPECT_EQ(s.minTrackLevel(), 1);
}

TEST(GamificationStatus, MissingPartsReadAsEmptyObjects)
{
    for (const char* text : {R"({})", R"({"tracks":null,"streak":null,"config":null,
                                        "recent_achievements":null})"}) {
        SCOPED_TRACE(text);
        const auto s = GamificationStatus::fromJson(Json::parse(text));
        for (const TrackProgress* t : {&s.collector(), &s.reader(), &s.lender(), &s.cataloguer()}) {
            EXPECT_EQ(t->level(), 0);
            EXPECT_EQ(t->progress(), 0.0);
            EXPECT_EQ(t->current(), 0);
            EXPECT_EQ(t->nextThreshold(), 0);
        }
        EXPECT_EQ(s.streak().current(), 0);
        EXPECT_EQ(s.config().readingGoalYearly(), 12);
        EXPECT_EQ(s.config().readingGoalProgress(), 0);
        EXPECT_FALSE(s.hasAchievements());
    }
}

TEST(GamificationStatus, ReadsEveryPart)
{
    const auto s = GamificationStatus::fromJson(Json::parse(R"({
        "level": "silver", "loans_count": 3, "edits_count": 2.5, "next_level_progress": 0.4,
        "badge_url": null,
        "tracks": {"reader": {"level": 2, "progress": 1, "current": 17.9, "next_threshold": 25}},
        "streak": {"current": 4, "longest": 9},
        "recent_achievements": ["first_book", 7, true],
        "config": {"reading_goal_yearly": 20, "reading_goal_progress": 5,
                   "achievements_style": "minimal", "total_books_read": 40}})"));
    EXPECT_EQ(s.reader().level(), 2);
    EXPECT_EQ(s.reader().progress(), 1.0);
    EXPECT_EQ(s.reader().current(), 17);
    EXPECT_EQ(s.reader().nextThreshold(), 25);
    EXPECT_EQ(s.streak().current(), 4);
    EXPECT_EQ(s.recentAchievements(), (QStringList{"first_book", "7", "true"}));
    EXPECT_TRUE(s.hasAchievements());
    EXPECT_EQ(s.config().readingGoalYearly(), 20);
}

TEST(GamificationStatus, WrongKindsFail)
{
    for (const char* text :
         {R"({"tracks":[]})", R"({"tracks":{"reader":3}})",
          R"({"tracks":{"reader":{"level":"2"}}})", R"({"tracks":{"reader":{"current":"2"}}})",
          R"({"streak":{"longest":"9"}})", R"({"recent_achievements":"a"})",
          R"({"config":{"reading_goal_yearly":12.5}})", R"({"config":{"achievements_style":1}})",
          R"({"level":2})", R"({"badge_url":false})", R"([])"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(GamificationStatus::fromJson(Json::parse(text)), JsonTypeError);
    }
}

TEST(GamificationConfig, GoalProgressIsBetweenZeroAndOne)
{
    EXPECT_EQ(GamificationConfig(0, 5).goalProgress(), 0.0);
    EXPECT_EQ(GamificationConfig(-1, 5).goalProgress(), 0.0);
    EXPECT_EQ(GamificationConfig(12, 15).goalProgress(), 1.0);
    EXPECT_EQ(GamificationConfig(12, 6).goalProgress(), 0.5);
    EXPECT_EQ(GamificationConfig(12, -3).goalProgress(), 0.0);
}

TEST(LeaderboardEntry, CurrentIsRequiredAndTruncated)
{
    const auto e = LeaderboardEntry::fromJson(Json::parse(R"({"current":12.7})"));
    EXPECT_EQ(e.current(), 12);
    EXPECT_EQ(e.libraryName(), "");
    EXPECT_EQ(e.level(), 0);
    EXPECT_FALSE(e.isSelf());
    EXPECT_FALSE(e.peerId());
    EXPECT_EQ(LeaderboardEntry::fromJson(Json::parse(R"({"current":-3.9})")).current(), -3);
    EXPECT_EQ(LeaderboardEntry::fromJson(Json::parse(R"({"current":1e300})")).current(),
              std::numeric_limits<std::int64_t>::max());

    const auto full = LeaderboardEntry::fromJson(Json::parse(
        R"({"library_name":"Mine","level":3,"current":40,"is_self":true,"peer_id":8})"));
    EXPECT_EQ(full.libraryName(), "Mine");
    EXPECT_TRUE(full.isSelf());
    EXPECT_EQ(full.peerId(), 8);

    for (const char* text : {R"({})", R"({"current":null})", R"({"current":"12"})",
                             R"({"current":1,"level":1.5})", R"({"current":1,"peer_id":"8"})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(LeaderboardEntry::fromJson(Json::parse(text)), JsonTypeError);
    }
}

} // namespace
