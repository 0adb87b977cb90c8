#pragma once

#include "core/store/database.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vellumora::core::peers {

// Views of this library's catalogue by connected libraries (table peer_catalogue_views): one per
// active peer and UTC day, however often it reads the catalogue that day.
namespace peer_views {

// The active peer whose stored address has `host` as its host (the caller's address of a request
// to the listener), the oldest when several share it; none for an unknown caller.
std::optional<std::int64_t> activePeerAtHost(SQLite::Database& db, const std::string& host);

// Counts a view by `peerId` on the UTC day of `now`; a second view that day counts nothing.
void record(SQLite::Database& db, std::int64_t peerId, std::chrono::system_clock::time_point now);

// Counts a view by the active peer at `host`, if there is one.
void recordFromHost(store::Database& db, const std::string& host,
                    std::chrono::system_clock::time_point now);

struct Counts
{
    std::int64_t total = 0;
    // By UTC day ("YYYY-MM-DD"), the `days` days up to and including today.
    std::map<std::string, std::int64_t> daily;
};
Counts counts(SQLite::Database& db, std::chrono::system_clock::time_point now, int days);

// The view statistics: {"total_peer", "total_follower", "total", "daily": [{"date", "peer",
// "follower", "total"}]} with the daily rows by date over `days` days. Our counts are peer views;
// the hub's statistics (the same form, or none when it was not read) add its peer and follower
// views.
nlohmann::ordered_json merged(const Counts& ours, const std::optional<nlohmann::ordered_json>& hub,
                              std::chrono::system_clock::time_point now, int days);

} // namespace peer_views

} // namespace vellumora::core::peers
