/*
 * Maps std::optional to SQL NULL and back, for parameters (counted from 1) and result columns
 * (counted from 0).
 */
#pragma once

// Binding optional values and reading nullable columns: NULL and absent are the same thing in
// every table of the core and the hub.

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::base {

template <class T>
void bindOptional(SQLite::Statement& statement, int index, const std::optional<T>& value)
{
    if (value)
        statement.bind(index, *value);
    else
        statement.bind(index);
}

inline void bindBool(SQLite::Statement& statement, int index, bool value)
{
    statement.bind(index, value ? 1 : 0);
}

inline std::optional<std::string> optionalText(const SQLite::Column& column)
{
    // Without this test SQLite would turn NULL into an empty string, and into 0 in the numeric
    // readers below.
    if (column.isNull())
        return std::nullopt;
    return column.getString();
}

inline std::optional<std::string> columnText(const SQLite::Statement& statement, int index)
{
    // The statement must stand on a row; the text is copied out, so it outlives the next step.
    return optionalText(statement.getColumn(index));
}

inline std::optional<std::int32_t> columnInt(const SQLite::Statement& statement, int index)
{
    const auto column = statement.getColumn(index);
    if (column.isNull())
        return std::nullopt;
    return column.getInt();
}

inline std::optional<double> columnReal(const SQLite::Statement& statement, int index)
{
    const auto column = statement.getColumn(index);
    if (column.isNull())
        return std::nullopt;
    return column.getDouble();
}

} // namespace vellumora::base
