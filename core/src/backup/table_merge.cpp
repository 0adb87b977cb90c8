/*
 * Copies rows of an attached database, schema `archive`, into the same-named tables of `main`, one
 * rule to a call of mergeTable. A row has its references translated to live ids, is looked up by
 * the rule's key, and is inserted when the library has no match. MergedIds carries the
 * archive-to-live ids from one call to the next, so a referenced table must be merged before the
 * tables that point at it; otherwise their rows count as orphans. Column lists are taken from both
 * schemas at run time, which lets an archive with fewer columns merge too.
 */
#include "core/backup/table_merge.h"

#include "core/backup/library_counts.h"
#include "core/store/sql/sql_text.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace vellumora::core::backup {

namespace {

// The names, each put in `each` at its '@' and quoted (they come from the rules and the schema
// itself, never from outside input; quoted all the same).
std::string joined(const std::vector<std::string>& names, const std::string& each,
                   const std::string& separator)
{
    std::string out;
    for (const auto& name : names) {
        if (!out.empty())
            out += separator;
        std::string item = each;
        // `each` must contain an '@', since replace throws on npos. Names a and b with "@ IS ?"
        // and " AND " give a IS ? AND b IS ?, the names quoted.
        item.replace(item.find('@'), 1, store::quotedIdentifier(name));
        out += item;
    }
    return out;
}

// Texts are appended, not built as "x" + text: GCC 12 mistakes the latter for an overflow at -O3.
std::string tagged(char tag, const std::string& text)
{
    std::string out(1, tag);
    out += text;
    return out;
}

// A map key for ids that are not integers. The leading tag keeps types apart: the text 12 becomes
// "t12" and the blob with the same bytes "b12", so neither finds the other's id.
std::string encoded(const SqlValue& value)
{
    switch (value.type) {
    case SQLITE_INTEGER:
        return tagged('i', std::to_string(value.integer));
    case SQLITE_FLOAT:
        return tagged('f', std::to_string(value.real));
    case SQLITE_NULL:
        return "n";
    default:
        return std::string(value.type == SQLITE_TEXT ? "t" : "b") + value.bytes;
    }
}

// Keeps the storage class SQLite reports for the value, not the declared type of the column, so
// that bind can write back the same kind of value.
SqlValue read(const SQLite::Statement& row, int index)
{
    const auto column = row.getColumn(index);
    SqlValue value;
    value.type = column.getType();
    if (value.type == SQLITE_INTEGER)
        value.integer = column.getInt64();
    else if (value.type == SQLITE_FLOAT)
        value.real = column.getDouble();
    else if (value.type == SQLITE_TEXT)
        value.bytes = column.getString();
    else if (value.type == SQLITE_BLOB)
        value.bytes.assign(static_cast<const char*>(column.getBlob()),
                           static_cast<std::size_t>(column.getBytes()));
    return value;
}

void bind(SQLite::Statement& stmt, int index, const SqlValue& value)
{
    switch (value.type) {
    case SQLITE_INTEGER:
        stmt.bind(index, value.integer);
        break;
    case SQLITE_FLOAT:
        stmt.bind(index, value.real);
        break;
    case SQLITE_TEXT:
        stmt.bind(index, value.bytes);
        break;
    // The data pointer of an empty string is not null, so an empty blob is bound as an empty blob
    // and does not turn into NULL.
    case SQLITE_BLOB:
        stmt.bind(index, value.bytes.data(), static_cast<int>(value.bytes.size()));
        break;
    default:
        stmt.bind(index);
    }
}

struct Column
{
    std::string name;
    std::string type;
    // 0 outside the primary key, else the column's place in it, counted from 1.
    int pk = 0;
};

std::vector<Column> columnsOf(SQLite::Database& db, const std::string& schema,
                              const std::string& table)
{
    std::vector<Column> columns;
    SQLite::Statement info(db, "PRAGMA " + schema + ".table_info(" +
                                   store::quotedIdentifier(table) + ")");
    // table_info leaves out generated columns, which an INSERT may not name. The schema name goes
    // into the SQL as it stands, so it must be a plain identifier.
    while (info.executeStep())
        columns.push_back({info.getColumn(1).getString(), info.getColumn(2).getString(),
                           info.getColumn(5).getInt()});
    return columns;
}

bool withoutRowid(SQLite::Database& db, const std::string& table)
{
    SQLite::Statement query(db, "SELECT sql FROM main.sqlite_master WHERE type = 'table' AND "
                                "name = ?");
    query.bind(1, table);
    if (!query.executeStep())
        return false;
    // sqlite_master keeps the CREATE text in the case it was written in, hence the upper-casing
    // before the search.
    std::string sql = query.getColumn(0).getString();
    for (auto& c : sql)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return sql.find("WITHOUT ROWID") != std::string::npos;
}

// What the merge needs to know of a table: the columns both sides have, and the column that
// identifies a row (its single-column primary key) with whether it is the rowid, which the
// library gives anew.
struct Shape
{
    std::vector<std::string> copied;
    std::optional<std::string> identity;
    bool newIdentity = false;
    bool ordered = true;
};

Shape shapeOf(SQLite::Database& db, const std::string& table)
{
    const auto live = columnsOf(db, "main", table);
    const auto archive = columnsOf(db, "archive", table);
    Shape shape;
    shape.ordered = !withoutRowid(db, table);
    const auto pkCount =
        std::count_if(live.begin(), live.end(), [](const Column& c) { return c.pk > 0; });
    for (const auto& column : live) {
        // A column the archive lacks stays out of the INSERT, so new rows get the library's
        // default for it.
        if (std::none_of(archive.begin(), archive.end(),
                         [&](const Column& a) { return a.name == column.name; }))
            continue;
        // With a composite key no column identifies a row alone: identity stays empty, the key
        // columns are copied like the others, and no ids are recorded for the table.
        if (column.pk > 0 && pkCount == 1) {
            shape.identity = column.name;
            std::string type = column.type;
            for (auto& c : type)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // Only the exact type INTEGER makes a primary key the rowid; INT does not. Such an id
            // is not copied, because the archive's 5 may already be another row here. For live (id
            // INTEGER PRIMARY KEY, name, note) and archive (id, name), copied is just name and
            // identity is id.
            shape.newIdentity = type == "INTEGER" && shape.ordered;
            if (shape.newIdentity)
                continue;
        }
        shape.copied.push_back(column.name);
    }
    return shape;
}

int indexIn(const std::vector<std::string>& names, const std::string& name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

} // namespace

SqlValue integerValue(std::int64_t value)
{
    SqlValue v;
    v.type = SQLITE_INTEGER;
    v.integer = value;
    return v;
}

void MergedIds::record(const std::string& table, const SqlValue& archiveId, const SqlValue& liveId)
{
    // Recording the same archive id again replaces the earlier live id. Integers have their own
    // map, which spares them the text encoding; find must choose between the maps by the same
    // test.
    auto& ids = ids_[table];
    if (archiveId.type == SQLITE_INTEGER)
        ids.integers[archiveId.integer] = liveId;
    else
        ids.others[encoded(archiveId)] = liveId;
}

void MergedIds::record(const std::string& table, std::int64_t archiveId, std::int64_t liveId)
{
    ids_[table].integers[archiveId] = integerValue(liveId);
}

void MergedIds::reserve(const std::string& table, std::size_t rows)
{
    ids_[table].integers.reserve(rows);
}

std::optional<SqlValue> MergedIds::find(const std::string& table, const SqlValue& archiveId) const
{
    const auto byTable = ids_.find(table);
    // No entry for the table and no entry for the id give the same answer, and mergeTable treats
    // both as an orphan.
    if (byTable == ids_.end())
        return std::nullopt;
    const auto& ids = byTable->second;
    if (archiveId.type == SQLITE_INTEGER) {
        const auto it = ids.integers.find(archiveId.integer);
        return it == ids.integers.end() ? std::nullopt : std::optional(it->second);
    }
    const auto it = ids.others.find(encoded(archiveId));
    return it == ids.others.end() ? std::nullopt : std::optional(it->second);
}

// Looks at one schema only, so a rule has to be asked about both sides separately. An empty key
// never applies: it could not tell one row from another.
bool ruleApplies(SQLite::Database& db, const MergeRule& rule, const std::string& schema)
{
    if (rule.key.empty() || !tableExists(db, rule.table, schema))
        return false;
    const auto columns = columnsOf(db, schema, rule.table);
    auto has = [&](const std::string& name) {
        return std::any_of(columns.begin(), columns.end(),
                           [&](const Column& c) { return c.name == name; });
    };
    return std::all_of(rule.key.begin(), rule.key.end(), has) &&
           std::all_of(rule.references.begin(), rule.references.end(),
                       [&](const auto& reference) { return has(reference.first); });
}

void mergeTable(SQLite::Database& db, const MergeRule& rule, MergedIds& ids, MergeResult& result)
{
    if (!tableExists(db, rule.table, "main") || !tableExists(db, rule.table, "archive"))
        return; // nothing to merge into, or nothing to merge
    const auto shape = shapeOf(db, rule.table);
    std::vector<int> keyAt, referenceAt;
    for (const auto& column : rule.key)
        keyAt.push_back(indexIn(shape.copied, column));
    for (const auto& reference : rule.references)
        referenceAt.push_back(indexIn(shape.copied, reference.first));
    // -1 marks a column that is not copied: missing on either side, or the rowid key itself. The
    // table is then reported as skipped before a row is touched, and the positions used below are
    // valid indexes.
    if (rule.key.empty() || std::count(keyAt.begin(), keyAt.end(), -1) ||
        std::count(referenceAt.begin(), referenceAt.end(), -1)) {
        result.skippedTables.push_back(rule.table);
        return;
    }

    const std::string table = store::quotedIdentifier(rule.table);
    // The literal NULL keeps column 0 filled when there is no identity, so the copied columns
    // start at 1 either way.
    const std::string identity = shape.identity ? store::quotedIdentifier(*shape.identity) : "NULL";
    // Rowid order matters for a table that refers to itself: a row finds its parent in `ids` only
    // if the parent was read earlier. A WITHOUT ROWID table has no such column to sort by.
    SQLite::Statement rows(db, "SELECT " + identity + ", " + joined(shape.copied, "@", ", ") +
                                   " FROM archive." + table +
                                   (shape.ordered ? " ORDER BY rowid" : ""));
    // IS instead of =, so that a NULL in the key matches a NULL in the library.
    SQLite::Statement find(db, "SELECT " + identity + " FROM main." + table + " WHERE " +
                                   joined(rule.key, "@ IS ?", " AND ") + " LIMIT 1");
    std::string placeholders;
    for (std::size_t i = 0; i < shape.copied.size(); ++i)
        placeholders += i ? ", ?" : "?";
    // The library's own constraints win: a row that would break one is left out.
    SQLite::Statement insert(db, "INSERT OR IGNORE INTO main." + table + " (" +
                                     joined(shape.copied, "@", ", ") + ") VALUES (" + placeholders +
                                     ")");

    auto findLive = [&](const std::vector<SqlValue>& values) -> std::optional<SqlValue> {
        for (std::size_t k = 0; k < keyAt.size(); ++k)
            bind(find, static_cast<int>(k + 1), values[static_cast<std::size_t>(keyAt[k])]);
        std::optional<SqlValue> found;
        if (find.executeStep())
            found = read(find, 0);
        // The value is read before the reset, which ends the row; without the reset the next bind
        // would fail.
        find.reset();
        return found;
    };

    while (rows.executeStep()) {
        const SqlValue archiveId = read(rows, 0);
        std::vector<SqlValue> values;
        values.reserve(shape.copied.size());
        for (std::size_t i = 0; i < shape.copied.size(); ++i)
            values.push_back(read(rows, static_cast<int>(i + 1)));

        // References are translated before the key lookup, since a key may include one. If archive
        // author 7 was recorded as live 42, the value becomes 42 and is compared and inserted as
        // 42. NULL refers to nothing and passes unchanged.
        bool orphan = false;
        for (std::size_t r = 0; r < rule.references.size() && !orphan; ++r) {
            auto& value = values[static_cast<std::size_t>(referenceAt[r])];
            if (value.type == SQLITE_NULL)
                continue;
            if (const auto live = ids.find(rule.references[r].second, value))
                value = *live;
            else
                orphan = true;
        }
        // The row's own id is not recorded, so rows that refer to it become orphans in turn.
        if (orphan) {
            ++result.orphans[rule.table];
            continue;
        }

        // The library's row stays as it is and only its id is recorded. Rows added by this loop
        // are found as well, so two archive rows with equal keys end up as one live row.
        if (const auto live = findLive(values)) {
            if (shape.identity)
                ids.record(rule.table, archiveId, *live);
            continue;
        }
        for (std::size_t i = 0; i < values.size(); ++i)
            bind(insert, static_cast<int>(i + 1), values[i]);
        const int changed = insert.exec();
        insert.reset();
        if (changed == 0)
            continue; // left out by a constraint of the library; its children follow it out
        ++result.added[rule.table];
        // A rowid id must be read before another insert changes it. Any other id was copied, so it
        // is taken from `values`, where a key that is also a reference already holds its live id,
        // while archiveId still holds the old one.
        if (shape.identity)
            ids.record(
                rule.table, archiveId,
                shape.newIdentity
                    ? integerValue(db.getLastInsertRowid())
                    : values[static_cast<std::size_t>(indexIn(shape.copied, *shape.identity))]);
    }
}

} // namespace vellumora::core::backup
