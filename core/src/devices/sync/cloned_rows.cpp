#include "core/devices/sync/cloned_rows.h"

#include "core/devices/sync/cloned_table.h"
#include "core/devices/sync/copy_document.h"
#include "core/devices/sync/local_rows.h"
#include "core/devices/sync/operation_applier.h"
#include "core/store/row_rules.h"
#include "core/store/sql/set_wise_triggers.h"

#include <simdjson.h>

#include <algorithm>
#include <unordered_map>

namespace vellumora::core::devices {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

[[noreturn]] void refuse(const std::string& message)
{
    throw ClonedRows::Refused(message);
}

// A document value as a payload holds it; a blob ({"base64": …}) is no value of a synced column.
RowJson valueOf(element value, const std::string& table, const std::string& column)
{
    switch (value.type()) {
    case simdjson::dom::element_type::NULL_VALUE:
        return nullptr;
    case simdjson::dom::element_type::INT64:
        return value.get_int64().value_unsafe();
    case simdjson::dom::element_type::UINT64:
        return value.get_uint64().value_unsafe();
    case simdjson::dom::element_type::DOUBLE:
        return value.get_double().value_unsafe();
    case simdjson::dom::element_type::BOOL:
        return value.get_bool().value_unsafe();
    case simdjson::dom::element_type::STRING:
        return std::string(value.get_string().value_unsafe());
    default:
        refuse("The copy's \"" + column + "\" of \"" + table + "\" is not a plain value");
    }
}

// A key of one row as the rows referring to it hold it (a number or a text), as text.
std::string keyText(const RowJson& value)
{
    return value.is_string() ? "s:" + value.get<std::string>() : "n:" + value.dump();
}

// Writes one row; a reference the copy cannot resolve refuses the copy.
template <class Write> void place(const SyncedTable& table, Write write)
{
    try {
        write();
    } catch (const HeldOperation& held) {
        refuse("A row of the copy's \"" + table.table +
               "\" cannot be placed: " + held.reason().detail);
    } catch (const store::RowRuleBroken& broken) {
        refuse("A row of the copy's \"" + table.table + "\" breaks a rule: " + broken.what());
    }
}

} // namespace

namespace {

// Takes the rows of `table` one at a time through `applier`, as sync writes another device's
// rows; answers how many went in. This library's key of each row goes to `keys`.
std::int64_t takeOneByOne(
    SQLite::Database& connection, const SyncedTable& table, CopyDocument& document, LocalRows& rows,
    OperationApplier& applier,
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>>& identityOf,
    CopyKeys& keys)
{
    const auto* rowsOfTable = document.table(table.table);
    if (!rowsOfTable)
        return 0; // the copy has none of them
    const auto& names = rowsOfTable->columns;
    const auto at = [&](const std::string& name) {
        const auto found = std::find(names.begin(), names.end(), name);
        return found == names.end() ? names.size()
                                    : static_cast<std::size_t>(found - names.begin());
    };
    const auto identityAt = at(table.identityColumn);
    const auto keyAt = at(table.keyColumn());
    if (identityAt == names.size() || keyAt == names.size())
        refuse("The copy's \"" + table.table + "\" does not name its rows' identities");
    auto& identities = identityOf[table.table];
    // Into an empty table (a new installation's), no row of the copy can be here already.
    const bool empty =
        !connection.execAndGet("SELECT EXISTS (SELECT 1 FROM " + quoteIdentifier(table.table) + ")")
             .getInt();
    const auto keep = [&](element copyKey, const std::string& identity) {
        const auto here = rows.keyOf(table, identity);
        if (!here || !keys.add(copyKey, here->is_string() ? LocalKey(here->get<std::string>())
                                                          : LocalKey(here->get<std::int64_t>())))
            refuse("A row of the copy's \"" + table.table + "\" has no key");
    };
    // Rows that refer to a later row of their own table (a shelf under one made after it):
    // the reference is set once that row is in.
    std::vector<std::pair<std::string, CarriedRow>> later;
    std::vector<RowJson> values(names.size());
    std::vector<element> cellsOf(names.size());
    std::int64_t taken = 0;
    document.forEachRow(table.table, *rowsOfTable, [&](array cells) {
        if (cells.size() != names.size())
            refuse("A row of the copy's \"" + table.table + "\" is not one of its columns");
        std::size_t column = 0;
        for (element cell : cells) {
            values[column] = valueOf(cell, table.table, names[column]);
            cellsOf[column] = cell;
            ++column;
        }
        if (!values[identityAt].is_string() || values[identityAt].get<std::string>().empty())
            refuse("A row of the copy's \"" + table.table + "\" has no identity");
        const auto identity = values[identityAt].get<std::string>();
        identities.emplace(keyText(values[keyAt]), identity);

        CarriedRow carried;
        for (const auto& name : table.columns) {
            const auto i = at(name);
            carried.values[name] = i == names.size() ? RowJson(nullptr) : values[i];
        }
        for (const auto& reference : table.references) {
            const auto& value = carried.values[reference.column];
            if (value.is_null()) {
                carried.references[reference.column] = std::nullopt;
                continue;
            }
            const auto& parents = identityOf[reference.table];
            const auto parent = parents.find(keyText(value));
            carried.references[reference.column] =
                parent == parents.end() ? std::nullopt : std::optional(parent->second);
        }
        if (!empty && rows.find(table, identity)) {
            keep(cellsOf[keyAt], identity);
            return; // that row is here already
        }
        std::optional<CarriedRow> deferred;
        for (const auto& reference : table.references)
            if (reference.table == table.table && !carried.references[reference.column] &&
                !carried.values[reference.column].is_null()) {
                if (!deferred)
                    deferred = carried;
                carried.values[reference.column] = nullptr;
            }
        place(table, [&] { applier.insert(table, identity, carried); });
        keep(cellsOf[keyAt], identity);
        if (deferred)
            later.emplace_back(identity, std::move(*deferred));
        ++taken;
    });
    for (auto& [identity, row] : later) {
        std::vector<std::string> referring;
        for (const auto& reference : table.references) {
            if (reference.table != table.table || row.references[reference.column])
                continue;
            const auto parent = identities.find(keyText(row.values[reference.column]));
            if (parent != identities.end())
                row.references[reference.column] = parent->second;
            referring.push_back(reference.column);
        }
        place(table, [&] { applier.update(table, identity, row, referring); });
    }
    return taken;
}

// The copy's rows are the source's own, not changes made here: the operation log does not
// record them (nor sends them to the linked devices, the source among them). While they go in,
// the per-row AFTER triggers of the tables written in bulk are set aside (inside the
// transaction: a rollback brings them back with everything else), and what the others would
// have written (the change watermark, the catalogue journal) is written once for all the new
// rows (store/sql/set_wise_triggers.h). A table with a trigger that cannot be restated keeps
// its triggers but the log's and the watermark's, which are set aside by name.
class SetAsideTriggers
{
public:
    explicit SetAsideTriggers(SQLite::Database& db) : db_(db) {}

    void setAside(const std::string& table)
    {
        const auto quoted = quoteIdentifier(table);
        Table aside{table,
                    db_.execAndGet("SELECT ifnull(max(rowid), 0) FROM " + quoted).getInt64()};
        if (auto restated = store::setWiseTriggers(db_, table, store::RowEvent::Insert))
            aside.restated = std::move(*restated);
        std::vector<std::string> names = {table + "_oplog_update", table + "_changed_update"};
        if (aside.restated.empty())
            names.insert(names.end(), {table + "_oplog_insert", table + "_changed_insert"});
        for (const auto& trigger : aside.restated)
            db_.exec("DROP TRIGGER " + quoteIdentifier(trigger.name));
        for (const auto& name : names) {
            SQLite::Statement found(
                db_, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?");
            found.bind(1, name);
            if (!found.executeStep())
                continue;
            aside.dropped.push_back(found.getColumn(0).getString());
            found.reset();
            db_.exec("DROP TRIGGER " + quoteIdentifier(name));
            if (name == table + "_changed_insert")
                watermark_ = true;
        }
        tables_.push_back(std::move(aside));
    }

    // Writes what the restated triggers would have written for the new rows, moves the
    // watermark once, and puts every trigger back as it was.
    void putBack()
    {
        bool changed = false;
        for (const auto& table : tables_) {
            const auto quoted = quoteIdentifier(table.name);
            const bool added =
                db_.execAndGet("SELECT ifnull(max(rowid), 0) FROM " + quoted).getInt64() >
                table.rowidBefore;
            changed = changed || added;
            for (const auto& trigger : table.restated) {
                if (added && trigger.name != table.name + "_oplog_insert")
                    db_.exec(trigger.statementFor(quoted + ".rowid > " +
                                                  std::to_string(table.rowidBefore)));
                db_.exec(trigger.sql);
            }
            for (const auto& sql : table.dropped)
                db_.exec(sql);
        }
        if (changed && watermark_)
            db_.exec("UPDATE user_data_watermark SET seq = seq + 1, "
                     "changed_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = 1");
        tables_.clear();
    }

private:
    struct Table
    {
        std::string name;
        std::int64_t rowidBefore = 0;
        std::vector<store::SetWiseTrigger> restated;
        std::vector<std::string> dropped;
    };

    SQLite::Database& db_;
    std::vector<Table> tables_;
    bool watermark_ = false; // a watermark trigger set aside by name
};

// Into a table that has no rows yet, rows go in faster without its indexes, which SQLite then
// builds once over all of them, in order, instead of a random step for every row: they are
// set aside for the table's rows and made again as they were (a unique index refuses the copy
// then as it would have refused its row). An index over a local column stays: this library's
// value of it for each new row is read through it (OperationApplier::localValue); so does one
// that starts with the rows' numbers, which the new rows only add to at its end. Inside the
// transaction, like the triggers.
class SetAsideIndexes
{
public:
    explicit SetAsideIndexes(SQLite::Database& db) : db_(db) {}

    void setAside(const std::string& table, const SyncedTable* synced = nullptr)
    {
        if (db_.execAndGet("SELECT EXISTS (SELECT 1 FROM " + quoteIdentifier(table) + ")").getInt())
            return;
        SQLite::Statement found(db_, "SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                     "AND tbl_name = ? AND sql IS NOT NULL");
        found.bind(1, table);
        std::vector<std::pair<std::string, std::string>> indexes;
        while (found.executeStep())
            indexes.emplace_back(found.getColumn(0).getString(), found.getColumn(1).getString());
        found.reset();
        for (const auto& [name, sql] : indexes) {
            if (synced && (readsLocalColumn(name, *synced) || followsKey(name, *synced)))
                continue;
            db_.exec("DROP INDEX " + quoteIdentifier(name));
            dropped_.push_back(sql);
        }
    }

    void putBack()
    {
        for (const auto& sql : dropped_)
            db_.exec(sql);
        dropped_.clear();
    }

private:
    // An index that starts with the row's number: new rows take this library's next numbers, so
    // each goes in at its end, which costs less than reading the table again to build it.
    bool followsKey(const std::string& index, const SyncedTable& table)
    {
        if (!table.textIdColumn.empty())
            return false;
        SQLite::Statement first(db_, "SELECT name FROM pragma_index_info(?) WHERE seqno = 0");
        first.bind(1, index);
        return first.executeStep() && !first.getColumn(0).isNull() &&
               first.getColumn(0).getString() == table.keyColumn();
    }

    bool readsLocalColumn(const std::string& index, const SyncedTable& table)
    {
        SQLite::Statement columns(db_, "SELECT name FROM pragma_index_info(?)");
        columns.bind(1, index);
        while (columns.executeStep())
            if (!columns.getColumn(0).isNull() &&
                columns.getColumn(0).getString() != table.keyColumn() &&
                table.isLocalColumn(columns.getColumn(0).getString()))
                return true;
        return false;
    }

    SQLite::Database& db_;
    std::vector<std::string> dropped_;
};

// The tables whose rows go in one at a time through the rules of the rows that sync meets
// (OperationApplier: a shelf of the same name under the same parent is that shelf, no shelf its
// own ancestor); a library has few of them. Every other table goes in in bulk (ClonedTable).
bool oneByOne(const SyncedTable& table)
{
    return table.table == "tags";
}

} // namespace

std::map<std::string, std::int64_t> ClonedRows::take(SQLite::Database& connection,
                                                     std::string_view document)
{
    CopyDocument copy(document);

    // A whole library goes in in one transaction: with the connection's usual page cache it
    // would spill its changed pages to the journal over and over (as a catalogue import would).
    const auto cacheSize = connection.execAndGet("PRAGMA cache_size").getInt64();
    connection.exec("PRAGMA cache_size = -32768");
    struct RestoreCache
    {
        SQLite::Database& db;
        std::int64_t size;
        ~RestoreCache()
        {
            try {
                db.exec("PRAGMA cache_size = " + std::to_string(size));
            } catch (const std::exception&) {
                // The connection keeps the larger cache; nothing else depends on it.
            }
        }
    } restore{connection, cacheSize};

    const auto tables = SyncedTables::load(connection);
    LocalRows rows(connection, tables);
    OperationApplier applier(connection, tables, rows);
    // This library's key of each row of the copy, by its table and its key in the copy.
    std::unordered_map<std::string, CopyKeys> keysOf;
    // The identity of each row of the copy taken one at a time (whose references are to rows
    // taken one at a time too), by its table and its key in the copy.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> identityOf;
    SetAsideTriggers triggers(connection);
    SetAsideIndexes indexes(connection);
    std::map<std::string, std::int64_t> taken;
    for (const auto& table : tables.all()) {
        taken[table.table] = 0;
        auto& keys = keysOf[table.table];
        if (oneByOne(table)) {
            taken[table.table] =
                takeOneByOne(connection, table, copy, rows, applier, identityOf, keys);
            continue;
        }
        triggers.setAside(table.table);
        indexes.setAside(table.table, &table);
        if (table.table == "books")
            indexes.setAside("book_subjects");
        ClonedTable writer(connection, table, rows, applier, keysOf);
        taken[table.table] = writer.take(copy, keys);
    }
    indexes.putBack();
    triggers.putBack();
    // However its rows went in, the copy keeps the rules of the rows.
    try {
        store::RowRules::enforce(connection);
    } catch (const store::RowRuleBroken& broken) {
        refuse(std::string("The copy breaks a rule of the library: ") + broken.what());
    }
    return taken;
}

} // namespace vellumora::core::devices
