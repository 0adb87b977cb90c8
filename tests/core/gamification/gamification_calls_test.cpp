// Gamification through the core's C exports on a real library file: the status computed from the
// catalogue, the reading goal, the achievements, and the leaderboard against connected libraries
// that answer on loopback.

#include "support/core_fixture.h"

#include "core/base/httplib_config.h"
#include "core/core_context.h"
#include "core/store/sql/sql_values.h"
#include "protocol/calls/gamification_calls.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

using namespace vellumora;
using protocol::CoreLeaderboardEntry;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Whole days of 24 hours are exact here because the dates are taken in UTC, which has no clock
// changes.
constexpr std::chrono::hours kDay{24};

// The UTC day `daysAgo` before now, as "YYYY-MM-DD".
std::string dayAgo(int daysAgo)
{
    return core::store::utcText(std::chrono::system_clock::now() - daysAgo * kDay).substr(0, 10);
}

// Writes the row directly, past the calls that would check the value, so a test can store
// something like "many". Replacing lets one test set the same key several times.
void setSetting(const std::string& key, const std::string& value)
{
    core::CoreContext::instance().database()->write([&](SQLite::Database& db) {
        SQLite::Statement upsert(db,
                                 "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
        upsert.bind(1, key);
        upsert.bind(2, value);
        upsert.exec();
    });
}

void execSql(const std::string& sql)
{
    core::CoreContext::instance().database()->write([&](SQLite::Database& db) { db.exec(sql); });
}

// Fills the library through the CreateBook call rather than by SQL, so that each book also reaches
// the operation log, which the edit count and the cataloguer track are checked against.
class GamificationCalls : public vellumora::testing::CoreFixture
{
protected:
    // With the title alone this gives an owned book that has no reading status and no dates, so it
    // adds to the collector track but not to the reader track or the streak.
    void addBook(const std::string& title, std::optional<std::string> status = {},
                 std::optional<std::string> started = {}, std::optional<std::string> finished = {},
                 bool owned = true)
    {
        auto book = bookNamed(title);
        book.readingStatus = std::move(status);
        book.startedReadingAt = std::move(started);
        book.finishedReadingAt = std::move(finished);
        book.owned = owned;
        core.call<protocol::CreateBook>(book);
    }

    protocol::CoreGamificationStatus status()
    {
        return core.call<protocol::GamificationGetStatus>();
    }
};

} // namespace

TEST_F(GamificationCalls, AnEmptyLibraryStartsAtTheBottom)
{
    const auto s = status();
    for (const auto* track : {&s.collector, &s.reader, &s.lender, &s.cataloguer}) {
        EXPECT_EQ(track->level, 0);
        EXPECT_EQ(track->current, 0);
        EXPECT_FLOAT_EQ(track->progress, 0.0f);
    }
    EXPECT_EQ(s.collector.nextThreshold, 25);
    EXPECT_EQ(s.reader.nextThreshold, 5);
    EXPECT_EQ(s.streak, (protocol::CoreStreakInfo{0, 0}));
    EXPECT_THAT(s.recentAchievements, IsEmpty());
    // With nothing stored, the style is "minimal" and the yearly goal 12; the two zeros are the
    // progress towards that goal and the total of books read.
    EXPECT_EQ(s.config, (protocol::CoreGamificationConfig{"minimal", 12, 0, 0}));
    EXPECT_EQ(s.level, "Member");
    EXPECT_EQ(s.badgeUrl, "assets/badges/member.svg");
    EXPECT_EQ(s.loansCount, 0);
    EXPECT_EQ(s.editsCount, 0);
}

TEST_F(GamificationCalls, StatusCountsTheCatalogueAndTheReadingDays)
{
    // The year comes from the clock because the expected goal progress depends on it: on 1 or 2
    // January, Dune's finish two days ago falls in the year before and no longer counts.
    const std::string thisYear = dayAgo(0).substr(0, 4);
    const std::string lastYear = std::to_string(std::stoi(thisYear) - 1);
    addBook("Dune", "read", dayAgo(4), dayAgo(2)); // 3 reading days, then a gap of one
    addBook("Emma", "reading", dayAgo(0));         // being read today
    addBook("Ulysses", "read", std::nullopt, lastYear + "-06-01T10:00:00Z");
    addBook("Borrowed", "read", std::nullopt, std::nullopt, /*owned=*/false); // read, no date
    addBook("Wanted", "wanting", std::nullopt, std::nullopt, false);
    // These 26 bring the owned books to 29, past the first collector threshold of 25.
    for (int i = 0; i < 26; ++i)
        addBook("Volume " + std::to_string(i));
    // A note today: the same day as the reading of Emma.
    core.call<protocol::CreateBookNote>(1, std::string("Spice"), std::nullopt);

    const auto s = status();
    EXPECT_EQ(s.collector.current, 29); // every book but the two not owned
    EXPECT_EQ(s.collector.level, 1);
    // Dune, Ulysses and Borrowed. Owning a book is not needed for this track, and Emma is still
    // being read. The next threshold is 5, hence the progress of 3 / 5.
    EXPECT_EQ(s.reader.current, 3);
    EXPECT_EQ(s.reader.level, 0);
    EXPECT_NEAR(s.reader.progress, 0.6, 1e-6);
    EXPECT_EQ(s.config.totalBooksRead, 3);
    // Dune finished this year; the undated read book was last changed now; Ulysses last year.
    EXPECT_EQ(s.config.readingGoalProgress, dayAgo(2).substr(0, 4) == thisYear ? 2 : 1);
    // Each created book and the note are catalogue edits in the operation log.
    EXPECT_EQ(s.editsCount, 32);
    EXPECT_EQ(s.cataloguer.current, 32);
    EXPECT_EQ(s.cataloguer.level, 1);
    // The longest run is Dune's three days. Nothing was read yesterday, so the current run is
    // today alone, and Emma and the note on the same day count once.
    EXPECT_EQ(s.streak.longest, 3);
    EXPECT_EQ(s.streak.current, 1);
    // Track sums 1.16 + 0.6 + 0 + 1.28 = 3.04, a third of the way from 2 to 5.
    EXPECT_EQ(s.level, "Bookworm");
    // The collector term is 1 + (29 − 25) / 25 = 1.16 and the cataloguer term 1 + (32 − 25) / 25 =
    // 1.28. Less the 2 at which this rank begins, 1.04 of its 3 points are covered.
    EXPECT_NEAR(s.nextLevelProgress, 1.04 / 3, 1e-5);
    EXPECT_EQ(s.badgeUrl, "assets/badges/bookworm.svg");
}

TEST_F(GamificationCalls, ReadingGoalIsStoredAndReadFromTheSharedSetting)
{
    core.call<protocol::GamificationUpdateConfig>(std::optional<std::int32_t>{30},
                                                  protocol::Unset{});
    EXPECT_EQ(status().config.readingGoalYearly, 30);
    core.call<protocol::GamificationUpdateConfig>(std::nullopt, protocol::Unset{});
    EXPECT_EQ(status().config.readingGoalYearly, 30); // absent: unchanged
    // A refused goal must leave the stored one as it was, which the next status call confirms.
    EXPECT_THAT(errorOf<protocol::GamificationUpdateConfig>(std::optional<std::int32_t>{-1},
                                                            protocol::Unset{}),
                HasSubstr("negative"));
    EXPECT_EQ(status().config.readingGoalYearly, 30);

    // The application's bytes for the goal 12.
    EXPECT_EQ(core.callRaw(protocol::GamificationUpdateConfig::functionId,
                           {0x01, 0x0C, 0x00, 0x00, 0x00, 0x00}),
              (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(status().config.readingGoalYearly, 12);

    setSetting("reading_goal_yearly", "52"); // as PUT /api/user/config stores it
    EXPECT_EQ(status().config.readingGoalYearly, 52);
    // Text that is not a number gives the default of 12, not the 52 that was stored before it.
    setSetting("reading_goal_yearly", "many");
    EXPECT_EQ(status().config.readingGoalYearly, 12);
}

TEST_F(GamificationCalls, AchievementsUnlockOnceAndShowNewestFirst)
{
    EXPECT_THAT(core.call<protocol::GamificationCheckAchievements>(), IsEmpty());
    addBook("Dune", "read", dayAgo(0), dayAgo(0));
    // A goal of one book is already met by Dune, which was finished today, so the goal's
    // achievement unlocks in the same check as the firsts.
    core.call<protocol::GamificationUpdateConfig>(std::optional<std::int32_t>{1},
                                                  protocol::Unset{});
    const std::string year = dayAgo(0).substr(0, 4);
    EXPECT_THAT(core.call<protocol::GamificationCheckAchievements>(),
                ElementsAre("first_book", "first_read", "first_edit", "reading_goal_" + year));
    // A check returns what it has newly unlocked, so repeating it without a change gives nothing.
    EXPECT_THAT(core.call<protocol::GamificationCheckAchievements>(), IsEmpty());
    // Gives the next unlock a later time than the first four; without a difference, newest-first
    // would have nothing to sort by.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // Four more read books take the reader track to 5, its first threshold, while the collector
    // track stays far below 25.
    for (int i = 0; i < 4; ++i)
        addBook("Volume " + std::to_string(i), "read");
    EXPECT_THAT(core.call<protocol::GamificationCheckAchievements>(),
                ElementsAre("reader_level_1"));
    // The four unlocked together follow the later one in alphabetical order, not in the order the
    // check returned them: first_edit stands before first_read here.
    EXPECT_THAT(status().recentAchievements,
                ElementsAre("reader_level_1", "first_book", "first_edit", "first_read",
                            "reading_goal_" + year));

    // Switched off: nothing more is unlocked, what was stays.
    setSetting("gamification_enabled", "false");
    // The library now owns 31 books, enough for the first collector level, so an empty result
    // shows the switch at work and not a lack of progress.
    for (int i = 4; i < 30; ++i)
        addBook("Volume " + std::to_string(i));
    EXPECT_THAT(core.call<protocol::GamificationCheckAchievements>(), IsEmpty());
    EXPECT_EQ(status().recentAchievements.size(), 5u);
}

TEST_F(GamificationCalls, LeaderboardWithoutPeersHoldsThisLibraryAlone)
{
    for (int i = 0; i < 3; ++i)
        addBook("Volume " + std::to_string(i));
    auto board = core.call<protocol::GamificationGetLeaderboard>();
    EXPECT_THAT(board.collector,
                ElementsAre(CoreLeaderboardEntry{"My library", 0, 3, true, std::nullopt}));
    EXPECT_EQ(board.reader.size(), 1u);
    EXPECT_FALSE(board.lastRefreshed.has_value());

    core.call<protocol::UpdateLibraryNameFfi>(std::string("Bibliothèque Rose"));
    // With no peers to ask, the refresh still records its time, which was absent before.
    core.call<protocol::RefreshAllLeaderboards>(false);
    board = core.call<protocol::GamificationGetLeaderboard>();
    EXPECT_EQ(board.collector.at(0).libraryName, "Bibliothèque Rose");
    EXPECT_TRUE(board.lastRefreshed.has_value());
}

TEST_F(GamificationCalls, SwitchedOffTheLeaderboardCallsFail)
{
    // Three ways to switch the leaderboard off: the main setting, a module list without
    // "network_gamification", and one without "gamification".
    const struct
    {
        const char* key;
        const char* value;
    } switches[] = {
        {"gamification_enabled", "false"},
        {"enabled_modules", R"(["network", "gamification", "games"])"},
        {"enabled_modules", R"(["network", "network_gamification"])"},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(std::string(s.key) + " = " + s.value);
        // Clears both keys, or the switch of the round before would still be set and could make
        // this one pass.
        execSql("DELETE FROM settings WHERE key IN ('gamification_enabled', 'enabled_modules')");
        setSetting(s.key, s.value);
        EXPECT_THAT(errorOf<protocol::GamificationGetLeaderboard>(),
                    HasSubstr("gamification is disabled"));
        EXPECT_THAT(errorOf<protocol::RefreshAllLeaderboards>(false),
                    HasSubstr("gamification is disabled"));
        EXPECT_NO_THROW(status()); // the library's own progress stays readable
    }
    // The last round left just the module list, which is replaced here by one naming both modules.
    // Leaving out "network" shows that the leaderboard call does not need it.
    setSetting("enabled_modules", R"(["gamification", "network_gamification"])");
    EXPECT_NO_THROW(core.call<protocol::GamificationGetLeaderboard>());
}
