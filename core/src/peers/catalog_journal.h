#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vellumora::core::peers {

// The change journal of the own catalogue (table catalog_journal, filled by triggers on the books
// and their copies), as the peer listener serves it: the cursor that stands for the catalogue as
// it is now, the entity tag of a full answer at that cursor, and the changes since an earlier
// cursor.
class CatalogJournal
{
public:
    // At most this many journal rows are read for one delta answer; a longer history is answered
    // in several parts ("has_more").
    static constexpr int kMaxRowsPerAnswer = 2000;
    // Rows beyond this many are pruned from the oldest end.
    static constexpr std::int64_t kKeptRows = 200'000;

    // The number of the latest change (0 before the first).
    static std::int64_t latestCursor(SQLite::Database& c);
    // The entity tag of a full answer at `cursor` (a quoted text); pages carry their page and
    // size in it so that each is cached on its own.
    static std::string entityTag(std::int64_t cursor, std::optional<std::int64_t> page = {},
                                 std::optional<std::int64_t> limit = {});

    // The delta answer {"operations", "latest_cursor", "has_more"} since `since`: for each book
    // changed after it, in the order of its latest change, an upsert with its public form when it
    // is still public (owned and not private), else a delete. Nothing (the caller answers 410)
    // when the journal no longer reaches back to `since`, or `since` is later than the latest
    // change.
    static std::optional<std::string> deltaSince(SQLite::Database& c, std::int64_t since);

    // Drops the oldest rows beyond kKeptRows (or `keep` rows); answers how many.
    static std::int64_t prune(SQLite::Database& c, std::int64_t keep = kKeptRows);

    // Hands each public book (owned, not private) in catalogue order to `visit` as its compact
    // JSON text, until `visit` answers false. Answers the number of public books seen.
    static std::size_t forEachPublicBook(SQLite::Database& c,
                                         const std::function<bool(std::string&& json)>& visit);
};

} // namespace vellumora::core::peers
