/*
 * Reads one leaderboard row from JSON, with defaults for the texts, numbers and flags a row may
 * leave out, and with "current" as the one value it insists on.
 */
#include "models/network/leaderboard_entry.h"

#include "utils/json/json_object_reader.h"

namespace vellumora {

LeaderboardEntry LeaderboardEntry::fromJson(const Json& json)
{
    constexpr const char* model = "leaderboard entry";
    const JsonObjectReader r(json, model);
    const Json* current = r.find("current");
    // Checked before the row is built, because the pointer is dereferenced there.
    if (!current) {
        JsonObjectReader::failKind(model, "current", "a number", "null");
    }
    return LeaderboardEntry(Fields{
        .libraryName = r.textOr("library_name", QString()),
        .level = r.intOr("level", 0),
        .current = JsonObjectReader::truncatedInt(*current, model, "current"),
        .isSelf = r.boolOr("is_self", false),
        .peerId = r.optInt("peer_id"),
    });
}

} // namespace vellumora
