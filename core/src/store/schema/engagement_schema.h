#pragma once

#include <string>

namespace vellumora::core::store::schema {

// Tables of gamification and of the notification centre that ride along with the account step
// (version 8). Kept apart from the account tables so that each subsystem edits only its own SQL.

// Achievements of the reading tracks and the standings of connected libraries.
std::string gamificationTables();
// The dedupe keys of dismissed and pruned notifications, so that they are not raised again.
std::string notificationRetiredKeyTables();

} // namespace vellumora::core::store::schema
