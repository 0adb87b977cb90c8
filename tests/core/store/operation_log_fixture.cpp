/*
 * Reads the operation log through its C export and writes test entries straight into its table.
 * The reading helpers build on list(), which answers one page with the newest entry first. A test
 * typically notes lastId(), makes the core write something, and asks summariesAfter() for what was
 * added.
 */
#include "store/operation_log_fixture.h"

#include "core/core_context.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::testing {

OperationLogFixture::Entries OperationLogFixture::list(const Query& q)
{
    return core.call<protocol::OperationLogList>(q.entityType, q.operation, q.status, q.search,
                                                 q.pageIndex, q.pageSize);
}

// A full page may have a successor, a shorter one is the last: 620 entries take pages of 500 and
// 120, and exactly 1000 take a third, empty page. The page size must not exceed what the export
// grants, or the first page would already look short.
OperationLogFixture::Entries OperationLogFixture::all()
{
    Entries out;
    for (std::uint64_t page = 0;; ++page) {
        const auto entries = list({.pageIndex = page, .pageSize = 500});
        out.insert(out.end(), entries.begin(), entries.end());
        if (entries.size() < 500)
            return out;
    }
}

std::string OperationLogFixture::summary(const protocol::CoreOperationLogEntry& e)
{
    return e.entityType + " " + e.operation + " " + std::to_string(e.entityId);
}

std::vector<std::string> OperationLogFixture::summariesAfter(std::int32_t afterId)
{
    std::vector<std::string> out;
    for (const auto& e : all())
        if (e.id > afterId)
            out.push_back(summary(e));
    return out;
}

// An empty log gives 0, which summariesAfter() then takes as "from the start".
std::int32_t OperationLogFixture::lastId()
{
    const auto newest = list({.pageSize = 1});
    return newest.empty() ? 0 : newest.front().id;
}

// No rows give 0 as the answer, since no id was assigned.
std::int32_t OperationLogFixture::insert(const std::vector<Row>& rows)
{
    auto db = core::CoreContext::instance().database();
    return db->write([&](SQLite::Database& conn) {
        SQLite::Statement add(conn, "INSERT INTO operation_log (entity_type, entity_id, operation, "
                                    "payload, status, error_message, created_at) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)");
        std::int32_t first = 0;
        for (const auto& row : rows) {
            add.bind(1, row.entityType);
            add.bind(2, row.entityId);
            add.bind(3, row.operation);
            core::store::bindOptional(add, 4, row.payload);
            add.bind(5, row.status);
            core::store::bindOptional(add, 6, row.errorMessage);
            add.bind(7, row.createdAt.value_or(core::store::utcNowText()));
            add.exec();
            // The statement is used again for the next row, and SQLite takes new bindings only
            // after a reset.
            add.reset();
            if (!first)
                first = static_cast<std::int32_t>(conn.getLastInsertRowid());
        }
        return first;
    });
}

std::vector<std::int32_t> OperationLogFixture::idsOf(const Entries& entries)
{
    std::vector<std::int32_t> ids;
    for (const auto& e : entries)
        ids.push_back(e.id);
    return ids;
}

} // namespace vellumora::testing
