#pragma once

// Small helpers shared by the repositories: binding optional values, reading nullable columns and
// the time texts the store writes.

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <optional>
#include <string>

namespace vellumora::core::store {

// A UTC time as ISO 8601 with milliseconds and "Z" (2024-05-01T09:30:00.125Z): the form of every
// time the store writes, so that texts compare in time order.
std::string utcText(std::chrono::system_clock::time_point time);
inline std::string utcNowText()
{
    return utcText(std::chrono::system_clock::now());
}

template <class T> void bindOptional(SQLite::Statement& stmt, int index, const std::optional<T>& v)
{
    if (v)
        stmt.bind(index, *v);
    else
        stmt.bind(index);
}

inline void bindBool(SQLite::Statement& stmt, int index, bool v)
{
    stmt.bind(index, v ? 1 : 0);
}

inline std::optional<std::string> columnText(const SQLite::Statement& stmt, int index)
{
    const auto column = stmt.getColumn(index);
    if (column.isNull())
        return std::nullopt;
    return column.getString();
}

inline std::optional<std::int32_t> columnInt(const SQLite::Statement& stmt, int index)
{
    const auto column = stmt.getColumn(index);
    if (column.isNull())
        return std::nullopt;
    return column.getInt();
}

} // namespace vellumora::core::store
