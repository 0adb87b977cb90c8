/*
 * Replaces the per-row work of insert triggers with one statement per trigger after a bulk insert.
 * The constructor notes the table's state and drops the triggers, keeping their definitions; the
 * caller then inserts its rows and calls finish or finishFor. Both end in catchUp, which runs the
 * set-wise statements and recreates the triggers. While triggers_ is empty, both finishing calls
 * do nothing.
 */
#include "core/store/sql/deferred_insert_triggers.h"

#include "core/store/sql/set_wise_triggers.h"
#include "core/store/sql/sql_text.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

DeferredInsertTriggers::DeferredInsertTriggers(SQLite::Database& db, std::string table)
    : db_(db), table_(std::move(table))
{
    auto found = setWiseTriggers(db_, table_, RowEvent::Insert);
    if (!found || found->empty())
        return; // a trigger it cannot restate: every trigger fires as always
    const auto quoted = quotedIdentifier(table_);
    // Emptiness is noted separately because max(rowid) falls back to 0: a first row with rowid -3
    // would not count as lying above it.
    empty_ = !db_.execAndGet("SELECT EXISTS (SELECT 1 FROM " + quoted + ")").getInt();
    before_ = db_.execAndGet("SELECT ifnull(max(rowid), 0) FROM " + quoted).getInt64();
    for (const auto& t : *found)
        db_.exec("DROP TRIGGER " + quotedIdentifier(t.name));
    triggers_ = std::move(*found);
}

void DeferredInsertTriggers::finish()
{
    if (triggers_.empty())
        return;
    const auto quoted = quotedIdentifier(table_);
    // Rows of a table that was empty are all new, whatever their rowids.
    const bool added =
        empty_ ? db_.execAndGet("SELECT EXISTS (SELECT 1 FROM " + quoted + ")").getInt() != 0
               : db_.execAndGet("SELECT ifnull(max(rowid), 0) FROM " + quoted).getInt64() > before_;
    // With 40 as the largest earlier rowid in books, the condition is "books".rowid > 40; for a
    // table that was empty, the constant 1 matches every row.
    catchUp(added, empty_ ? "1" : quoted + ".rowid > " + std::to_string(before_));
}

void DeferredInsertTriggers::finishFor(const std::string& newRows)
{
    if (triggers_.empty())
        return;
    const auto quoted = quotedIdentifier(table_);
    catchUp(db_.execAndGet("SELECT EXISTS (SELECT 1 FROM " + quoted + " WHERE " + newRows + ")")
                    .getInt() != 0,
            newRows);
}

std::string DeferredInsertTriggers::logPayload() const
{
    for (const auto& t : triggers_)
        if (const auto call = t.perRow ? logPayloadCall(t.head) : std::nullopt)
            return t.head.substr(call->first, call->second - call->first);
    return {};
}

void DeferredInsertTriggers::catchUp(bool added, const std::string& newRows)
{
    // Starts out true when no payload function was set, which leaves every statement as it is.
    bool payloadTaken = readyPayloads_.empty();
    for (const auto& t : triggers_) {
        if (!added)
            break;
        // The call is located again in the finished statement, since the offsets are used to cut
        // that text and not the trigger's head.
        std::string statement = t.statementFor(newRows);
        // The trigger whose payload logPayload tells; coalesce builds it only where none is ready.
        const auto call = payloadTaken || !t.perRow || !logPayloadCall(t.head)
                              ? std::nullopt
                              : logPayloadCall(statement);
        if (call) {
            payloadTaken = true;
            statement = statement.substr(0, call->first) + "coalesce(" + readyPayloads_ + "(" +
                        quotedIdentifier(table_) + ".rowid), " +
                        statement.substr(call->first, call->second - call->first) + ")" +
                        statement.substr(call->second);
        }
        db_.exec(statement);
    }
    // Recreated even when no rows were added. Clearing the list afterwards makes a second finish
    // harmless.
    for (const auto& t : triggers_)
        db_.exec(t.sql);
    triggers_.clear();
}

} // namespace vellumora::core::store
