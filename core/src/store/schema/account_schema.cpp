#include "core/store/schema/schema_steps.h"

#include "core/store/schema/engagement_schema.h"
#include "core/store/schema_sql.h"

namespace vellumora::core::store::schema {

// The library's account data.
//
// "libraries" holds the library row that the first-run set-up creates (one per installation; the
// copies, loans and contacts name it by id) with the configuration the library screens edit. Its
// name follows the installation's library name setting, which the bridge also writes.
//
// "sales" records each copy sold: the price, the buyer when one was chosen, and the book, kept so
// that the sale still names what was sold when the copy is deleted later. A sold copy stays in the
// copies table with the status "sold".
std::string accountStep()
{
    return std::string(R"SQL(
CREATE TABLE libraries (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    name                TEXT NOT NULL,
    description         TEXT,
    profile_type        TEXT NOT NULL DEFAULT 'individual',
    theme               TEXT,
    latitude            REAL,
    longitude           REAL,
    share_location      INTEGER NOT NULL DEFAULT 0,
    show_borrowed_books INTEGER NOT NULL DEFAULT 1,
    created_at          TEXT NOT NULL,
    updated_at          TEXT NOT NULL
);

CREATE TABLE sales (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    copy_id    INTEGER REFERENCES copies (id) ON DELETE SET NULL,
    book_id    INTEGER REFERENCES books (id) ON DELETE SET NULL,
    contact_id INTEGER REFERENCES contacts (id) ON DELETE SET NULL,
    sale_price REAL NOT NULL,
    notes      TEXT,
    sold_at    TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX sales_by_copy ON sales (copy_id);
CREATE INDEX sales_by_contact ON sales (contact_id);
)SQL") + watermarkTriggers("libraries") +
           watermarkTriggers("sales") +
           operationLogTriggers("sales", "sale",
                                {"id", "copy_id", "book_id", "contact_id", "sale_price", "notes",
                                 "sold_at", "created_at", "updated_at"}) +
           // Gamification and notification tables (engagement_schema.cpp); keep them last.
           gamificationTables() + notificationRetiredKeyTables();
}

} // namespace vellumora::core::store::schema
