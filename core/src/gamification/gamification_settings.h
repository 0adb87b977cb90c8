#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::core::gamification {

// The gamification values kept among the installation settings. Each reads or writes inside the
// caller's transaction.
//
//   "reading_goal_yearly"                    the yearly goal in books (also written by
//                                            PUT /api/user/config); 12 when unset or unreadable
//   "achievements_style"                     how the application shows achievements; "minimal"
//   "gamification_enabled"                   "false" or "0" switches gamification off
//   "enabled_modules"                        the application's module list (a JSON list of
//                                            names); when stored, it switches gamification off
//                                            without "gamification", and the network
//                                            leaderboard without "network_gamification",
//                                            sharing without "share_gamification_stats"
//   "gamification_leaderboard_refreshed_at"  when the connected libraries were last asked
namespace settings {

inline constexpr std::int32_t kDefaultReadingGoal = 12;

std::int32_t readingGoal(SQLite::Database& db);
void setReadingGoal(SQLite::Database& db, std::int32_t goal);
std::string achievementsStyle(SQLite::Database& db);

bool gamificationEnabled(SQLite::Database& db);
// Gamification on and the network leaderboard module too.
bool leaderboardEnabled(SQLite::Database& db);
// Gamification on and "share_gamification_stats" listed: connected libraries may read this
// library's game scores.
bool statsShared(SQLite::Database& db);

std::optional<std::string> leaderboardRefreshedAt(SQLite::Database& db);
void setLeaderboardRefreshedAt(SQLite::Database& db, const std::string& time);

} // namespace settings

} // namespace vellumora::core::gamification
