#pragma once

// The standings of connected libraries for the pictures of the profile's leaderboard card,
// written straight into the library file as the core keeps them after a refresh. The libraries
// are saved without an address, so a refresh asks none of them and the standings stay. Test
// tooling only.

#include <sqlite3.h>

#include <string>

namespace vellumora::screens {

inline void addSampleStandings(sqlite3* db)
{
    if (!db)
        return;
    const struct
    {
        const char* name;
        int levels[4];
        int counts[4];
    } libraries[] = {
        {"Maple Street Readers", {5, 3, 2, 4}, {1240, 96, 31, 410}},
        {"Atelier des livres", {3, 4, 1, 2}, {310, 150, 8, 75}},
        {"Casa del Libro Ana", {2, 1, 3, 1}, {120, 22, 64, 18}},
        {"Northside Book Club", {7, 5, 4, 3}, {5100, 610, 190, 260}},
        {"Biblioteca do Bairro", {1, 2, 0, 0}, {48, 40, 0, 4}},
    };
    const char* tracks[] = {"collector", "reader", "lender", "cataloguer"};
    int id = 9100;
    for (const auto& library : libraries) {
        ++id;
        sqlite3_stmt* peer = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT OR REPLACE INTO peers (id, name, url, created_at, updated_at) "
                           "VALUES (?1, ?2, '', '2026-11-02T09:00:00Z', '2026-11-02T09:00:00Z')",
                           -1, &peer, nullptr);
        sqlite3_bind_int(peer, 1, id);
        sqlite3_bind_text(peer, 2, library.name, -1, SQLITE_TRANSIENT);
        sqlite3_step(peer);
        sqlite3_finalize(peer);
        for (int t = 0; t < 4; ++t) {
            sqlite3_stmt* score = nullptr;
            sqlite3_prepare_v2(db,
                               "INSERT OR REPLACE INTO gamification_peer_scores (peer_id, track, "
                               "level, current, fetched_at) VALUES (?1, ?2, ?3, ?4, "
                               "'2026-12-19T08:00:00Z')",
                               -1, &score, nullptr);
            sqlite3_bind_int(score, 1, id);
            sqlite3_bind_text(score, 2, tracks[t], -1, SQLITE_STATIC);
            sqlite3_bind_int(score, 3, library.levels[t]);
            sqlite3_bind_int(score, 4, library.counts[t]);
            sqlite3_step(score);
            sqlite3_finalize(score);
        }
    }
}

} // namespace vellumora::screens
