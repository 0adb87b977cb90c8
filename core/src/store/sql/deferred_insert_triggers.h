#pragma once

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
// Only triggers of a shape it can restate are deferred: a body of one statement, either an
// INSERT ... VALUES (...) of the new row's columns (written once per new row) or a statement that
// does not read the row (run once). When the table has any other INSERT trigger, nothing is set
// aside (`deferred()` is false) and the triggers fire as always.
class DeferredInsertTriggers
{
public:
    DeferredInsertTriggers(SQLite::Database& db, std::string table);
    DeferredInsertTriggers(const DeferredInsertTriggers&) = delete;
    DeferredInsertTriggers& operator=(const DeferredInsertTriggers&) = delete;

    bool deferred() const { return !triggers_.empty(); }
    // The largest rowid before the rows went in (the new rows are those above it).
    std::int64_t rowidBefore() const { return before_; }

    // Writes what the triggers would have written for the rows inserted since, then puts the
    // triggers back. A failure before this leaves the triggers to the transaction's rollback.
    void finish();

private:
    struct Trigger
    {
        std::string name;
        std::string sql;     // as stored, to put it back
        std::string catchUp; // what it writes for all new rows (?1 the rowid before them)
        bool perRow = false; // false: run once when rows went in
    };

    SQLite::Database& db_;
    std::string table_;
    std::int64_t before_ = 0;
    std::vector<Trigger> triggers_;
};

} // namespace vellumora::core::store
