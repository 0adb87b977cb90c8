#pragma once

#include "core/store/sql/set_wise_triggers.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vellumora::core::store {

// For a bulk insert into one table inside the caller's write transaction: the table's per-row
// AFTER INSERT triggers (the change watermark, the operation log, the catalogue journal) are set
// aside while the rows go in, then what each would have written is written for all the new rows
// in one statement each, in row order, and the triggers are put back exactly as they were. Row by
// row, each trigger costs a statement and a statement journal per row; set-wise, one.
//
// Only triggers of a shape that setWiseTriggers restates are deferred. When the table has any
// other INSERT trigger, nothing is set aside (`deferred()` is false) and the triggers fire as
// always.
class DeferredInsertTriggers
{
public:
    DeferredInsertTriggers(SQLite::Database& db, std::string table);
    DeferredInsertTriggers(const DeferredInsertTriggers&) = delete;
    DeferredInsertTriggers& operator=(const DeferredInsertTriggers&) = delete;

    bool deferred() const { return !triggers_.empty(); }
    // The largest rowid before the rows went in (the new rows are those above it, or all of them
    // when the table was empty).
    std::int64_t rowidBefore() const { return before_; }

    // The payload the operation log's trigger writes for a row (its kLogJsonObject call, over
    // the table's quoted name); empty when no deferred trigger writes one.
    std::string logPayload() const;
    // The log rows written on finishing take their payload from `function(rowid)` where it gives
    // one, and build it as the trigger does where it gives NULL.
    void takeLogPayloadsFrom(std::string function) { readyPayloads_ = std::move(function); }

    // Writes what the triggers would have written for the rows inserted since, then puts the
    // triggers back. A failure before this leaves the triggers to the transaction's rollback.
    void finish();
    // As finish, for a caller that knows the new rows: those that meet `newRows` (SQL over the
    // table's quoted name, e.g. "\"books\".rowid IN (SELECT ...)"), when they need not lie above
    // the rowids that were there.
    void finishFor(const std::string& newRows);

private:
    void catchUp(bool added, const std::string& newRows);

    SQLite::Database& db_;
    std::string table_;
    bool empty_ = false;
    std::int64_t before_ = 0;
    std::vector<SetWiseTrigger> triggers_;
    std::string readyPayloads_;
};

} // namespace vellumora::core::store
