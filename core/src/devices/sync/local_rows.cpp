/*
 * Finds rows of the synced tables by identity and turns them into carried rows and into words a
 * person can read. find reads a live row, while deletedRow, waitingRow and rejectedRow rebuild one
 * from a stored payload; referenced tries these sources in that order, and words builds title,
 * name, path and display from what it gets. Queries with parameters go through statement, which
 * shares one prepared statement per SQL text, so a result must be read out before the same text is
 * asked for again. Matches between identities are followed by find and keyOf, not by the payload
 * lookups.
 */
#include "core/devices/sync/local_rows.h"

#include "core/store/row_rules.h"
#include "core/store/schema_sql.h"
#include "core/store/sql/sql_values.h"

#include <sqlite3.h>

#include <functional>

namespace vellumora::core::devices {

namespace {

// Deletes cascade a few levels at most (a book, its copies, their loans); a shelf's tree is
// followed this deep.
constexpr int kMaxDepth = 16;
// Matched identities lead to one another at most this far.
constexpr int kMaxMatchChain = 8;

// Builds a scalar subquery that turns the key held in a reference column into the identity of the
// row it points at. For row "t" and column book_id it selects the target's identity where the
// target's key equals t."book_id". The result is NULL both for an empty column and for a key that
// has no row.
std::string referenceIdentitySql(const SyncedTables& tables, const SyncedReference& reference,
                                 const std::string& row)
{
    const auto* target = tables.byTable(reference.table);
    const std::string value = row + "." + quoteIdentifier(reference.column);
    // The literal NULL still fills a place in the select list, so the positions find counts on do
    // not shift for a target without identities.
    if (!target || !target->hasIdentity())
        return "NULL";
    return "(SELECT r." + quoteIdentifier(target->identityColumn) + " FROM " +
           quoteIdentifier(target->table) + " r WHERE r." + quoteIdentifier(target->keyColumn()) +
           " = " + value + ")";
}

// The value must be a boolean or a number, as get<double> throws on other JSON types; sameValue
// checks the kinds before it calls this.
double numberOf(const RowJson& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    return value.get<double>();
}

// A missing key, a null and a non-string all give an empty string, so callers test for empty only.
// The contains check has to come first: operator[] on a const object needs the key to exist.
std::string text(const RowJson& values, const char* key)
{
    return values.contains(key) && values[key].is_string() ? values[key].get<std::string>()
                                                           : std::string();
}

std::string quoted(const std::string& title)
{
    return "\"" + title + "\"";
}

} // namespace

RowJson columnJson(const SQLite::Column& column)
{
    // SQLite types each value, not the column, so the type is asked for row by row. NULL and BLOB
    // both reach the default and become a JSON null.
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return column.getInt64();
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT:
        return column.getString();
    default:
        return nullptr;
    }
}

bool sameValue(const RowJson& a, const RowJson& b)
{
    // Null equals only null, never 0 or an empty text. Settling it first leaves real values for
    // the checks below.
    if (a.is_null() || b.is_null())
        return a.is_null() && b.is_null();
    // SQLite stores booleans as integers, so a carried true has to equal a stored 1. A number and
    // a text never match: 1 and "1" differ.
    const bool aNumber = a.is_number() || a.is_boolean();
    const bool bNumber = b.is_number() || b.is_boolean();
    if (aNumber || bNumber) {
        if (!aNumber || !bNumber)
            return false;
        // Whole values and booleans are compared as integers; when either side is a float, as in 1
        // against 1.0, both are compared as doubles and come out equal.
        if ((a.is_number_integer() || a.is_boolean()) && (b.is_number_integer() || b.is_boolean()))
            return static_cast<std::int64_t>(numberOf(a)) == static_cast<std::int64_t>(numberOf(b));
        return numberOf(a) == numberOf(b);
    }
    return a == b;
}

LocalRows::LocalRows(SQLite::Database& db, const SyncedTables& tables) : db_(db), tables_(tables) {}

SQLite::Statement& LocalRows::statement(const std::string& sql)
{
    // The SQL text is the key, so a second call with equal text returns the same object and ends
    // the first caller's cursor. Table and column names become part of the text, and values are
    // bound, which keeps the number of entries small.
    auto& slot = statements_[sql];
    if (!slot)
        slot = std::make_unique<SQLite::Statement>(db_, sql);
    // SQLite refuses new bindings on a statement that was stepped and not reset, so the reset
    // comes first. A reset keeps old bindings, hence the separate clearing.
    slot->reset();
    slot->clearBindings();
    return *slot;
}

std::string LocalRows::resolve(const std::string& identity)
{
    // The table is probed once; when it is empty, later calls return the identity without a query.
    if (!matches_)
        matches_ =
            db_.execAndGet("SELECT EXISTS (SELECT 1 FROM device_sync_matched)").getInt() != 0;
    if (!*matches_)
        return identity;
    // With c matched to b and b matched to a, the loop reads b, then a, finds no entry for a and
    // returns a. The step limit ends the walk should matches form a ring.
    std::string current = identity;
    for (int step = 0; step < kMaxMatchChain; ++step) {
        auto& query = statement("SELECT same_as FROM device_sync_matched WHERE uid = ?");
        query.bind(1, current);
        if (!query.executeStep())
            break;
        current = query.getColumn(0).getString();
    }
    return current;
}

void LocalRows::match(const std::string& identity, const std::string& sameAs)
{
    auto& insert = statement("INSERT OR REPLACE INTO device_sync_matched (uid, same_as) "
                             "VALUES (?, ?)");
    insert.bind(1, identity);
    insert.bind(2, sameAs);
    insert.exec();
    // A cached false from an earlier resolve would otherwise hide the match just written.
    matches_ = true;
}

std::optional<CarriedRow> LocalRows::deletedRow(const SyncedTable& table,
                                                const std::string& identity)
{
    // The identity is compared as given, without resolve. A row that was deleted, brought back and
    // deleted again has several entries, and the one with the highest id is used.
    auto& query = statement(std::string("SELECT payload FROM operation_log WHERE entity_type = ? "
                                        "AND operation = 'DELETE' AND json_extract(payload, '$.") +
                            store::LogPayload::identity + "') = ? ORDER BY id DESC LIMIT 1");
    query.bind(1, table.entityType);
    query.bind(2, identity);
    if (!query.executeStep())
        return std::nullopt;
    auto read =
        CarriedOperation::read(tables_, table.entityType, "DELETE", query.getColumn(0).getString());
    // A payload that cannot be read as an operation gives none, just like a missing entry.
    if (auto* op = std::get_if<CarriedOperation>(&read))
        return std::move(op->row);
    return std::nullopt;
}

std::optional<std::pair<std::string, CarriedRow>>
LocalRows::deletedRowNumbered(const SyncedTable& table, std::int64_t number)
{
    if (!table.textIdColumn.empty())
        return std::nullopt; // the log names such rows by their key, not by a number
    // The number is matched against entity_id, so it must be one this device gave. The identity is
    // returned with the row because the caller knew only the number.
    auto& query = statement("SELECT payload FROM operation_log WHERE entity_type = ? AND "
                            "operation = 'DELETE' AND entity_id = ? ORDER BY id DESC LIMIT 1");
    query.bind(1, table.entityType);
    query.bind(2, number);
    if (!query.executeStep())
        return std::nullopt;
    auto read =
        CarriedOperation::read(tables_, table.entityType, "DELETE", query.getColumn(0).getString());
    if (auto* op = std::get_if<CarriedOperation>(&read))
        return std::pair(op->identity, std::move(op->row));
    return std::nullopt;
}

std::optional<CarriedRow> LocalRows::waitingRow(const SyncedTable& table,
                                                const std::string& identity)
{
    // Deletes are left out since they bring no new row, and entries with a hold_reason are passed
    // over. The stored operation name is handed to read as it is, because the payload may belong
    // to an insert or an update.
    auto& query = statement("SELECT operation, payload FROM device_sync_inbox WHERE entity_uid = ? "
                            "AND entity_type = ? AND operation <> 'DELETE' AND hold_reason IS "
                            "NULL ORDER BY id DESC LIMIT 1");
    query.bind(1, identity);
    query.bind(2, table.entityType);
    if (!query.executeStep())
        return std::nullopt;
    auto read = CarriedOperation::read(tables_, table.entityType, query.getColumn(0).getString(),
                                       query.getColumn(1).getString());
    if (auto* op = std::get_if<CarriedOperation>(&read))
        return std::move(op->row);
    return std::nullopt;
}

std::optional<LocalRows::Found> LocalRows::find(const SyncedTable& table,
                                                const std::string& carried)
{
    if (!table.hasIdentity())
        return std::nullopt;
    const auto identity = resolve(carried);
    // The text depends only on the table's description, so it is built at the first lookup and
    // reused. It selects the rowid, then the columns, then one identity for each reference; the
    // reading loops below must keep that order.
    auto& sql = findSql_[table.table];
    if (sql.empty()) {
        sql = "SELECT t.rowid";
        for (const auto& column : table.columns)
            sql += ", t." + quoteIdentifier(column);
        for (const auto& reference : table.references)
            sql += ", " + referenceIdentitySql(tables_, reference, "t");
        sql += " FROM " + quoteIdentifier(table.table) + " t WHERE t." +
               quoteIdentifier(table.identityColumn) + " = ?";
    }
    auto& query = statement(sql);
    query.bind(1, identity);
    if (!query.executeStep())
        return std::nullopt;
    Found found;
    found.id = query.getColumn(0).getInt64();
    // Position 0 was the rowid. With three columns and one reference, 1 to 3 are the values and 4
    // is the referred row's identity.
    int at = 1;
    for (const auto& column : table.columns)
        found.row.values[column] = columnJson(query.getColumn(at++));
    // The column's own number stays in values, and the identity goes under the same column name in
    // references. No identity means the column is empty, its row is gone or its target has no
    // identities.
    for (const auto& reference : table.references) {
        const auto value = query.getColumn(at++);
        found.row.references[reference.column] =
            value.isNull() ? std::nullopt : std::optional(value.getString());
    }
    return found;
}

// Expects a table with an identity column, as this is not checked here the way find does. The key
// comes back as JSON because it can be a number or a text.
std::optional<RowJson> LocalRows::keyOf(const SyncedTable& table, const std::string& carried)
{
    const auto identity = resolve(carried);
    auto& query = statement("SELECT " + quoteIdentifier(table.keyColumn()) + " FROM " +
                            quoteIdentifier(table.table) + " WHERE " +
                            quoteIdentifier(table.identityColumn) + " = ?");
    query.bind(1, identity);
    if (!query.executeStep())
        return std::nullopt;
    return columnJson(query.getColumn(0));
}

std::optional<std::string> LocalRows::elsewhere(const SyncedTable& table,
                                                const std::string& identity)
{
    for (const auto& other : tables_.all()) {
        // Tables are told apart by address, so the table passed in must be the object held in
        // tables_; a copy of it would be searched as another table.
        if (&other == &table || !other.hasIdentity())
            continue;
        auto& query = statement("SELECT 1 FROM " + quoteIdentifier(other.table) + " WHERE " +
                                quoteIdentifier(other.identityColumn) + " = ?");
        query.bind(1, identity);
        if (query.executeStep())
            return other.entityType;
    }
    return std::nullopt;
}

// Only asks whether a log entry exists and never reads its payload, so it can be true where
// deletedRow gives none because the payload is unreadable.
bool LocalRows::deletedHere(const SyncedTable& table, const std::string& identity)
{
    auto& query = statement(std::string("SELECT 1 FROM operation_log WHERE entity_type = ? AND "
                                        "operation = 'DELETE' AND json_extract(payload, '$.") +
                            store::LogPayload::identity + "') = ? LIMIT 1");
    query.bind(1, table.entityType);
    query.bind(2, identity);
    return query.executeStep();
}

std::optional<CarriedRow> LocalRows::rejectedRow(const SyncedTable& table,
                                                 const std::string& identity)
{
    auto& query = statement("SELECT payload FROM device_sync_rejected WHERE uid = ? AND "
                            "entity_type = ?");
    query.bind(1, identity);
    query.bind(2, table.entityType);
    if (!query.executeStep())
        return std::nullopt;
    // Read as an insert because that is the kind of operation whose payload rejected keeps.
    auto read =
        CarriedOperation::read(tables_, table.entityType, "INSERT", query.getColumn(0).getString());
    if (auto* op = std::get_if<CarriedOperation>(&read))
        return std::move(op->row);
    return std::nullopt;
}

void LocalRows::rejected(const CarriedOperation& op)
{
    // The operation must have its table set, since the entity type comes from there. OR REPLACE
    // lets a later rejection take the place of one that conflicts with it.
    auto& keep = statement("INSERT OR REPLACE INTO device_sync_rejected (uid, entity_type, "
                           "payload, rejected_at) VALUES (?, ?, ?, ?)");
    keep.bind(1, op.identity);
    keep.bind(2, op.table->entityType);
    keep.bind(3, op.payload());
    keep.bind(4, store::utcNowText());
    keep.exec();
}

void LocalRows::forgetRejected(const std::string& identity)
{
    // Goes by identity alone, so an entry under any entity type is removed, whereas rejectedRow
    // asks for the type as well.
    auto& forget = statement("DELETE FROM device_sync_rejected WHERE uid = ?");
    forget.bind(1, identity);
    forget.exec();
}

// Walks the foreign keys the database itself declares with ON DELETE CASCADE, level by level, and
// only reads. For book 5 with copies 7 and 8 and loan 3 on copy 7, the keys go from [5] to [7,8]
// to [3], giving two copies and one loan. The row itself is not counted, but it is checked for
// being an active loan.
LocalRows::GoesWith LocalRows::goesWith(const SyncedTable& table, std::int64_t id)
{
    GoesWith goes;
    // The keys travel as one JSON array that json_each unpacks, so a single prepared statement
    // serves a list of any length.
    const auto activeAmong = [&](const SyncedTable& t, const RowJson& keys) {
        if (t.table != "loans")
            return false;
        auto& query = statement("SELECT 1 FROM loans WHERE status = 'active' AND id IN (SELECT "
                                "value FROM json_each(?)) LIMIT 1");
        query.bind(1, keys.dump());
        return query.executeStep();
    };
    // The row's key, as the columns referring to it hold it.
    auto& own = statement("SELECT " + quoteIdentifier(table.keyColumn()) + " FROM " +
                          quoteIdentifier(table.table) + " WHERE rowid = ?");
    own.bind(1, id);
    // No such row: the counts stay empty and activeLoan stays false.
    if (!own.executeStep())
        return goes;
    RowJson start = RowJson::array({columnJson(own.getColumn(0))});
    goes.activeLoan = activeAmong(table, start);

    // A lambda cannot name itself, so it is held in a std::function to allow the recursion.
    std::function<void(const SyncedTable&, const RowJson&, int)> follow =
        [&](const SyncedTable& parent, const RowJson& keys, int depth) {
            // The starting row is depth 0, so children are looked up for depths 0 to 15. The limit
            // also ends the walk if shelves ever refer to one another in a ring.
            if (depth >= kMaxDepth || keys.empty())
                return;
            for (const auto& child : tables_.all()) {
                auto& links = statement("SELECT \"from\" FROM pragma_foreign_key_list(?) WHERE "
                                        "\"table\" = ? AND on_delete = 'CASCADE'");
                links.bind(1, child.table);
                links.bind(2, parent.table);
                // The names are copied out first, because the recursive call asks for this same
                // statement and would reset it in the middle of the loop.
                std::vector<std::string> columns;
                while (links.executeStep())
                    columns.push_back(links.getColumn(0).getString());
                for (const auto& column : columns) {
                    auto& rows =
                        statement("SELECT " + quoteIdentifier(child.keyColumn()) + " FROM " +
                                  quoteIdentifier(child.table) + " WHERE " +
                                  quoteIdentifier(column) + " IN (SELECT value FROM json_each(?))");
                    rows.bind(1, keys.dump());
                    // Read to the end before recursing for the same reason: a table that refers to
                    // itself, such as tags, runs the same text again one level down.
                    RowJson found = RowJson::array();
                    while (rows.executeStep())
                        found.push_back(columnJson(rows.getColumn(0)));
                    if (found.empty())
                        continue;
                    goes.counts[child.entityType] += static_cast<std::int64_t>(found.size());
                    goes.activeLoan = goes.activeLoan || activeAmong(child, found);
                    follow(child, found, depth + 1);
                }
            }
        };
    follow(table, start, 0);
    return goes;
}

std::optional<CarriedRow> LocalRows::referenced(const SyncedTable& from, const CarriedRow& row,
                                                const std::string& column,
                                                const SyncedTable** table, bool* fromLog)
{
    const auto* reference = from.referenceOf(column);
    if (!reference)
        return std::nullopt;
    *table = tables_.byTable(reference->table);
    if (!*table)
        return std::nullopt;
    // Kept before the flag is overwritten. On entry it tells whether the row came from this
    // device's log; on return it tells the same of the row found, so a caller can pass it on to
    // the next step of a chain.
    const bool ownNumbers = *fromLog;
    const auto it = row.references.find(column);
    if (it != row.references.end() && it->second) {
        // A live row wins over logged or carried copies, which may be older. It resets the flag,
        // so numbers in the returned row are not looked up in the log later.
        if (auto found = find(**table, *it->second)) {
            *fromLog = false;
            return std::move(found->row);
        }
        if (auto gone = deletedRow(**table, *it->second)) {
            *fromLog = true;
            return gone;
        }
        // Not here yet: as the operation that brings it carries it, when one waits, or as it
        // came when the user rejected it here.
        *fromLog = false;
        if (auto waiting = waitingRow(**table, *it->second))
            return waiting;
        return rejectedRow(**table, *it->second);
    }
    // A row this device deleted with its parent names that parent by this device's number only
    // (a number from another device means nothing here).
    const auto number = row.values.find(column);
    if (ownNumbers && number != row.values.end() && number->is_number_integer())
        if (auto gone = deletedRowNumbered(**table, number->get<std::int64_t>()))
            return std::move(gone->second);
    return std::nullopt;
}

RowJson LocalRows::words(const SyncedTable& table, const CarriedRow& row)
{
    RowJson words = {{"entity_type", table.entityType}};
    // referenced sets this to the table of the row it found, which is how the step from a copy to
    // its book knows the copy's table.
    const SyncedTable* other = nullptr;
    // Starts false because nothing says whose numbers the given row holds. If a loan's copy is
    // found in the log the flag turns true, and the copy's book can then be found by number even
    // when the copy carries no identity for it.
    bool fromLog = false;
    // The book a row is about: its own, or that of the copy it names.
    std::optional<CarriedRow> book;
    if (table.table == "books")
        book = row;
    else if (auto direct = referenced(table, row, "book_id", &other, &fromLog))
        book = std::move(direct);
    else if (auto copy = referenced(table, row, "copy_id", &other, &fromLog))
        book = referenced(*other, *copy, "book_id", &other, &fromLog);
    if (book) {
        if (const auto title = text(book->values, "title"); !title.empty())
            words["title"] = title;
        if (const auto author = text(book->values, "author"); !author.empty())
            words["author"] = author;
    }
    // Joins the two parts with a space only when both are there: "Ann" and "Lee" give "Ann Lee",
    // and either one alone is used as it is. A row without first_name gives its name.
    const auto nameOf = [](const RowJson& values) {
        const auto first = text(values, "first_name");
        const auto name = text(values, "name");
        return first.empty() ? name : name.empty() ? first : first + " " + name;
    };
    // The book lookup may have left this true for a copy from the log; left so, numbers in the row
    // itself would be taken as this device's.
    fromLog = false;
    if (table.table == "contacts" || table.table == "tags" || table.table == "collections") {
        if (const auto name = nameOf(row.values); !name.empty())
            words["name"] = name;
    } else if (auto contact = referenced(table, row, "contact_id", &other, &fromLog)) {
        if (const auto name = nameOf(contact->values); !name.empty())
            words["name"] = name;
    } else if (auto collection = referenced(table, row, "collection_id", &other, &fromLog)) {
        if (const auto name = text(collection->values, "name"); !name.empty())
            words["collection"] = name;
    }

    // Runs only for a shelf with a name, so a path exists exactly when the name does, and the
    // display text below relies on that.
    if (table.table == "tags" && words.contains("name")) {
        // Where the shelf is (or would be): its parent's path here and its own name; a parent
        // not here is named as it comes (or came, when it was deleted or rejected here).
        std::string path = words["name"].get<std::string>();
        const auto parent = row.references.find("parent_id");
        fromLog = false;
        if (parent != row.references.end() && parent->second) {
            // With the parent here at "A > B" and the name C, the path is "A > B > C". With the
            // parent known only from a payload, just its own name is put in front, giving "B > C".
            if (const auto key = keyOf(table, *parent->second); key && key->is_number_integer())
                path = store::RowRules::shelfPath(db_, key->get<std::int64_t>()) + " > " + path;
            else if (auto away = referenced(table, row, "parent_id", &other, &fromLog);
                     away && !text(away->values, "name").empty())
                path = text(away->values, "name") + " > " + path;
        }
        words["path"] = path;
    }

    // Both have a fallback, so the display line reads well with parts unknown: a loan gives a loan
    // of "Emma" to Ann, or just a loan of a book.
    const std::string title = words.contains("title") ? quoted(words["title"]) : "a book";
    const std::string name = words.contains("name") ? words["name"].get<std::string>() : "";
    std::string display;
    if (table.table == "books")
        display = title + (words.contains("author") ? " by " + words["author"].get<std::string>()
                                                    : std::string());
    else if (table.table == "copies")
        display = "a copy of " + title;
    else if (table.table == "book_notes")
        display = "a note on " + title;
    else if (table.table == "loans")
        display = "a loan of " + title + (name.empty() ? std::string() : " to " + name);
    else if (table.table == "sales")
        display = "a sale of " + title;
    else if (table.table == "collection_books")
        display = title + " in " +
                  (words.contains("collection") ? quoted(words["collection"]) : "a collection");
    else if (table.table == "contacts")
        display = name.empty() ? "a contact" : name;
    else if (table.table == "tags")
        display = name.empty() ? "a shelf" : "the shelf " + words["path"].get<std::string>();
    else if (table.table == "collections")
        display = name.empty() ? "a collection" : "the collection " + name;
    else
        display = "a " + table.entityType;
    words["display"] = display;
    return words;
}

} // namespace vellumora::core::devices

namespace vellumora::core::devices {

// Only a row that is here now is named: find does not look in the log, the inbox or the rejected
// rows, so an identity known only there gives null.
RowJson LocalRows::referenceWords(const SyncedTable& table, const std::string& column,
                                  const RowJson& identity)
{
    const auto* reference = table.referenceOf(column);
    const auto* target = reference ? tables_.byTable(reference->table) : nullptr;
    if (!target || !identity.is_string())
        return nullptr;
    const auto found = find(*target, identity.get<std::string>());
    if (!found)
        return nullptr;
    // A shelf is named by its whole path, as its name alone would not tell apart shelves of the
    // same name under different parents.
    if (target->table == "tags")
        return RowJson(store::RowRules::shelfPath(db_, found->id));
    const auto named = words(*target, found->row);
    // Title comes first, so a row that has both, such as a loan with its book and its contact, is
    // named by the book.
    for (const char* key : {"title", "name"})
        if (named.contains(key))
            return named[key];
    return nullptr;
}

} // namespace vellumora::core::devices
