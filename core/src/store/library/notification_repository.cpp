/*
 * Stores the user's notifications, together with the dedupe keys of those already removed, so that
 * the same event does not notify twice. add() turns down a key that is still listed or has been
 * retired. dismiss(), dismissAll() and prune() copy the keys to the retired table before deleting,
 * in the same transaction. prune() also drops old retired keys, after which such an event may
 * notify again. Times are compared as text, so they must all be written in one format that sorts
 * by time.
 */
#include "core/store/library/notification_repository.h"

#include "core/base/core_error.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace vellumora::core::store {

namespace {

// readRow() reads these by position and fills CoreNotification in the same order: change the three
// together.
constexpr const char* kColumns =
    "id, event_type, category, title, body, entity_type, entity_id, read_at, created_at";

bool knownCategory(const std::string& category)
{
    // Exact, case-sensitive match. add() throws on anything else, while list() does not check and
    // just compares for equality.
    return category == "connections" || category == "loans" || category == "discoveries";
}

protocol::CoreNotification readRow(const SQLite::Statement& row)
{
    return {
        row.getColumn(0).getInt(),    row.getColumn(1).getString(), row.getColumn(2).getString(),
        row.getColumn(3).getString(), columnText(row, 4),           columnText(row, 5),
        columnText(row, 6),           columnText(row, 7),           row.getColumn(8).getString()};
}

// SQLite counts in 64 bits; the bridge answers counts in 32.
std::int32_t count32(long long value)
{
    // Out-of-range values stop at the nearest end: 3,000,000,000 becomes 2,147,483,647 and -1
    // becomes 0. A bare cast would turn the first into a negative count.
    return static_cast<std::int32_t>(
        std::clamp<long long>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

std::int64_t sqlSize(std::uint64_t value)
{
    // SQLite's integers are signed. An offset of 2^64-1 simply cast would become -1, which SQLite
    // takes as 0, and the first page would come back instead of an empty one.
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
}

// Remembers the dedupe keys of the notifications `where` selects before they are deleted.
void retireKeys(SQLite::Database& db, const std::string& where, const std::string& now,
                const std::function<void(SQLite::Statement&)>& bind = {})
{
    // `where` becomes part of the SQL, so it must be fixed text, with its values given through
    // `bind` under names other than :now. The brackets around it matter: prune() passes an OR, and
    // without them its second half would escape the NULL test. A key retired again gets the new
    // time.
    SQLite::Statement retire(db, "INSERT OR REPLACE INTO notification_retired_keys "
                                 "(dedupe_key, retired_at) SELECT dedupe_key, :now FROM "
                                 "notifications WHERE dedupe_key IS NOT NULL AND (" +
                                     where + ")");
    retire.bind(":now", now);
    if (bind)
        bind(retire);
    retire.exec();
}

} // namespace

std::optional<std::int32_t> NotificationRepository::add(const NewNotification& notification)
{
    return db_.write([&](SQLite::Database& db) { return add(db, notification); });
}

std::optional<std::int32_t> NotificationRepository::add(SQLite::Database& db,
                                                        const NewNotification& n)
{
    if (!knownCategory(n.category))
        throw CoreError("Unknown notification category: " + n.category);
    // A SELECT instead of VALUES, so that the WHERE can hold the row back. Without a dedupe key
    // neither guard applies, since NULL equals nothing and does not conflict: such notifications
    // go in each time.
    SQLite::Statement insert(
        db, "INSERT INTO notifications (event_type, category, title, body, entity_type, "
            "entity_id, dedupe_key, created_at) SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8 "
            "WHERE NOT EXISTS (SELECT 1 FROM notification_retired_keys WHERE dedupe_key = ?7) "
            "ON CONFLICT (dedupe_key) DO NOTHING");
    insert.bind(1, n.eventType);
    insert.bind(2, n.category);
    insert.bind(3, n.title);
    bindOptional(insert, 4, n.body);
    bindOptional(insert, 5, n.entityType);
    bindOptional(insert, 6, n.entityId);
    bindOptional(insert, 7, n.dedupeKey);
    insert.bind(8, utcNowText());
    // No row went in: the key is listed or retired. This has to be tested before the row id is
    // read, which would otherwise belong to an earlier insert.
    if (insert.exec() == 0)
        return std::nullopt;
    return static_cast<std::int32_t>(db.getLastInsertRowid());
}

std::vector<protocol::CoreNotification>
NotificationRepository::list(const std::optional<std::string>& category, std::uint64_t offset,
                             std::uint64_t limit) const
{
    return db_.read([&](SQLite::Database& db) {
        // An empty category binds NULL and so selects all of them. The id settles the order of
        // rows created at the same time, so that pages neither repeat nor skip them.
        SQLite::Statement query(db, std::string("SELECT ") + kColumns +
                                        " FROM notifications WHERE ?1 IS NULL OR category = ?1 "
                                        "ORDER BY created_at DESC, id DESC LIMIT ?2 OFFSET ?3");
        bindOptional(query, 1, category);
        query.bind(2, sqlSize(limit));
        query.bind(3, sqlSize(offset));
        std::vector<protocol::CoreNotification> out;
        while (query.executeStep())
            out.push_back(readRow(query));
        return out;
    });
}

std::int32_t NotificationRepository::unreadCount() const
{
    return db_.read([](SQLite::Database& db) {
        return count32(
            db.execAndGet("SELECT COUNT(*) FROM notifications WHERE read_at IS NULL").getInt64());
    });
}

bool NotificationRepository::hasUnread(const std::string& eventType, Clock::time_point since) const
{
    return db_.read([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT 1 FROM notifications WHERE event_type = ?1 AND "
                                    "read_at IS NULL AND created_at >= ?2 LIMIT 1");
        query.bind(1, eventType);
        query.bind(2, utcText(since));
        return query.executeStep();
    });
}

bool NotificationRepository::markRead(std::int32_t id)
{
    return db_.write([&](SQLite::Database& db) {
        // coalesce keeps the time of the first reading. A row already read still counts as
        // updated, so the answer tells whether the id exists, not whether it was unread.
        SQLite::Statement update(db, "UPDATE notifications SET read_at = coalesce(read_at, ?1) "
                                     "WHERE id = ?2");
        update.bind(1, utcNowText());
        update.bind(2, id);
        return update.exec() > 0;
    });
}

std::int32_t NotificationRepository::markAllRead()
{
    return db_.write([&](SQLite::Database& db) {
        // Here the WHERE leaves out rows already read, so the count is of those newly marked.
        SQLite::Statement update(db, "UPDATE notifications SET read_at = ?1 WHERE read_at IS NULL");
        update.bind(1, utcNowText());
        return count32(update.exec());
    });
}

bool NotificationRepository::dismiss(std::int32_t id)
{
    return db_.write([&](SQLite::Database& db) {
        // Before the DELETE, as the key is read from the row itself. For an unknown id both
        // statements match nothing and the answer is false.
        retireKeys(db, "id = :id", utcNowText(), [id](SQLite::Statement& s) { s.bind(":id", id); });
        SQLite::Statement remove(db, "DELETE FROM notifications WHERE id = ?1");
        remove.bind(1, id);
        return remove.exec() > 0;
    });
}

std::int32_t NotificationRepository::dismissAll()
{
    return db_.write([&](SQLite::Database& db) {
        // The condition "1" holds for every row and has no values to bind.
        retireKeys(db, "1", utcNowText());
        return count32(db.exec("DELETE FROM notifications"));
    });
}

std::int32_t NotificationRepository::prune(Clock::time_point now)
{
    // Both ages run from created_at: an old notification read a moment ago can go at once, with no
    // fresh period from read_at.
    const std::string stale =
        "(read_at IS NOT NULL AND created_at < :readCutoff) OR created_at < :cutoff";
    // Worked out once and bound to both statements, so that they select the same rows and none is
    // deleted without its key being retired.
    const auto bindCutoffs = [readCutoff = utcText(now - kReadRetention),
                              cutoff = utcText(now - kRetention)](SQLite::Statement& s) {
        s.bind(":readCutoff", readCutoff);
        s.bind(":cutoff", cutoff);
    };
    return db_.write([&](SQLite::Database& db) {
        retireKeys(db, stale, utcText(now), bindCutoffs);
        SQLite::Statement remove(db, "DELETE FROM notifications WHERE " + stale);
        bindCutoffs(remove);
        const auto removed = remove.exec();
        // Keys retired just above carry `now` and stay. The rows removed here are not part of the
        // returned count.
        SQLite::Statement forget(db, "DELETE FROM notification_retired_keys WHERE retired_at < ?1");
        forget.bind(1, utcText(now - kRetention));
        forget.exec();
        return count32(removed);
    });
}

} // namespace vellumora::core::store
