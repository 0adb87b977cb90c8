#pragma once

#include <SQLiteCpp/Database.h>
#include <nlohmann/json.hpp>

#include <cstddef>

namespace vellumora::core::devices {

// Rows that device sync made one (two shelves of one name made on two devices before they were
// linked: OperationApplier::matchShelf) are known by the lesser of their identities on every
// device of the library; the other stays a name of the same row (device_sync_matched) for what
// was sent with it. Like the rest of a link's state, a match only moves forward: it is never
// undone, and a restore keeps the live library's (link_level.h).
//
// A device linked to only one of the two, or linked before they matched, learns of the match
// from whichever device it syncs with: the "matched" member of a sync exchange carries every
// match of the side that sends it, both ways, before any operation moves,
//   [[identity, lesser identity], ...]
// and the side that takes it keeps each new one, and a row of its own still known by the greater
// identity takes the lesser. It passes them on at its own next exchanges.
class MatchedRows
{
public:
    using Json = nlohmann::ordered_json;

    // More would be no library's shelves: a list longer than this is refused.
    static constexpr std::size_t kMaxMatches = 10000;

    // This side's "matched" member.
    static Json offer(SQLite::Database& connection);
    // Takes the other side's "matched" member inside a write. Throws CoreError for a malformed
    // one; a match that does not lead to the lesser identity is no match and is passed over.
    static void take(SQLite::Database& connection, const Json& matched);
};

} // namespace vellumora::core::devices
