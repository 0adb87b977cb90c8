/*
 * Keeps the gamification values as text rows of the settings table, through one lookup and one
 * upsert. A missing row is no error: the readers answer a default or an empty optional. The
 * switches build on each other, since the leaderboard and sharing are on only while gamification
 * itself is on, and each then looks for its own name in the module list.
 */
#include "core/gamification/gamification_settings.h"

#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>

#include <charconv>

namespace vellumora::core::gamification::settings {

namespace {

std::optional<std::string> get(SQLite::Database& db, const char* key)
{
    SQLite::Statement query(db, "SELECT value FROM settings WHERE key = ?1");
    query.bind(1, key);
    if (!query.executeStep())
        return std::nullopt;
    return query.getColumn(0).getString();
}

void set(SQLite::Database& db, const char* key, const std::string& value)
{
    SQLite::Statement upsert(db, "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    upsert.bind(1, key);
    upsert.bind(2, value);
    upsert.exec();
}

// Whether the stored module list names `module`; true while no list is stored (or it is no list).
bool moduleListed(SQLite::Database& db, const char* module)
{
    const auto stored = get(db, "enabled_modules");
    if (!stored)
        return true;
    // The false argument makes a failed parse return a discarded value instead of throwing; that
    // value is no array, so broken JSON counts as no list stored.
    const auto list = nlohmann::json::parse(*stored, nullptr, false);
    if (!list.is_array())
        return true;
    for (const auto& name : list)
        if (name.is_string() && name.get<std::string>() == module)
            return true;
    return false;
}

} // namespace

std::int32_t readingGoal(SQLite::Database& db)
{
    const auto stored = get(db, "reading_goal_yearly");
    if (!stored)
        return kDefaultReadingGoal;
    std::int32_t goal = 0;
    const auto* end = stored->data() + stored->size();
    const auto [ptr, ec] = std::from_chars(stored->data(), end, goal);
    // The whole text must be a number from 0 up: "12 books" stops early, "-3" is negative and a
    // value beyond 32 bits sets ec, so all three give the default, while "0" stays 0.
    if (ec != std::errc() || ptr != end || goal < 0)
        return kDefaultReadingGoal;
    return goal;
}

void setReadingGoal(SQLite::Database& db, std::int32_t goal)
{
    set(db, "reading_goal_yearly", std::to_string(goal));
}

std::string achievementsStyle(SQLite::Database& db)
{
    return get(db, "achievements_style").value_or("minimal");
}

bool gamificationEnabled(SQLite::Database& db)
{
    const auto flag = get(db, "gamification_enabled");
    // Only these two exact texts decide here; other text, such as "FALSE", leaves the decision to
    // the module list.
    if (flag && (*flag == "false" || *flag == "0"))
        return false;
    return moduleListed(db, "gamification");
}

bool leaderboardEnabled(SQLite::Database& db)
{
    return gamificationEnabled(db) && moduleListed(db, "network_gamification");
}

bool statsShared(SQLite::Database& db)
{
    return gamificationEnabled(db) && moduleListed(db, "share_gamification_stats");
}

std::optional<std::string> leaderboardRefreshedAt(SQLite::Database& db)
{
    return get(db, "gamification_leaderboard_refreshed_at");
}

void setLeaderboardRefreshedAt(SQLite::Database& db, const std::string& time)
{
    set(db, "gamification_leaderboard_refreshed_at", time);
}

} // namespace vellumora::core::gamification::settings
