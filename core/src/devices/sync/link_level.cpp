#include "core/devices/sync/link_level.h"

#include "core/base/core_error.h"
#include "core/devices/sync/sync_backfill.h"
#include "core/peers/peer_link_rows.h"
#include "core/store/sql/sql_values.h"
#include "core/store/sql/table_rows.h"

#include <SQLiteCpp/Statement.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace vellumora::core::devices {

// Named apart: a unity build puts other files' helpers beside these.
namespace link_level_parts {

// The link state with the other devices, parents first. The nonces of signed requests are carried
// apart (kept, added).
constexpr std::array kLinkTables = {
    "linked_devices",        "pairing_offers",      "device_sync_outbox",  "device_sync_inbox",
    "device_sync_decisions", "device_sync_matched", "device_sync_rejected"};

// Both hold the same signing keys (or neither has any).
bool sameIdentity(SQLite::Database& db, const std::string& live)
{
    const std::string ours = "SELECT ed25519_public FROM main.identities";
    const std::string theirs = "SELECT ed25519_public FROM " + live + ".identities";
    return db.execAndGet("SELECT NOT EXISTS (" + ours + " EXCEPT " + theirs + ") AND NOT EXISTS (" +
                         theirs + " EXCEPT " + ours + ")")
               .getInt() != 0;
}

// The links with this library's devices and with the libraries it is connected to.
std::vector<std::string> linkTables()
{
    std::vector<std::string> tables(kLinkTables.begin(), kLinkTables.end());
    const auto& peers = peers::PeerLinkRows::tables();
    tables.insert(tables.end(), peers.begin(), peers.end());
    return tables;
}

void carryLinkTables(SQLite::Database& db, const std::string& live)
{
    const auto tables = linkTables();
    for (auto table = tables.rbegin(); table != tables.rend(); ++table)
        db.exec("DELETE FROM main." + store::quotedName(*table));
    for (const auto& table : tables)
        store::copyRows(db, live, table);
    // Nothing numbered from here on takes a number the live library gave: the other side may
    // know it (a request, an offer, a queued operation, a row named in a catalogue it copied).
    store::raiseCountersTo(db, live);
    peers::PeerLinkRows::alignCatalogue(db, live);
}

struct Link
{
    std::optional<std::string> pending;
    std::int64_t receivedCursor = 0;
    bool unanswered = false;
};

std::optional<Link> linkOf(SQLite::Database& db, std::int32_t deviceId)
{
    SQLite::Statement read(db, "SELECT level_pending, received_cursor, "
                               "level_unanswered_at IS NOT NULL FROM linked_devices "
                               "WHERE id = ? AND purpose = 'link'");
    read.bind(1, deviceId);
    if (!read.executeStep())
        return std::nullopt;
    return Link{store::columnText(read, 0), read.getColumn(1).getInt64(),
                read.getColumn(2).getInt() != 0};
}

void noteLevelled(SQLite::Database& db, std::int32_t deviceId, const std::string& after,
                  const char* side)
{
    SQLite::Statement note(db, "UPDATE linked_devices SET levelled_after = ?1, levelled_side = ?2, "
                               "levelled_at = ?3 WHERE id = ?4");
    note.bind(1, after);
    note.bind(2, side);
    note.bind(3, store::utcNowText());
    note.bind(4, deviceId);
    note.exec();
}

} // namespace link_level_parts

bool LinkLevel::isReason(const std::string& reason)
{
    return reason == kRestore || reason == kMerge || reason == kRollback || reason == kReset;
}

void LinkLevel::markAll(SQLite::Database& db, const std::string& reason)
{
    if (!isReason(reason))
        throw CoreError("Unknown reason to bring the links level: " + reason);
    // The library's rows go to every device again: this side's whole library is queued anew.
    SQLite::Statement mark(db, "UPDATE main.linked_devices SET level_pending = ?1, backfilled = 0 "
                               "WHERE purpose = 'link'");
    mark.bind(1, reason);
    mark.exec();
}

void LinkLevel::carryInto(SQLite::Database& db, const std::string& live, const std::string& reason)
{
    if (link_level_parts::sameIdentity(db, live))
        link_level_parts::carryLinkTables(db, live);
    db.exec("INSERT OR IGNORE INTO main.signed_request_nonces SELECT * FROM " + live +
            ".signed_request_nonces");
    markAll(db, reason);
}

LinkLevel::Json LinkLevel::offer(SQLite::Database& db, std::int32_t deviceId)
{
    const auto link = link_level_parts::linkOf(db, deviceId);
    if (!link)
        return Json{{"changed", nullptr}, {"seen", 0}};
    return Json{{"changed", link->pending ? Json(*link->pending) : Json(nullptr)},
                {"seen", link->receivedCursor}};
}

void LinkLevel::take(SQLite::Database& db, std::int32_t deviceId, const Json& level)
{
    if (!level.is_object())
        throw CoreError("\"level\" must be a JSON object");
    const auto& changed = level.contains("changed") ? level["changed"] : Json(nullptr);
    if (!changed.is_null() && !(changed.is_string() && isReason(changed.get<std::string>())))
        throw CoreError("\"level\".\"changed\" must be null or a reason");
    if (!level.contains("seen") || !level["seen"].is_number_integer() ||
        level["seen"].get<std::int64_t>() < 0)
        throw CoreError("\"level\".\"seen\" must be a whole number of 0 or more");
    const auto link = link_level_parts::linkOf(db, deviceId);
    if (!link)
        return;

    if (changed.is_string()) {
        // What this device sent before may be gone there: all of it goes again, and the device
        // keeps of it what it lacks.
        SQLite::Statement again(db, "UPDATE linked_devices SET backfilled = 0 WHERE id = ?");
        again.bind(1, deviceId);
        again.exec();
        SyncBackfill::runIn(db, deviceId);
        link_level_parts::noteLevelled(db, deviceId, changed.get<std::string>(), "there");
    }
    if (link->pending) {
        SyncBackfill::runIn(db, deviceId);
        moveQueuePast(db, deviceId, level["seen"].get<std::int64_t>());
        SQLite::Statement done(db, "UPDATE linked_devices SET level_pending = NULL, "
                                   "level_unanswered_at = NULL WHERE id = ?");
        done.bind(1, deviceId);
        done.exec();
        link_level_parts::noteLevelled(db, deviceId, *link->pending, "here");
    }
}

void LinkLevel::moveQueuePast(SQLite::Database& db, std::int32_t deviceId, std::int64_t seen)
{
    // Every number from here on is past what the device has seen.
    store::raiseCounter(db, "device_sync_outbox",
                        std::max(store::counterOf(db, "main", "device_sync_outbox"), seen));
    SQLite::Statement below(db, "SELECT max(id) FROM device_sync_outbox WHERE device_id = ?1 AND "
                                "id <= ?2");
    below.bind(1, deviceId);
    below.bind(2, seen);
    below.executeStep();
    if (below.getColumn(0).isNull())
        return;
    // The whole queue for the device is numbered again, in its order, after everything else.
    SQLite::Statement last(db, "SELECT max(id) FROM device_sync_outbox WHERE device_id = ?");
    last.bind(1, deviceId);
    last.executeStep();
    const auto upTo = last.getColumn(0).getInt64();
    const auto columns = store::columnList(db, "device_sync_outbox", "id");
    SQLite::Statement renumber(db, "INSERT INTO device_sync_outbox (" + columns + ") SELECT " +
                                       columns +
                                       " FROM device_sync_outbox WHERE device_id = ?1 AND "
                                       "id <= ?2 ORDER BY id");
    renumber.bind(1, deviceId);
    renumber.bind(2, upTo);
    renumber.exec();
    SQLite::Statement drop(db, "DELETE FROM device_sync_outbox WHERE device_id = ?1 AND id <= ?2");
    drop.bind(1, deviceId);
    drop.bind(2, upTo);
    drop.exec();
}

bool LinkLevel::pending(SQLite::Database& db, std::int32_t deviceId)
{
    const auto link = link_level_parts::linkOf(db, deviceId);
    return link && link->pending;
}

bool LinkLevel::unanswered(SQLite::Database& db, std::int32_t deviceId)
{
    if (!pending(db, deviceId))
        return false;
    SQLite::Statement note(db, "UPDATE linked_devices SET level_unanswered_at = ?1 WHERE id = ?2");
    note.bind(1, store::utcNowText());
    note.bind(2, deviceId);
    note.exec();
    return true;
}

bool LinkLevel::waitsForAnUpdate(SQLite::Database& db, std::int32_t deviceId)
{
    const auto link = link_level_parts::linkOf(db, deviceId);
    return link && link->pending && link->unanswered;
}

bool LinkLevel::spoken()
{
    const char* off = std::getenv("VELLUMORA_SYNC_WITHOUT_LEVEL");
    return off == nullptr || std::strcmp(off, "1") != 0;
}

} // namespace vellumora::core::devices
