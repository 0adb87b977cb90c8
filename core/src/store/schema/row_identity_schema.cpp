#include "core/store/schema/schema_steps.h"

#include "core/base/core_error.h"
#include "core/store/schema_sql.h"
#include "core/store/sql/row_identity.h"

#include <SQLiteCpp/Statement.h>

#include <regex>

namespace vellumora::core::store::schema {

namespace {

// A synced table keyed by an integer, as it stands at this step.
struct IdentityTable
{
    std::string table;
    std::string entityType;
    std::string createdColumn;
    std::vector<std::string> columns;
    std::vector<LogReference> references;
};

const std::vector<IdentityTable>& identityTables()
{
    static const std::vector<IdentityTable> tables = [] {
        std::vector<std::string> bookColumns = firstBookLogColumns();
        bookColumns.push_back("language");
        return std::vector<IdentityTable>{
            {"books", "book", "created_at", bookColumns, {}},
            {"book_notes",
             "note",
             "created_at",
             {"id", "book_id", "content", "page", "created_at", "updated_at"},
             {{"book_id", "books"}}},
            {"tags",
             "tag",
             "created_at",
             {"id", "name", "parent_id", "created_at", "updated_at"},
             {{"parent_id", "tags"}}},
            {"copies",
             "copy",
             "created_at",
             {"id", "book_id", "library_id", "acquisition_date", "notes", "status", "is_temporary",
              "price", "lender_display_name", "lender_peer_id", "borrow_due_date", "borrow_source",
              "created_at", "updated_at"},
             {{"book_id", "books"}}},
            {"collection_books",
             "collection_book",
             "added_at",
             {"id", "collection_id", "book_id", "added_at"},
             {{"collection_id", "collections", true}, {"book_id", "books"}}},
            {"contacts",
             "contact",
             "created_at",
             {"id", "contact_type", "name", "first_name", "email", "phone", "address",
              "street_address", "postal_code", "city", "country", "latitude", "longitude", "notes",
              "user_id", "library_owner_id", "is_active", "created_at", "updated_at"},
             {}},
            {"loans",
             "loan",
             "created_at",
             {"id", "copy_id", "contact_id", "library_id", "loan_date", "due_date", "return_date",
              "status", "notes", "created_at", "updated_at"},
             {{"copy_id", "copies"}, {"contact_id", "contacts"}}},
            {"sales",
             "sale",
             "created_at",
             {"id", "copy_id", "book_id", "contact_id", "sale_price", "notes", "sold_at",
              "created_at", "updated_at"},
             {{"copy_id", "copies"}, {"book_id", "books"}, {"contact_id", "contacts"}}},
        };
    }();
    return tables;
}

// The UPDATE triggers of `table` (any other step's too), as stored.
std::vector<std::pair<std::string, std::string>> updateTriggersOf(SQLite::Database& db,
                                                                  const std::string& table)
{
    static const std::regex onUpdate(R"(^\s*CREATE\s+TRIGGER\s+\S+\s+(BEFORE|AFTER)\s+UPDATE\b)",
                                     std::regex::icase);
    SQLite::Statement query(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'trigger' AND "
                                "tbl_name = ? ORDER BY rowid");
    query.bind(1, table);
    std::vector<std::pair<std::string, std::string>> found;
    while (query.executeStep()) {
        auto sql = query.getColumn(1).getString();
        if (std::regex_search(sql, onUpdate))
            found.emplace_back(query.getColumn(0).getString(), std::move(sql));
    }
    return found;
}

// ALTER TABLE cannot add a column whose default is worked out for each row. The default of the
// identity column, added as plain text and filled for every row, is declared in the table's
// stored definition instead, as SQLite documents for changing a default; no stored row changes.
void declareNewRowIdentities(SQLite::Database& db, const std::string& table)
{
    SQLite::Statement read(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?");
    read.bind(1, table);
    if (!read.executeStep())
        throw CoreError("The table " + table + " is missing");
    std::string sql = read.getColumn(0).getString();
    // ADD COLUMN writes the column after the last one, before any table constraint.
    const std::string added = std::string(", ") + kIdentityColumn + " TEXT";
    const auto at = sql.rfind(added);
    const auto next =
        at == std::string::npos ? at : sql.find_first_not_of(" \n", at + added.size());
    if (next == std::string::npos || (sql[next] != ',' && sql[next] != ')'))
        throw CoreError("The table " + table + " has a definition this upgrade does not know");
    sql.replace(at, added.size(),
                added + " NOT NULL DEFAULT (" + std::string(kNewRowIdentitySql) + ")");
    db.exec("PRAGMA writable_schema = ON");
    SQLite::Statement write(db, "UPDATE sqlite_schema SET sql = ? WHERE type = 'table' AND "
                                "name = ?");
    write.bind(1, sql);
    write.bind(2, table);
    write.exec();
    db.exec("PRAGMA writable_schema = RESET");
}

void giveIdentities(SQLite::Database& db, const IdentityTable& t)
{
    db.exec("ALTER TABLE " + t.table + " ADD COLUMN " + kIdentityColumn + " TEXT");
    // Giving identities changes no user data: nothing may log, journal or mark it.
    const auto triggers = updateTriggersOf(db, t.table);
    for (const auto& [name, sql] : triggers)
        db.exec("DROP TRIGGER \"" + name + "\"");
    db.exec("UPDATE " + t.table + " SET " + kIdentityColumn + " = " + kDerivedRowIdentityFunction +
            "('" + t.entityType + "', " + t.createdColumn +
            ", r.rank) FROM (SELECT id AS row_id, row_number() OVER (PARTITION BY " +
            t.createdColumn + " ORDER BY id) - 1 AS rank FROM " + t.table + ") r WHERE " + t.table +
            ".id = r.row_id");
    for (const auto& [name, sql] : triggers)
        db.exec(sql);
    declareNewRowIdentities(db, t.table);
    db.exec("CREATE UNIQUE INDEX " + t.table + "_by_uid ON " + t.table + " (" + kIdentityColumn +
            ")");
}

// Operations this device queued for its linked devices before: those of a row that is still
// here (its number is never given again) are sent with its identity and those of the rows it
// refers to. A deletion's row is gone; the receiver holds it for the user.
void completeQueuedOperations(SQLite::Database& db, const IdentityTable& t)
{
    std::string set =
        std::string("json_set(o.payload, '$.") + LogPayload::identity + "', t." + kIdentityColumn;
    for (const auto& reference : t.references) {
        const std::string value = "json_extract(o.payload, '$." + reference.column + "')";
        set += std::string(", '$.") + LogPayload::referencePrefix + reference.column + "', " +
               (reference.textKeyed ? value
                                    : "(SELECT r." + std::string(kIdentityColumn) + " FROM " +
                                          reference.table + " r WHERE r.id = " + value + ")");
    }
    set += ")";
    db.exec("UPDATE device_sync_outbox AS o SET payload = " + set + " FROM " + t.table +
            " t WHERE o.entity_type = '" + t.entityType +
            "' AND o.operation <> 'DELETE' AND t.id = o.entity_id AND json_valid(o.payload)");
}

void giveRowsIdentities(SQLite::Database& db)
{
    addDerivedRowIdentityFunction(db.getHandle());
    std::string triggers;
    for (const auto& table : identityTables()) {
        giveIdentities(db, table);
        completeQueuedOperations(db, table);
        triggers +=
            identityLogTriggers(table.table, table.entityType, table.columns, table.references);
    }
    triggers += identityLogTriggers(
        "collections", "collection",
        {"id", "name", "description", "source", "created_at", "updated_at"}, {}, "id");
    db.exec(triggers);
    db.exec(std::string("UPDATE device_sync_outbox SET payload = json_set(payload, '$.") +
            LogPayload::identity + "', json_extract(payload, '$." + LogPayload::textKey +
            "')) WHERE entity_type = 'collection' AND json_valid(payload)");
}

} // namespace

// Every synced row gets an identity (kIdentityColumn, or the text key of a table keyed by text),
// the same on every device that holds the row, given when the row is made and kept by the
// clone and the restores; devices apply an operation to their own row of that identity, never by
// number. The operation log's entries carry it, with the identities of the rows a row refers to,
// a deletion the whole row and an update the row as it was before (schema_sql.h).
//
// Rows already there get identities derived from what every device holds alike for them
// (sql/row_identity.h). What waits in the review from before cannot be placed safely: it is held
// with the reason "before_identities" (hold_reason), for the user to reject. Every linked device
// is sent the library again (backfilled), which its rows already there take as no change.
//
// A decision on a conflict is sent to the device the operation came from; the time of each of
// ours is kept (device_sync_decisions) until that device's matching decision or change settles
// it, so that two decisions taken at once end the same way on both.
SchemaStep rowIdentityStep()
{
    std::string sql;
    for (const char* table : {"books", "book_notes", "tags", "copies", "collections",
                              "collection_books", "contacts", "loans", "sales"})
        for (const char* event : {"insert", "update", "delete"})
            sql += std::string("DROP TRIGGER ") + table + "_oplog_" + event + ";\n";
    sql += R"SQL(
ALTER TABLE device_sync_inbox ADD COLUMN entity_uid TEXT;
ALTER TABLE device_sync_inbox ADD COLUMN hold_reason TEXT;
UPDATE device_sync_inbox SET hold_reason = 'before_identities';
CREATE INDEX device_sync_inbox_by_row ON device_sync_inbox (entity_uid, device_id);

CREATE TABLE device_sync_decisions (
    device_id  INTEGER NOT NULL REFERENCES linked_devices (id) ON DELETE CASCADE,
    entity_uid TEXT NOT NULL,
    decided_at TEXT NOT NULL,
    PRIMARY KEY (device_id, entity_uid)
) WITHOUT ROWID;

UPDATE linked_devices SET backfilled = 0;
)SQL";
    return {sql, &giveRowsIdentities};
}

} // namespace vellumora::core::store::schema
