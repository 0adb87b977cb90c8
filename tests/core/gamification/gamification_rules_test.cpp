// The rules behind the tracks, the overall rank, the streak and the achievements.

#include "core/gamification/achievement_rules.h"
#include "core/gamification/progress_rules.h"
#include "core/gamification/reading_streak.h"

#include <gmock/gmock.h>

using namespace vellumora::core::gamification;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

TEST(GamificationRules, TrackLevelsFollowTheThresholds)
{
    // One count on one track with the expected standing. Progress is the share covered between the
    // threshold of the level reached and the next one.
    struct Case
    {
        Track track;
        std::int64_t count;
        std::int32_t level;
        float progress;
        std::int32_t next;
    };
    // Collector 30 lies between 25 and 50, so level 1 and (30 − 25) / 25 = 0.2; lender 13 lies
    // between 10 and 25, so 3 / 15 = 0.2. A count equal to a threshold already has the new level
    // at progress 0. From 5000 on, the level stays 8, progress 1 and the next threshold 5000.
    const Case cases[] = {
        {Track::collector, 0, 0, 0.0f, 25},
        {Track::collector, 10, 0, 0.4f, 25},
        {Track::collector, 25, 1, 0.0f, 50},
        {Track::collector, 30, 1, 0.2f, 50},
        {Track::cataloguer, 4999, 7, 0.9996f, 5000},
        {Track::collector, 5000, 8, 1.0f, 5000},
        {Track::collector, 90000, 8, 1.0f, 5000},
        {Track::reader, 4, 0, 0.8f, 5},
        {Track::reader, 5, 1, 0.0f, 10},
        {Track::lender, 13, 2, 0.2f, 25},
        {Track::lender, -3, 0, 0.0f, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(trackName(c.track)) + " " + std::to_string(c.count));
        const auto t = trackProgress(c.track, c.count);
        EXPECT_EQ(t.level, c.level);
        EXPECT_NEAR(t.progress, c.progress, 1e-4);
        // The count itself is reported even beyond the last threshold, but a negative one is
        // raised to 0.
        EXPECT_EQ(t.current, std::max<std::int64_t>(c.count, 0));
        EXPECT_EQ(t.nextThreshold, c.next);
    }
}

TEST(GamificationRules, OverallRankSumsTheTracks)
{
    // The last two fields stay 0 because the expected ranks follow from level plus progress alone.
    const auto at = [](std::int32_t level, float progress) {
        return vellumora::protocol::CoreTrackProgress{level, progress, 0, 0};
    };
    auto rank = overallRank({at(0, 0), at(0, 0), at(0, 0), at(0, 0)});
    EXPECT_EQ(rank.name, "Member");
    EXPECT_FLOAT_EQ(rank.progress, 0.0f);
    EXPECT_EQ(rank.badgeUrl, "assets/badges/member.svg");

    rank = overallRank({at(1, 0.5f), at(0, 0), at(0, 0), at(0, 0)}); // 1.5 of 0..2
    EXPECT_EQ(rank.name, "Member");
    EXPECT_FLOAT_EQ(rank.progress, 0.75f);

    rank = overallRank({at(3, 0), at(3, 0), at(2, 0), at(2, 0)}); // 10 of 9..14
    EXPECT_EQ(rank.name, "Librarian");
    // One point into a rank five points wide: (10 − 9) / (14 − 9).
    EXPECT_FLOAT_EQ(rank.progress, 0.2f);

    // Each track at its top adds 8 + 1, 36 in all. The last rank has no next one to measure
    // against, so its progress is full.
    rank = overallRank({at(8, 1), at(8, 1), at(8, 1), at(8, 1)});
    EXPECT_EQ(rank.name, "Sage");
    EXPECT_FLOAT_EQ(rank.progress, 1.0f);
    EXPECT_EQ(rank.badgeUrl, "assets/badges/sage.svg");
}

TEST(GamificationRules, StreakJoinsTouchingSpansAndEndsTodayOrYesterday)
{
    using Spans = std::vector<ReadingSpan>;
    struct Case
    {
        const char* what;
        Spans spans;
        std::int32_t current;
        std::int32_t longest;
    };
    // Today is 10 March 2024 in each case. The overlapping books cover 27 February to 10 March:
    // three days in February, as 2024 is a leap year, and ten in March make 13, with shared days
    // counted once. A run that ended before yesterday leaves current at 0 but still counts for
    // longest.
    const Case cases[] = {
        {"nothing", {}, 0, 0},
        {"today only", {{"2024-03-10", "2024-03-10"}}, 1, 1},
        {"a run ending yesterday still counts",
         {{"2024-03-07", "2024-03-08"}, {"2024-03-09", "2024-03-09"}},
         3,
         3},
        {"a gap of one day breaks it",
         {{"2024-03-01", "2024-03-05"}, {"2024-03-08", "2024-03-08"}},
         0,
         5},
        {"overlapping books and repeated notes",
         {{"2024-02-27", "2024-03-02"}, {"2024-03-01", "2024-03-10"}, {"2024-03-10", "2024-03-10"}},
         13,
         13},
        {"across a leap day", {{"2024-02-28", "2024-02-28"}, {"2024-02-29", "2024-03-01"}}, 0, 3},
        {"future days are cut off", {{"2024-03-09", "2024-04-30"}}, 2, 2},
        {"wholly in the future", {{"2024-04-01", "2024-04-02"}}, 0, 0},
        {"end before start counts the end only", {{"2024-03-20", "2024-03-10"}}, 1, 1},
        {"no days", {{"someday", "2024-13-01"}, {"", "2024-02-30"}}, 0, 0},
        {"missing start takes the end", {{"", "2024-03-10"}}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Today is passed in as text, so the results do not depend on the clock.
        const auto streak = readingStreak(c.spans, "2024-03-10");
        EXPECT_EQ(streak.current, c.current);
        EXPECT_EQ(streak.longest, c.longest);
    }
}

TEST(GamificationRules, AchievementsForFirstsLevelsStreaksAndTheGoal)
{
    AchievementInput input;
    // Collector 60 has passed 25 and 50, and both levels are listed, not just the higher. Lender 1
    // and cataloguer 3 are below their first thresholds and earn just their firsts; reader 0 earns
    // nothing.
    input.tracks = {trackProgress(Track::collector, 60), trackProgress(Track::reader, 0),
                    trackProgress(Track::lender, 1), trackProgress(Track::cataloguer, 3)};
    // A current run of 2 with a longest of 30: streak achievements go by the longest, so a broken
    // run keeps them.
    input.streak = {2, 30};
    input.readingGoal = 12;
    // One short of the goal, so the exact list below must not contain it; at 12 of 12 it appears.
    input.readThisYear = 11;
    input.year = "2024";
    EXPECT_THAT(earnedAchievements(input),
                ElementsAre("first_book", "collector_level_1", "collector_level_2", "first_loan",
                            "first_edit", "streak_7", "streak_30"));

    input.readThisYear = 12;
    EXPECT_THAT(earnedAchievements(input), Contains("reading_goal_2024"));
    input.readingGoal = 0; // no goal set: nothing to reach
    input.readThisYear = 0;
    EXPECT_THAT(earnedAchievements(input), Not(Contains("reading_goal_2024")));
}
