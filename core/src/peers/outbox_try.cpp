/*
 * Settles one delivery attempt on its outbox row: a finished row is deleted, while any other
 * counts the attempt, keeps the outcome as its last error and is put off until now plus the wait.
 */
#include "core/peers/outbox_try.h"

#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::peers {

void settleOutboxTry(SQLite::Database& c, const char* table, std::int64_t id, bool done,
                     const std::string& outcome, std::chrono::seconds wait)
{
    if (done) {
        // SQLite cannot bind a table name as a parameter, so it is joined into the statement text.
        SQLite::Statement s(c, std::string("DELETE FROM ") + table + " WHERE id = ?");
        s.bind(1, id);
        s.exec();
        return;
    }
    SQLite::Statement s(c, std::string("UPDATE ") + table +
                               " SET attempts = attempts + 1, last_error = ?, "
                               "next_attempt_at = ? WHERE id = ?");
    s.bind(1, outcome);
    s.bind(2, store::utcText(std::chrono::system_clock::now() + wait));
    s.bind(3, id);
    s.exec();
}

} // namespace vellumora::core::peers
