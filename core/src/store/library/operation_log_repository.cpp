/*
 * Turns the viewer's filter into SQL and answers pages, counts and figures of the operation log.
 * filterClause writes the conditions and prepareFiltered binds the matching values; count and list
 * both go through this pair, so a count and its pages agree on what the filter leaves. The reads
 * run inside db_.read, while clear works on the connection its caller hands in.
 */
#include "core/store/library/operation_log_repository.h"

#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_fold.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace vellumora::core::store {

using protocol::CoreOperationLogEntry;
using protocol::CoreOperationLogStats;

namespace {

// contains_folded(text, foldedNeedle): whether the case-folded text holds the needle (already
// folded by the caller, once per query). NULL text holds nothing.
void containsFolded(sqlite3_context* context, int, sqlite3_value** args)
{
    const auto* text = sqlite3_value_text(args[0]);
    const auto* needle = sqlite3_value_text(args[1]);
    if (!text || !needle) {
        sqlite3_result_int(context, 0);
        return;
    }
    const std::string_view haystack(reinterpret_cast<const char*>(text),
                                    static_cast<std::size_t>(sqlite3_value_bytes(args[0])));
    const std::string_view wanted(reinterpret_cast<const char*>(needle),
                                  static_cast<std::size_t>(sqlite3_value_bytes(args[1])));
    // Only the haystack is folded here, once for each column tested; a needle passed unfolded
    // could miss text that holds it.
    sqlite3_result_int(context, foldCase(haystack).find(wanted) != std::string::npos ? 1 : 0);
}

// An empty search counts as none. filterClause and prepareFiltered both ask this, so the :needle
// in the text and its binding come and go together.
bool present(const std::optional<std::string>& value)
{
    return value.has_value() && !value->empty();
}

// Only fixed fragments go into the text; every value is bound. Equality filters keep the log's
// indexes usable (type or status, then id).
std::string filterClause(const OperationLogFilter& filter)
{
    // Each fragment opens with AND, so the callers end their own text with WHERE 1. With a type
    // and a status set the result is " AND entity_type = :type AND status = :status"; with no
    // filter it is empty.
    std::string sql;
    if (filter.entityType)
        sql += " AND entity_type = :type";
    if (filter.operation)
        sql += " AND operation = :operation";
    if (filter.status)
        sql += " AND status = :status";
    // The parentheses hold the ORs together; without them a match in the payload would pass
    // whatever the type or status filter said. One binding of :needle serves all three places.
    if (present(filter.search))
        sql += " AND (contains_folded(entity_type, :needle) OR contains_folded(payload, :needle) "
               "OR contains_folded(error_message, :needle))";
    return sql;
}

// The search function must exist before a statement that calls it is prepared.
SQLite::Statement prepareFiltered(SQLite::Database& db, const std::string& sql,
                                  const OperationLogFilter& filter)
{
    if (present(filter.search))
        db.createFunction("contains_folded", 2, true, nullptr, &containsFolded);
    SQLite::Statement query(db, sql);
    // These conditions must mirror filterClause: binding a name the text lacks throws, and a
    // parameter left unbound is NULL, which equals nothing and would empty the result.
    if (filter.entityType)
        query.bind(":type", *filter.entityType);
    if (filter.operation)
        query.bind(":operation", *filter.operation);
    if (filter.status)
        query.bind(":status", *filter.status);
    if (present(filter.search))
        query.bind(":needle", foldCase(*filter.search));
    return query;
}

} // namespace

std::uint64_t OperationLogRepository::count(const OperationLogFilter& filter) const
{
    const std::string sql = "SELECT COUNT(*) FROM operation_log WHERE 1" + filterClause(filter);
    return db_.read([&](SQLite::Database& db) {
        auto query = prepareFiltered(db, sql, filter);
        // COUNT without GROUP BY yields one row even from an empty log, so the step's answer needs
        // no check.
        query.executeStep();
        return static_cast<std::uint64_t>(query.getColumn(0).getInt64());
    });
}

std::vector<CoreOperationLogEntry>
OperationLogRepository::list(const OperationLogFilter& filter,
                             std::optional<std::uint64_t> pageIndex,
                             std::optional<std::uint64_t> pageSize) const
{
    // The offset below is reckoned with the capped size: page 2 at a requested size of 2000 starts
    // at 2 × 500 = 1000.
    const std::uint64_t size = std::min(pageSize.value_or(kDefaultPageSize), kMaxPageSize);
    const std::uint64_t index = pageIndex.value_or(0);
    // Dividing the limit avoids the overflow that multiplying first could hide, and the test for
    // size 0 comes first to keep the division defined. At size 50 the last index let through is
    // 184467440737095516.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // A page past anything SQLite can count to is past the end of the log.
    if (size == 0 || index > largest / size)
        return {};

    // The getColumn indexes below rely on this column order; change both together.
    std::string sql = "SELECT id, entity_type, entity_id, operation, payload, status, "
                      "error_message, pinned, created_at FROM operation_log WHERE 1" +
                      filterClause(filter);
    // Ids grow with every entry: the newest first, also among entries of the same millisecond.
    sql += " ORDER BY id DESC LIMIT :limit OFFSET :offset";

    return db_.read([&](SQLite::Database& db) {
        auto query = prepareFiltered(db, sql, filter);
        query.bind(":limit", static_cast<std::int64_t>(size));
        query.bind(":offset", static_cast<std::int64_t>(index * size));

        std::vector<CoreOperationLogEntry> entries;
        while (query.executeStep()) {
            CoreOperationLogEntry entry;
            entry.id = query.getColumn(0).getInt();
            entry.entityType = query.getColumn(1).getString();
            entry.entityId = query.getColumn(2).getInt();
            entry.operation = query.getColumn(3).getString();
            entry.payload = columnText(query, 4);
            entry.status = query.getColumn(5).getString();
            entry.errorMessage = columnText(query, 6);
            entry.pinned = query.getColumn(7).getInt() != 0;
            entry.createdAt = query.getColumn(8).getString();
            entries.push_back(std::move(entry));
        }
        return entries;
    });
}

std::vector<std::string> OperationLogRepository::entityTypes() const
{
    return db_.read([](SQLite::Database& db) {
        std::vector<std::string> types;
        SQLite::Statement query(
            db, "SELECT DISTINCT entity_type FROM operation_log ORDER BY entity_type");
        while (query.executeStep())
            types.push_back(query.getColumn(0).getString());
        return types;
    });
}

// One statement gathers the four counters, so they describe the same state of the log. Applied and
// skipped entries have no counter of their own.
CoreOperationLogStats OperationLogRepository::stats() const
{
    return db_.read([](SQLite::Database& db) {
        // The entries' times are UTC texts (YYYY-MM-DDTHH:MM:SS.mmmZ): everything at or after the
        // bare date of today sorts as today.
        SQLite::Statement query(
            db, "SELECT (SELECT COUNT(*) FROM operation_log), "
                "(SELECT COUNT(*) FROM operation_log WHERE created_at >= date('now')), "
                "(SELECT COUNT(*) FROM operation_log WHERE status = 'pending'), "
                "(SELECT COUNT(*) FROM operation_log WHERE status = 'failed')");
        query.executeStep();
        CoreOperationLogStats stats;
        stats.total = static_cast<std::uint64_t>(query.getColumn(0).getInt64());
        stats.today = static_cast<std::uint64_t>(query.getColumn(1).getInt64());
        stats.pending = static_cast<std::uint64_t>(query.getColumn(2).getInt64());
        stats.failed = static_cast<std::uint64_t>(query.getColumn(3).getInt64());
        return stats;
    });
}

// Runs on the caller's connection rather than through db_.write, so the entries come back if the
// caller's transaction rolls back.
void OperationLogRepository::clear(SQLite::Database& db)
{
    db.exec("DELETE FROM operation_log");
}

} // namespace vellumora::core::store
