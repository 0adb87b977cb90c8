/*
 * Exchanges with another device the list of shelf identities that were found to mean the same
 * shelf. offer lists the stored matches as pairs, and take checks such a list, then points each
 * side at the lesser identity through LocalRows and renames local shelves to it. Choosing the
 * lesser means devices that hold the same pair settle on the same identity, whichever order they
 * learn it in.
 */
#include "core/devices/sync/matched_rows.h"

#include "core/base/core_error.h"
#include "core/devices/sync/local_rows.h"
#include "core/store/schema_sql.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace vellumora::core::devices {

namespace {

// As the core gives them (store::kNewRowIdentitySql), and as the derived ones read.
bool isIdentity(const nlohmann::ordered_json& value)
{
    // The type is checked first because get_ref throws on anything but a string. Accepted are 1 to
    // 64 digits or lowercase letters a to f; an uppercase letter fails.
    if (!value.is_string())
        return false;
    const auto& text = value.get_ref<const std::string&>();
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

} // namespace

MatchedRows::Json MatchedRows::offer(SQLite::Database& db)
{
    Json matched = Json::array();
    // The limit is the one take enforces, so a list made here is never too long to be accepted.
    SQLite::Statement all(db, "SELECT uid, same_as FROM device_sync_matched ORDER BY uid LIMIT ?");
    all.bind(1, static_cast<std::int64_t>(kMaxMatches));
    while (all.executeStep())
        matched.push_back(
            Json::array({all.getColumn(0).getString(), all.getColumn(1).getString()}));
    return matched;
}

void MatchedRows::take(SQLite::Database& db, const Json& matched)
{
    if (!matched.is_array())
        throw CoreError("\"matched\" must be a list");
    if (matched.size() > kMaxMatches)
        throw CoreError("\"matched\" holds more than " + std::to_string(kMaxMatches) + " matches");
    // The whole list is checked before anything is written, so one malformed pair throws with no
    // match taken.
    for (const auto& pair : matched)
        if (!pair.is_array() || pair.size() != 2 || !isIdentity(pair[0]) || !isIdentity(pair[1]))
            throw CoreError("A match must be a list of two row identities");

    if (matched.empty())
        return;
    const auto tables = SyncedTables::load(db);
    const auto* shelves = tables.byTable("tags");
    if (!shelves || !shelves->hasIdentity())
        return;
    LocalRows rows(db, tables);
    const auto column = quoteIdentifier(shelves->identityColumn);
    for (const auto& pair : matched) {
        const auto& identity = pair[0].get_ref<const std::string&>();
        const auto& sameAs = pair[1].get_ref<const std::string&>();
        // A match leads from the greater identity to the lesser. Pairs the other way round, or of
        // an identity with itself, are skipped, which keeps them from forming a ring.
        if (!(sameAs < identity))
            continue;
        // Both may be known here already, each by a match of its own: the lesser of what they
        // lead to is the row's identity.
        const auto one = rows.resolve(identity);
        const auto other = rows.resolve(sameAs);
        // Example: for the pair c, a where c already leads to b, one is b, other is a and the
        // lesser is a. Both c and b are then matched to a, and a itself gets no entry.
        const auto lesser = std::min(one, other);
        for (const auto& name : {identity, one, other})
            if (name != lesser && rows.resolve(name) != lesser)
                rows.match(name, lesser);
        for (const auto& name : {identity, one, other}) {
            if (name == lesser)
                continue;
            // A shelf still stored under a replaced identity takes the lesser one, since resolve
            // now leads there and find would miss it otherwise. If a shelf already has the lesser
            // identity nothing is renamed, so two rows never end up sharing it.
            auto& rename = rows.statement("UPDATE tags SET " + column + " = ?1 WHERE " + column +
                                          " = ?2 AND NOT EXISTS (SELECT 1 FROM tags WHERE " +
                                          column + " = ?1)");
            rename.bind(1, lesser);
            rename.bind(2, name);
            rename.exec();
        }
    }
}

} // namespace vellumora::core::devices
