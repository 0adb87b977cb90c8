// A connection whose write-ahead log is written in large batches commits what a plain one commits:
// other connections see each commit whole and at once, a copy of the files taken right after a
// commit (as a crash leaves them) recovers it, and pages the writer spills and reads back inside
// its transaction come back as written.

#include "core/store/sql/batched_log_vfs.h"
#include "support/core_fixture.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

using namespace vellumora;
namespace fs = std::filesystem;

namespace {

struct Content
{
    std::int64_t rows = 0;
    std::int64_t bytes = 0;
    std::string check;
    bool operator==(const Content&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Content& c)
    {
        return out << c.rows << " rows, " << c.bytes << " bytes, " << c.check;
    }
};

Content contentOf(SQLite::Database& db)
{
    return {db.execAndGet("SELECT COUNT(*) FROM t").getInt64(),
            db.execAndGet("SELECT ifnull(sum(length(body)), 0) FROM t").getInt64(),
            db.execAndGet("PRAGMA integrity_check").getString()};
}

// Rows `from` to `to` with bodies of a few hundred bytes whose index entries land all over it.
void addRows(SQLite::Database& db, int from, int to)
{
    SQLite::Statement insert(db, "INSERT INTO t (id, body) VALUES (?, ?)");
    for (int id = from; id <= to; ++id) {
        insert.bind(1, id);
        insert.bind(2, std::to_string((id * 7919) % 10007) + std::string(300 + id % 200, 'x'));
        insert.exec();
        insert.reset();
    }
}

TEST(BatchedLogVfs, CommitsAreWholeForReadersAndSurviveACrashAndSpilledPagesReadBack)
{
    vellumora::testing::TempDir dir;
    const auto file = dir.path() / "library.db";
    {
        SQLite::Database made(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        made.exec("PRAGMA journal_mode = WAL");
        made.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT); CREATE INDEX t_body ON t "
                  "(body)");
    }
    SQLite::Database reader(file.string(), SQLite::OPEN_READONLY);
    SQLite::Database writer(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX, 0,
                            core::store::batchedLogVfs());
    writer.exec("PRAGMA synchronous = NORMAL");
    writer.exec("PRAGMA wal_autocheckpoint = 0");
    // A small cache: the transaction spills pages into the log and reads them back.
    writer.exec("PRAGMA cache_size = 20");

    // A transaction called off after spilling leaves nothing.
    writer.exec("BEGIN IMMEDIATE");
    addRows(writer, 1, 1500);
    writer.exec("ROLLBACK");
    EXPECT_EQ(contentOf(reader), (Content{0, 0, "ok"}));

    reader.exec("BEGIN");
    const auto before = contentOf(reader);
    writer.exec("BEGIN IMMEDIATE");
    addRows(writer, 1, 3000);
    writer.exec("UPDATE t SET body = body || 'y' WHERE id % 3 = 0");
    writer.exec("COMMIT");
    // Right after the commit, before the writer does anything more: the files as a crash would
    // leave them (the log not yet copied into the database), and what readers see.
    const auto copy = dir.path() / "crashed";
    fs::create_directories(copy);
    for (const char* suffix : {"", "-wal"})
        fs::copy_file(file.string() + suffix, (copy / "library.db").string() + suffix);
    // A read that began before the commit still reads the library as it was, a new one all of it.
    EXPECT_EQ(contentOf(reader), before);
    reader.exec("COMMIT");
    const auto seen = contentOf(reader);
    SQLite::Database recovered((copy / "library.db").string(), SQLite::OPEN_READWRITE);
    const auto committed = contentOf(writer);
    EXPECT_EQ(committed.rows, 3000);
    EXPECT_EQ(committed.check, "ok");
    EXPECT_EQ(seen, committed);
    EXPECT_EQ(contentOf(recovered), committed);

    // A later commit goes on after the first in the same log.
    writer.exec("BEGIN IMMEDIATE");
    addRows(writer, 3001, 3500);
    writer.exec("COMMIT");
    EXPECT_EQ(contentOf(reader), contentOf(writer));
    EXPECT_EQ(contentOf(reader).rows, 3500);
}

} // namespace
