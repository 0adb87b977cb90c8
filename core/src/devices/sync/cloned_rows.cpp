#include "core/devices/sync/cloned_rows.h"

#include "core/devices/sync/operation_applier.h"
#include "core/store/row_rules.h"

#include <simdjson.h>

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

std::map<std::string, std::int64_t> ClonedRows::take(SQLite::Database& connection,
                                                     const std::string& document)
{
    simdjson::dom::parser parser;
    element root;
    object tablesObject;
    if (parser.parse(document).get(root) || root["tables"].get_object().get(tablesObject))
        refuse("The copy is not a catalogue document");

    // A whole library goes in in one transaction: with the connection's usual page cache it
    // would spill its changed pages to the journal over and over (as a catalogue import would).
    const auto cacheSize = connection.execAndGet("PRAGMA cache_size").getInt64();
    connection.exec("PRAGMA cache_size = -262144");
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
    // The identity of each row of the copy, by its table and its key in the copy.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> identityOf;
    std::map<std::string, std::int64_t> taken;
    for (const auto& table : tables.all()) {
        taken[table.table] = 0;
        object tableObject;
        if (tablesObject[table.table].get_object().get(tableObject))
            continue; // the copy has none of them
        array columns;
        array list;
        if (tableObject["columns"].get_array().get(columns) ||
            tableObject["rows"].get_array().get(list))
            refuse("The copy's \"" + table.table + "\" has no columns and rows");
        std::vector<std::string> names;
        for (element column : columns) {
            std::string_view name;
            if (column.get_string().get(name))
                refuse("The copy's columns of \"" + table.table + "\" are not names");
            names.emplace_back(name);
        }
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
            !connection
                 .execAndGet("SELECT EXISTS (SELECT 1 FROM " + quoteIdentifier(table.table) + ")")
                 .getInt();
        // Rows that refer to a later row of their own table (a shelf under one made after it):
        // the reference is set once that row is in.
        std::vector<std::pair<std::string, CarriedRow>> later;
        std::vector<RowJson> values(names.size());
        for (element row : list) {
            array cells;
            if (row.get_array().get(cells) || cells.size() != names.size())
                refuse("A row of the copy's \"" + table.table + "\" is not one of its columns");
            std::size_t column = 0;
            for (element cell : cells) {
                values[column] = valueOf(cell, table.table, names[column]);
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
            if (!empty && rows.find(table, identity))
                continue; // that row is here already
            std::optional<CarriedRow> deferred;
            for (const auto& reference : table.references)
                if (reference.table == table.table && !carried.references[reference.column] &&
                    !carried.values[reference.column].is_null()) {
                    if (!deferred)
                        deferred = carried;
                    carried.values[reference.column] = nullptr;
                }
            place(table, [&] { applier.insert(table, identity, carried); });
            if (deferred)
                later.emplace_back(identity, std::move(*deferred));
            ++taken[table.table];
        }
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
    }
    // However its rows went in, the copy keeps the rules of the rows.
    try {
        store::RowRules::enforce(connection);
    } catch (const store::RowRuleBroken& broken) {
        refuse(std::string("The copy breaks a rule of the library: ") + broken.what());
    }
    return taken;
}

} // namespace vellumora::core::devices
