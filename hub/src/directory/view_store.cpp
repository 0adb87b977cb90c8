#include "hub/directory/view_store.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::hub {

void ViewStore::record(std::int64_t targetRef, const std::string& viewerNodeId, bool byFollower,
                       const std::string& day)
{
    SQLite::Statement s(db_, "INSERT OR IGNORE INTO library_views (target_ref, day, "
                             "viewer_node_id, kind) VALUES (?, ?, ?, ?)");
    s.bind(1, targetRef);
    s.bind(2, day);
    s.bind(3, viewerNodeId);
    s.bind(4, byFollower ? "follower" : "peer");
    s.exec();
}

ViewStats ViewStore::stats(std::int64_t targetRef, const std::string& sinceDay)
{
    ViewStats stats;
    SQLite::Statement totals(db_, "SELECT COALESCE(SUM(kind = 'peer'), 0), "
                                  "COALESCE(SUM(kind = 'follower'), 0) FROM library_views "
                                  "WHERE target_ref = ?");
    totals.bind(1, targetRef);
    if (totals.executeStep()) {
        stats.totalPeer = totals.getColumn(0).getInt64();
        stats.totalFollower = totals.getColumn(1).getInt64();
    }
    SQLite::Statement daily(db_, "SELECT day, SUM(kind = 'peer'), SUM(kind = 'follower') "
                                 "FROM library_views WHERE target_ref = ? AND day >= ? "
                                 "GROUP BY day ORDER BY day");
    daily.bind(1, targetRef);
    daily.bind(2, sinceDay);
    while (daily.executeStep()) {
        stats.daily.push_back({daily.getColumn(0).getString(), daily.getColumn(1).getInt64(),
                               daily.getColumn(2).getInt64()});
    }
    return stats;
}

} // namespace vellumora::hub
