/*
 * Counts catalogue views by peers, one per peer and UTC day, and combines them with a hub's
 * figures. recordFromHost turns a caller's address into a saved peer by comparing hosts, then
 * stores the view through record. counts reads the rows back as a total and a count per day, and
 * merged adds the hub's numbers to them. Days are ten-character text, so comparing text also
 * compares dates.
 */
#include "core/peers/peer_views.h"

#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::peers::peer_views {

namespace {

std::string utcDayOf(std::chrono::system_clock::time_point time)
{
    // The first ten characters are the date, so "2024-03-09" sorts before "2024-03-10" as plain
    // text; the window checks below rely on that.
    return store::utcText(time).substr(0, 10);
}

// The host of a stored address: "http://[::1]:8001/base" gives "::1", "http://host:8001" "host".
std::string hostOfAddress(const std::string& url)
{
    const auto schemeEnd = url.find("://");
    std::string authority = url.substr(schemeEnd == std::string::npos ? 0 : schemeEnd + 3);
    authority = authority.substr(0, authority.find('/'));
    // An IPv6 host holds colons itself, so it is taken from between its brackets before a port
    // could be cut off at the first colon. A missing closing bracket gives an empty host, which
    // matches no caller.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        return close == std::string::npos ? std::string() : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

// An IPv4 caller on a dual-stack socket arrives as "::ffff:a.b.c.d".
std::string plainHost(const std::string& address)
{
    constexpr std::string_view kMapped = "::ffff:";
    if (address.rfind(kMapped, 0) == 0 && address.find('.') != std::string::npos)
        return address.substr(kMapped.size());
    return address;
}

std::int64_t wholeOr0(const nlohmann::ordered_json& object, const char* key)
{
    // A missing, fractional, textual or negative figure counts as 0, so hub data cannot lower a
    // sum.
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? std::max<std::int64_t>(0, *it) : 0;
}

} // namespace

std::optional<std::int64_t> activePeerAtHost(SQLite::Database& db, const std::string& host)
{
    const auto caller = plainHost(host);
    // A stored address can yield an empty host, which an empty caller would otherwise match.
    if (caller.empty())
        return std::nullopt;
    SQLite::Statement query(db, "SELECT id, url FROM peers WHERE status = 'active' AND "
                                "connection_status != 'pending' AND url != '' ORDER BY id");
    while (query.executeStep())
        if (plainHost(hostOfAddress(query.getColumn(1).getString())) == caller)
            return query.getColumn(0).getInt64();
    return std::nullopt;
}

void record(SQLite::Database& db, std::int64_t peerId, std::chrono::system_clock::time_point now)
{
    SQLite::Statement insert(
        db, "INSERT OR IGNORE INTO peer_catalogue_views (peer_id, day) VALUES (?1, ?2)");
    insert.bind(1, peerId);
    insert.bind(2, utcDayOf(now));
    insert.exec();
}

void recordFromHost(store::Database& db, const std::string& host,
                    std::chrono::system_clock::time_point now)
{
    const auto peer = db.read([&](SQLite::Database& c) { return activePeerAtHost(c, host); });
    if (peer)
        db.write([&](SQLite::Database& c) { record(c, *peer, now); });
}

Counts counts(SQLite::Database& db, std::chrono::system_clock::time_point now, int days)
{
    Counts out;
    // Covers all stored days, so it can exceed the sum of the daily counts, which stay within the
    // window.
    out.total = db.execAndGet("SELECT count(*) FROM peer_catalogue_views").getInt64();
    SQLite::Statement daily(db, "SELECT day, count(*) FROM peer_catalogue_views WHERE day >= ?1 "
                                "GROUP BY day ORDER BY day");
    // Today is one of the days, hence days - 1: with 7 days on the 10th, the window starts on the
    // 4th. Days without a view get no entry.
    daily.bind(1, utcDayOf(now - std::chrono::hours(24 * (days - 1))));
    while (daily.executeStep())
        out.daily[daily.getColumn(0).getString()] = daily.getColumn(1).getInt64();
    return out;
}

nlohmann::ordered_json merged(const Counts& ours, const std::optional<nlohmann::ordered_json>& hub,
                              std::chrono::system_clock::time_point now, int days)
{
    const auto firstDay = utcDayOf(now - std::chrono::hours(24 * (days - 1)));
    std::int64_t peer = ours.total;
    std::int64_t follower = 0;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> byDay;
    for (const auto& [day, count] : ours.daily)
        byDay[day].first += count;
    if (hub && hub->is_object()) {
        peer += wholeOr0(*hub, "total_peer");
        follower = wholeOr0(*hub, "total_follower");
        const auto daily = hub->find("daily");
        if (daily != hub->end() && daily->is_array()) {
            for (const auto& row : *daily) {
                if (!row.is_object() || !row.contains("date") || !row["date"].is_string())
                    continue;
                const auto day = row["date"].get<std::string>();
                // Only dates of the window, in the one form the rows are sorted by.
                if (day.size() != 10 || day < firstDay)
                    continue;
                // A day known only to the hub gets its row here. With 3 views of ours and a hub
                // row of peer 2 and follower 4, the day shows peer 5, follower 4 and total 9.
                byDay[day].first += wholeOr0(row, "peer");
                byDay[day].second += wholeOr0(row, "follower");
            }
        }
    }
    auto rows = nlohmann::ordered_json::array();
    for (const auto& [day, count] : byDay)
        rows.push_back({{"date", day},
                        {"peer", count.first},
                        {"follower", count.second},
                        {"total", count.first + count.second}});
    return {{"total_peer", peer},
            {"total_follower", follower},
            {"total", peer + follower},
            {"daily", std::move(rows)}};
}

} // namespace vellumora::core::peers::peer_views
