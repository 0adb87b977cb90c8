#include "core/store/schema/schema_steps.h"

#include "core/store/schema_sql.h"

namespace vellumora::core::store::schema {

const std::vector<std::string>& firstBookLogColumns()
{
    static const std::vector<std::string> columns = {"id",
                                                     "title",
                                                     "author",
                                                     "isbn",
                                                     "summary",
                                                     "publisher",
                                                     "publication_year",
                                                     "cover_url",
                                                     "large_cover_url",
                                                     "reading_status",
                                                     "shelf_position",
                                                     "user_rating",
                                                     "subjects",
                                                     "created_at",
                                                     "updated_at",
                                                     "finished_reading_at",
                                                     "started_reading_at",
                                                     "owned",
                                                     "price",
                                                     "digital_formats",
                                                     "private",
                                                     "page_count",
                                                     "added_at"};
    return columns;
}

// The operation log records every change of the user's data, written by triggers inside the
// writer's own transaction, so no writer (bridge call, local API, restore merge) can forget it.
// Device sync reads it; the log viewer and the statistics count it. Not user data itself: no
// watermark triggers.
//
// Notifications are what happened that the user should hear of (requests, loan reminders...).
// They are the core's own bookkeeping, not catalogue data: no watermark or log triggers.
std::string operationLogStep()
{
    return R"SQL(
CREATE TABLE operation_log (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    entity_type   TEXT NOT NULL,
    entity_id     INTEGER NOT NULL,
    operation     TEXT NOT NULL,
    payload       TEXT,
    status        TEXT NOT NULL DEFAULT 'applied',
    error_message TEXT,
    pinned        INTEGER NOT NULL DEFAULT 0,
    created_at    TEXT NOT NULL
);
CREATE INDEX operation_log_by_type ON operation_log (entity_type, id);
CREATE INDEX operation_log_by_status ON operation_log (status, id);
CREATE INDEX operation_log_by_time ON operation_log (created_at);

CREATE TABLE notifications (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    event_type  TEXT NOT NULL,
    category    TEXT NOT NULL,
    title       TEXT NOT NULL,
    body        TEXT,
    entity_type TEXT,
    entity_id   TEXT,
    -- Makes a notification that may be raised again (a loan reminder each check) unique.
    dedupe_key  TEXT UNIQUE,
    read_at     TEXT,
    created_at  TEXT NOT NULL
);
CREATE INDEX notifications_by_category ON notifications (category, id);
CREATE INDEX notifications_unread ON notifications (read_at);
)SQL" + operationLogTriggers("books", "book", firstBookLogColumns()) +
           operationLogTriggers("book_notes", "note",
                                {"id", "book_id", "content", "page", "created_at", "updated_at"}) +
           operationLogTriggers("tags", "tag",
                                {"id", "name", "parent_id", "created_at", "updated_at"});
}

} // namespace vellumora::core::store::schema
