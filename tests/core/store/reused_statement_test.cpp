// Statements kept with the read-only connections between reads.

#include "core/store/database.h"
#include "support/core_fixture.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

using vellumora::core::store::Database;
using vellumora::core::store::ReusedStatement;

namespace {

constexpr const char* kTagsNamed = "SELECT COUNT(*) FROM tags WHERE name = ?1";

// Binds `name` and steps once, leaving the statement unfinished as a caller that reads one row.
std::int64_t firstCount(const ReusedStatement& statement, const char* name)
{
    sqlite3_bind_text(statement.get(), 1, name, -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement.get()), SQLITE_ROW);
    return sqlite3_column_int64(statement.get(), 0);
}

std::int64_t tagsNamed(Database& db, const char* name)
{
    return db.read([&](SQLite::Database& connection) {
        const ReusedStatement statement(connection, kTagsNamed);
        return firstCount(statement, name);
    });
}

} // namespace

TEST(ReusedStatement, EachReadSeesItsOwnSnapshotAndBindings)
{
    vellumora::testing::TempDir dir;
    const auto db = Database::open(dir.path() / "library.db");
    EXPECT_EQ(tagsNamed(*db, "Poetry"), 0);
    db->write([](SQLite::Database& connection) {
        connection.exec("INSERT INTO tags (name, name_key, created_at, updated_at) VALUES "
                        "('Poetry', 'poetry', '', '')");
    });
    // The kept statement was left after one row: it must neither hold the old snapshot nor the
    // old binding.
    EXPECT_EQ(tagsNamed(*db, "Poetry"), 1);
    EXPECT_EQ(tagsNamed(*db, "Prose"), 0);

    // The same statement used again inside a use of it is another one; both answer.
    db->read([&](SQLite::Database& connection) {
        const ReusedStatement outer(connection, kTagsNamed);
        EXPECT_EQ(firstCount(outer, "Poetry"), 1);
        const ReusedStatement inner(connection, kTagsNamed);
        EXPECT_NE(inner.get(), outer.get());
        EXPECT_EQ(firstCount(inner, "Prose"), 0);
        EXPECT_EQ(sqlite3_column_int64(outer.get(), 0), 1);
    });
    // On the writer nothing is kept, and the read's statement is not handed to it.
    db->write([&](SQLite::Database& connection) {
        const ReusedStatement statement(connection, kTagsNamed);
        EXPECT_EQ(firstCount(statement, "Poetry"), 1);
    });
}
