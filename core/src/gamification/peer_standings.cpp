/*
 * Lists the connected libraries and keeps their cached scores, one row per peer and track. The
 * peers query is put together from the columns the table really has, so a table lacking some of
 * them can still be read. Scores move between rows and TrackScores by their position in kTracks,
 * with the track's name as the stored key.
 */
#include "core/gamification/peer_standings.h"

#include "core/gamification/progress_counts.h"

#include <SQLiteCpp/Statement.h>

#include <set>

namespace vellumora::core::gamification::peer_standings {

namespace {

std::set<std::string> columnsOf(SQLite::Database& db, const std::string& table)
{
    std::set<std::string> columns;
    SQLite::Statement query(db, "SELECT name FROM pragma_table_info(?1)");
    query.bind(1, table);
    while (query.executeStep())
        columns.insert(query.getColumn(0).getString());
    return columns;
}

} // namespace

std::vector<ConnectedPeer> connectedPeers(SQLite::Database& db)
{
    if (!hasTable(db, "peers"))
        return {};
    const auto columns = columnsOf(db, "peers");
    if (!columns.contains("id") || !columns.contains("name"))
        return {};
    // Column names come from the fixed list above, never from outside input.
    std::string sql = "SELECT id, name, ";
    // A missing column is replaced by NULL so that the address stays result column 2 and the key
    // result column 3, where the loop below reads them.
    sql += columns.contains("url") ? "url" : "NULL";
    sql += ", ";
    if (!columns.contains("ed25519_public_key"))
        sql += "NULL";
    else if (columns.contains("status"))
        sql += "CASE WHEN status = 'active' THEN ed25519_public_key END";
    else
        sql += "ed25519_public_key";
    sql += " FROM peers WHERE 1";
    // coalesce keeps the rows whose status is NULL: in SQL, NULL <> 'pending' is not true, so
    // without it they would drop out.
    for (const char* status : {"connection_status", "status"})
        if (columns.contains(status))
            sql += std::string(" AND coalesce(") + status + ", '') <> 'pending'";
    sql += " ORDER BY id";
    SQLite::Statement query(db, sql);
    std::vector<ConnectedPeer> peers;
    while (query.executeStep()) {
        ConnectedPeer peer;
        peer.id = query.getColumn(0).getInt();
        peer.name = query.getColumn(1).getString();
        if (!query.getColumn(2).isNull() && !query.getColumn(2).getString().empty())
            peer.url = query.getColumn(2).getString();
        if (!query.getColumn(3).isNull() && !query.getColumn(3).getString().empty())
            peer.ed25519Hex = query.getColumn(3).getString();
        peers.push_back(std::move(peer));
    }
    return peers;
}

std::map<std::int32_t, TrackScores> cached(SQLite::Database& db)
{
    std::map<std::int32_t, TrackScores> out;
    SQLite::Statement query(db,
                            "SELECT peer_id, track, level, current FROM gamification_peer_scores");
    while (query.executeStep()) {
        const std::string track = query.getColumn(1).getString();
        // A row whose track name is not in kTracks matches nothing and is skipped.
        for (std::size_t i = 0; i < kTracks.size(); ++i)
            if (track == trackName(kTracks[i]))
                out[query.getColumn(0).getInt()][i] = {query.getColumn(2).getInt(),
                                                       query.getColumn(3).getInt64()};
    }
    return out;
}

bool store(SQLite::Database& db, std::int32_t peerId, const TrackScores& scores,
           const std::string& time)
{
    // The WHERE clause leaves a row with equal values untouched. It then counts as no change, and
    // its fetched_at stays at the time the values last changed.
    SQLite::Statement upsert(
        db, "INSERT INTO gamification_peer_scores (peer_id, track, level, current, fetched_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (peer_id, track) DO UPDATE SET "
            "level = excluded.level, current = excluded.current, fetched_at = excluded.fetched_at "
            "WHERE level <> excluded.level OR current <> excluded.current");
    bool changed = false;
    for (std::size_t i = 0; i < kTracks.size(); ++i) {
        upsert.bind(1, peerId);
        upsert.bind(2, std::string(trackName(kTracks[i])));
        upsert.bind(3, scores[i].level);
        upsert.bind(4, scores[i].current);
        upsert.bind(5, time);
        // exec stands first so that it runs for each track; with changed in front, || would skip
        // the remaining writes after the first change.
        changed = upsert.exec() > 0 || changed;
        upsert.reset();
    }
    return changed;
}

void keepOnly(SQLite::Database& db, const std::vector<ConnectedPeer>& peers)
{
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& peer : peers)
        ids.push_back(peer.id);
    // The ids travel as one JSON text, so a single parameter serves any number of peers. Without
    // peers it is "[]", and NOT IN an empty set is true for each row, so the whole cache is
    // emptied.
    SQLite::Statement remove(db, "DELETE FROM gamification_peer_scores WHERE peer_id NOT IN "
                                 "(SELECT value FROM json_each(?1))");
    remove.bind(1, ids.dump());
    remove.exec();
}

} // namespace vellumora::core::gamification::peer_standings
