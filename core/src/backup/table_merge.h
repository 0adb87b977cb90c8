#pragma once

// The table-driven half of the library merge: one user table of the archive merged into the live
// library by its MergeRule, with the ids of earlier tables mapped to the library's own.

#include "core/backup/library_merge.h"

#include <SQLiteCpp/Database.h>

#include <optional>
#include <string>
#include <unordered_map>

namespace vellumora::core::backup {

// A value of any SQLite type, as read from a column.
struct SqlValue
{
    int type = 5; // SQLITE_NULL
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes; // text or blob
};

// Archive id → live id of the rows merged so far, per table.
class MergedIds
{
public:
    void record(const std::string& table, const SqlValue& archiveId, const SqlValue& liveId);
    void record(const std::string& table, std::int64_t archiveId, std::int64_t liveId);
    // Room for `rows` integer ids of `table` (a merge of many books records one per book).
    void reserve(const std::string& table, std::size_t rows);
    std::optional<SqlValue> find(const std::string& table, const SqlValue& archiveId) const;

private:
    // Integer ids (rowids, the usual case) apart, the others by their typed text.
    struct Ids
    {
        std::unordered_map<std::int64_t, SqlValue> integers;
        std::unordered_map<std::string, SqlValue> others;
    };
    std::unordered_map<std::string, Ids> ids_;
};

SqlValue integerValue(std::int64_t value);

// Merges the table of `rule` from the attached "archive" into "main" (the caller's transaction).
void mergeTable(SQLite::Database& db, const MergeRule& rule, MergedIds& ids, MergeResult& result);

// Whether `rule` can be applied to `db` ("main", or the schema given): its table exists with every
// column the rule names.
bool ruleApplies(SQLite::Database& db, const MergeRule& rule, const std::string& schema = "main");

} // namespace vellumora::core::backup
