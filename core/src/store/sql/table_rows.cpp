#include "core/store/sql/table_rows.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

std::string quotedName(const std::string& name)
{
    return "\"" + name + "\"";
}

std::vector<std::string> columnsOf(SQLite::Database& db, const std::string& schema,
                                   const std::string& table)
{
    SQLite::Statement info(db, "SELECT name FROM pragma_table_info(?1, ?2)");
    info.bind(1, table);
    info.bind(2, schema);
    std::vector<std::string> columns;
    while (info.executeStep())
        columns.push_back(info.getColumn(0).getString());
    return columns;
}

std::string columnList(SQLite::Database& db, const std::string& table, const std::string& except)
{
    std::string list;
    for (const auto& column : columnsOf(db, "main", table))
        if (column != except)
            list += (list.empty() ? "" : ", ") + quotedName(column);
    return list;
}

void copyRows(SQLite::Database& db, const std::string& from, const std::string& table,
              const std::string& where, bool orIgnore)
{
    const auto list = columnList(db, table);
    db.exec(std::string("INSERT ") + (orIgnore ? "OR IGNORE " : "") + "INTO main." +
            quotedName(table) + " (" + list + ") SELECT " + list + " FROM " + from + "." +
            quotedName(table) + " WHERE " + where);
}

std::int64_t counterOf(SQLite::Database& db, const std::string& schema, const std::string& table)
{
    SQLite::Statement read(db, "SELECT ifnull(max(seq), 0) FROM " + schema +
                                   ".sqlite_sequence WHERE name = ?1");
    read.bind(1, table);
    read.executeStep();
    return read.getColumn(0).getInt64();
}

void raiseCounter(SQLite::Database& db, const std::string& table, std::int64_t atLeast)
{
    SQLite::Statement raise(db, "UPDATE main.sqlite_sequence SET seq = max(seq, ?2) "
                                "WHERE name = ?1");
    raise.bind(1, table);
    raise.bind(2, atLeast);
    if (raise.exec() == 0) {
        SQLite::Statement insert(db,
                                 "INSERT INTO main.sqlite_sequence (name, seq) VALUES (?1, ?2)");
        insert.bind(1, table);
        insert.bind(2, atLeast);
        insert.exec();
    }
}

void raiseCountersTo(SQLite::Database& db, const std::string& from)
{
    SQLite::Statement counters(db, "SELECT s.name, s.seq FROM " + from +
                                       ".sqlite_sequence s JOIN main.sqlite_master m "
                                       "ON m.type = 'table' AND m.name = s.name");
    std::vector<std::pair<std::string, std::int64_t>> seen;
    while (counters.executeStep())
        seen.emplace_back(counters.getColumn(0).getString(), counters.getColumn(1).getInt64());
    for (const auto& [table, seq] : seen)
        raiseCounter(db, table, seq);
}

} // namespace vellumora::core::store
