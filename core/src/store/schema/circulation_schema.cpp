#include "core/store/schema/schema_steps.h"

#include "core/store/schema_sql.h"

namespace vellumora::core::store::schema {

// Collections, contacts and loans: what the library groups, who it lends to, and what is out.
//
// Collections are keyed by a text id (a random UUID) and hold books through collection_books;
// membership rows carry their own integer id only so the operation log can name them. Deleting a
// book or a collection drops its memberships.
//
// A contact's "library_owner_id" and a loan's "library_id" name the library row of a later schema
// step, so they carry no SQL foreign key (0 in a loan means none was given).
//
// A loan lends one copy to one contact. Dates are local calendar days ("YYYY-MM-DD"). At most one
// loan of a copy is active at a time, which the partial unique index enforces whatever the writer.
// Deleting a copy or a contact drops its loans; the contact repository refuses to delete a contact
// while one of its loans is active.
std::string circulationStep()
{
    return R"SQL(
CREATE TABLE collections (
    id          TEXT PRIMARY KEY,
    name        TEXT NOT NULL,
    description TEXT,
    source      TEXT NOT NULL DEFAULT 'manual',
    created_at  TEXT NOT NULL,
    updated_at  TEXT NOT NULL
);
CREATE INDEX collections_by_creation ON collections (created_at, id);

CREATE TABLE collection_books (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    collection_id TEXT NOT NULL REFERENCES collections (id) ON DELETE CASCADE,
    book_id       INTEGER NOT NULL REFERENCES books (id) ON DELETE CASCADE,
    added_at      TEXT NOT NULL,
    UNIQUE (collection_id, book_id)
);
CREATE INDEX collection_books_by_book ON collection_books (book_id, collection_id);

CREATE TABLE contacts (
    id               INTEGER PRIMARY KEY AUTOINCREMENT,
    contact_type     TEXT NOT NULL DEFAULT 'borrower'
                     CHECK (contact_type IN ('borrower', 'library')),
    name             TEXT NOT NULL,
    first_name       TEXT,
    email            TEXT,
    phone            TEXT,
    address          TEXT,
    street_address   TEXT,
    postal_code      TEXT,
    city             TEXT,
    country          TEXT,
    latitude         REAL,
    longitude        REAL,
    notes            TEXT,
    user_id          INTEGER,
    library_owner_id INTEGER,
    is_active        INTEGER NOT NULL DEFAULT 1,
    created_at       TEXT NOT NULL,
    updated_at       TEXT NOT NULL
);
CREATE INDEX contacts_by_name ON contacts (name COLLATE NOCASE, id);

CREATE TABLE loans (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    copy_id     INTEGER NOT NULL REFERENCES copies (id) ON DELETE CASCADE,
    contact_id  INTEGER NOT NULL REFERENCES contacts (id) ON DELETE CASCADE,
    library_id  INTEGER NOT NULL DEFAULT 0,
    loan_date   TEXT NOT NULL,
    due_date    TEXT NOT NULL,
    return_date TEXT,
    status      TEXT NOT NULL DEFAULT 'active',
    notes       TEXT,
    created_at  TEXT NOT NULL,
    updated_at  TEXT NOT NULL
);
CREATE UNIQUE INDEX loans_one_active_per_copy ON loans (copy_id) WHERE status = 'active';
CREATE INDEX loans_by_status ON loans (status, due_date);
CREATE INDEX loans_by_contact ON loans (contact_id, status);
)SQL" + watermarkTriggers("collections") +
           watermarkTriggers("collection_books") + watermarkTriggers("contacts") +
           watermarkTriggers("loans") +
           operationLogTriggers("collections", "collection",
                                {"id", "name", "description", "source", "created_at", "updated_at"},
                                "id") +
           operationLogTriggers("collection_books", "collection_book",
                                {"id", "collection_id", "book_id", "added_at"}) +
           operationLogTriggers("contacts", "contact",
                                {"id", "contact_type", "name", "first_name", "email", "phone",
                                 "address", "street_address", "postal_code", "city", "country",
                                 "latitude", "longitude", "notes", "user_id", "library_owner_id",
                                 "is_active", "created_at", "updated_at"}) +
           operationLogTriggers("loans", "loan",
                                {"id", "copy_id", "contact_id", "library_id", "loan_date",
                                 "due_date", "return_date", "status", "notes", "created_at",
                                 "updated_at"});
}

} // namespace vellumora::core::store::schema
