// Triggers restated for many rows write what the triggers themselves write row by row: a table
// emptied with deleteEveryRow, and rows added with their INSERT triggers deferred, leave the same
// rows and the same schema as a plain DELETE or INSERT on a twin of the library.

#include "core/store/database.h"
#include "core/store/sql/deferred_insert_triggers.h"
#include "core/store/sql/log_json.h"
#include "core/store/sql/set_wise_triggers.h"
#include "support/core_fixture.h"
#include "support/database_content.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <iterator>

using namespace vellumora;
using namespace vellumora::core::store;
namespace fs = std::filesystem;

namespace {

std::int64_t watermarkOf(SQLite::Database& db)
{
    return db.execAndGet("SELECT seq FROM user_data_watermark").getInt64();
}

// Tables beside the library's own, with triggers of the shapes that are restated (a plain log
// row, a row per matching row of another table, a statement that does not read the row) and of
// shapes that are not (a WHEN clause, two statements).
constexpr const char* kExtraSchema = R"SQL(
CREATE TABLE shelves (id INTEGER PRIMARY KEY, name TEXT, kind TEXT);
CREATE TABLE kinds (kind TEXT, label TEXT);
CREATE TABLE shelf_log (what TEXT, shelf INTEGER, label TEXT);
CREATE TABLE kind_log (shelf INTEGER, label TEXT);
INSERT INTO kinds VALUES ('wood', 'oak'), ('wood', 'pine'), ('metal', 'steel');
CREATE TRIGGER shelves_gone AFTER DELETE ON shelves
BEGIN INSERT INTO shelf_log (what, shelf) VALUES ('gone', OLD.id); END;
CREATE TRIGGER shelves_gone_kinds AFTER DELETE ON shelves FOR EACH ROW
BEGIN INSERT INTO kind_log (shelf, label) SELECT OLD.id, k.label FROM kinds k
      WHERE k.kind = OLD.kind; END;
CREATE TRIGGER shelves_count AFTER DELETE ON shelves
BEGIN UPDATE user_data_watermark SET seq = seq + 1 WHERE id = 1; END;
CREATE TRIGGER shelves_new AFTER INSERT ON shelves
BEGIN INSERT INTO shelf_log (what, shelf, label) VALUES ('new', NEW.id, NEW.name); END;
CREATE TABLE boxes (id INTEGER PRIMARY KEY, size INTEGER);
CREATE TRIGGER boxes_big_gone AFTER DELETE ON boxes WHEN OLD.size > 2
BEGIN INSERT INTO shelf_log (what, shelf) VALUES ('big box', OLD.id); END;
CREATE TRIGGER boxes_twice AFTER DELETE ON boxes
BEGIN INSERT INTO shelf_log (what, shelf) VALUES ('box', OLD.id);
      INSERT INTO shelf_log (what, shelf) VALUES ('box again', OLD.id); END;
)SQL";

// A library with three books (one with a copy and a note), a linked device whose outbox follows
// the operation log, and the extra tables filled. The rows' identities are given, the same in
// both twins.
constexpr const char* kFill = R"SQL(
INSERT INTO books (id, title, shelf_position, created_at, updated_at, uid) VALUES
    (4, 'Dune', 1, 't', 't', 'b4'), (9, 'Emma', 2, 't', 't', 'b9'), (2, 'Solaris', 3, 't', 't', 'b2');
INSERT INTO book_notes (book_id, content, created_at, updated_at, uid) VALUES (9, 'Letters', 't', 't', 'n1');
INSERT INTO linked_devices (name, ed25519_public, x25519_public, paired_at)
    VALUES ('Tablet', X'01', X'02', 't');
INSERT INTO shelves VALUES (3, 'Top', 'wood'), (1, 'Low', 'metal'), (7, 'Bare', 'glass');
INSERT INTO boxes VALUES (1, 1), (2, 5);
)SQL";

constexpr const char* kStatementTime = "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";

class SetWiseTriggers : public ::testing::Test
{
protected:
    // Two libraries of the same content.
    void SetUp() override
    {
        for (const auto& file : {restated(), plain()}) {
            Database::open(file);
            SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
            db.exec(kExtraSchema);
            db.exec(kFill);
        }
    }

    fs::path restated() const { return dir_.path() / "restated.db"; }
    fs::path plain() const { return dir_.path() / "plain.db"; }

    // Runs `change` in one transaction of each twin (references enforced, as the core's writer
    // does) and expects the same content after it, and a watermark that moved on both or
    // neither.
    void expectTwins(const std::function<void(SQLite::Database&)>& onRestated,
                     const std::function<void(SQLite::Database&)>& onPlain)
    {
        std::vector<std::string> contents[2];
        bool moved[2] = {};
        int i = 0;
        for (const auto& [file, change] : {std::pair{restated(), onRestated}, {plain(), onPlain}}) {
            SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
            db.exec("PRAGMA foreign_keys = ON");
            // The restated statements write the log's payloads as the core's writer does.
            if (i == 0)
                addLogJsonObject(db.getHandle());
            const auto before = watermarkOf(db);
            db.exec("BEGIN");
            change(db);
            db.exec("COMMIT");
            moved[i] = watermarkOf(db) != before;
            contents[i++] = vellumora::testing::contentWithoutClock(db);
        }
        // The lines of one twin that the other lacks: none on either side.
        auto missingFrom = [](const std::vector<std::string>& a,
                              const std::vector<std::string>& b) {
            std::vector<std::string> left;
            std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(left));
            return left;
        };
        EXPECT_THAT(missingFrom(contents[0], contents[1]), ::testing::IsEmpty()) << "restated only";
        EXPECT_THAT(missingFrom(contents[1], contents[0]), ::testing::IsEmpty()) << "plain only";
        EXPECT_EQ(moved[0], moved[1]);
    }

private:
    vellumora::testing::TempDir dir_;
};

} // namespace

TEST_F(SetWiseTriggers, EmptyingATableWritesWhatItsDeleteTriggersWouldWrite)
{
    // Children first, as the catalogue is emptied; then tables with restated triggers, one whose
    // triggers cannot be restated, and one already empty.
    for (const char* table : {"book_notes", "books", "shelves", "boxes", "books"}) {
        SCOPED_TRACE(table);
        expectTwins([&](SQLite::Database& db) { deleteEveryRow(db, table); },
                    [&](SQLite::Database& db) { db.exec(std::string("DELETE FROM ") + table); });
    }
}

TEST_F(SetWiseTriggers, RowsAddedWithDeferredTriggersAreLoggedAsTheTriggersWould)
{
    // Into a table with rows (only the new ones are logged), and into an emptied one, where every
    // row is new whatever its rowid. The rows go in in rowid order, the order of the catch-up.
    const char* rows[] = {
        "INSERT INTO books (id, title, shelf_position, created_at, updated_at, uid) "
        "VALUES (11, 'Walden', 4, 't', 't', 'b11'), (12, 'Ulysses', 5, 't', 't', 'b12')",
        "INSERT INTO shelves VALUES (-4, 'Cellar', NULL), (0, 'Floor', 'wood')"};
    for (const char* table : {"books", "shelves"}) {
        SCOPED_TRACE(table);
        const bool empty = std::string(table) == "shelves";
        const char* insert = empty ? rows[1] : rows[0];
        expectTwins(
            [&](SQLite::Database& db) {
                if (empty)
                    db.exec("DELETE FROM shelves");
                DeferredInsertTriggers log(db, "operation_log");
                DeferredInsertTriggers deferred(db, table);
                EXPECT_TRUE(deferred.deferred());
                const std::string before = db.execAndGet(kStatementTime).getString();
                db.exec(insert);
                deferred.finish();
                log.finish();
                // The journal's time, which the comparison leaves out, is the catch-up's own.
                SQLite::Statement times(db, "SELECT count(*), count(DISTINCT changed_at), "
                                            "min(changed_at) FROM catalog_journal "
                                            "WHERE book_id IN (11, 12)");
                ASSERT_TRUE(times.executeStep());
                if (!empty) {
                    EXPECT_EQ(times.getColumn(0).getInt(), 2);
                    EXPECT_EQ(times.getColumn(1).getInt(), 1);
                    EXPECT_GE(times.getColumn(2).getString(), before);
                    EXPECT_LE(times.getColumn(2).getString(),
                              db.execAndGet(kStatementTime).getString());
                }
            },
            [&](SQLite::Database& db) {
                if (empty)
                    db.exec("DELETE FROM shelves");
                db.exec(insert);
            });
    }
}

// Gives the payload "ready" for rowid 12 and none for the others.
void readyFor12(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_int64(argv[0]) == 12)
        sqlite3_result_text(context, "ready", -1, SQLITE_STATIC);
    else
        sqlite3_result_null(context);
}

TEST_F(SetWiseTriggers, LogRowsTakeTheirPayloadReadyMadeWhereOneIsGiven)
{
    const char* insert =
        "INSERT INTO books (id, title, shelf_position, created_at, updated_at, uid) "
        "VALUES (11, 'Walden', 4, 't', 't', 'b11'), (12, 'Ulysses', 5, 't', 't', 'b12')";
    const auto logged = [](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT entity_id, payload FROM operation_log WHERE "
                                    "entity_type = 'book' AND entity_id > 10 ORDER BY id");
        std::vector<std::string> rows;
        while (query.executeStep())
            rows.push_back(query.getColumn(0).getString() + " " + query.getColumn(1).getString());
        return rows;
    };
    SQLite::Database plainDb(plain().string(), SQLite::OPEN_READWRITE);
    plainDb.exec(insert);
    auto expected = logged(plainDb);
    ASSERT_EQ(expected.size(), 2u);
    expected[1] = "12 ready";

    SQLite::Database db(restated().string(), SQLite::OPEN_READWRITE);
    addLogJsonObject(db.getHandle());
    sqlite3_create_function_v2(db.getHandle(), "ready", 1, SQLITE_UTF8, nullptr, &readyFor12,
                               nullptr, nullptr, nullptr);
    db.exec("BEGIN");
    DeferredInsertTriggers deferred(db, "books");
    EXPECT_THAT(deferred.logPayload(), ::testing::StartsWith(std::string(kLogJsonObject) + "("));
    deferred.takeLogPayloadsFrom("ready");
    db.exec(insert);
    deferred.finish();
    db.exec("COMMIT");
    EXPECT_THAT(logged(db), ::testing::ElementsAreArray(expected));
    // The journal rows are written as always.
    EXPECT_EQ(
        db.execAndGet("SELECT count(*) FROM catalog_journal WHERE book_id IN (11, 12)").getInt(),
        2);
}

TEST(LogJsonObject, WritesTheTextAndTheErrorsOfJsonObject)
{
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    addLogJsonObject(db.getHandle());
    const std::string fast = kLogJsonObject;
    // Values as columns hold them, and the texts that need escaping.
    for (const char* value : {"NULL", "0", "-1", "9223372036854775807", "-9223372036854775808",
                              "19.99", "5.0", "-0.0", "1e300", "1e-7", "0.1 + 0.2", "9e999",
                              "-9e999", "''", "'Dune'", "'Quote \" back\\slash / — 東京 📚'",
                              "char(1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 27, 31, 32, 127, 128)",
                              "CAST(X'4100FF42C3' AS TEXT)", "json('[1, {\"a\": 2}]')",
                              // Escapes on both sides of eight-byte boundaries, after plain runs.
                              "'1234567\"89abcdef\\' || char(9) || '0123456789abcdefghijkl'",
                              "'é東京📚 — longer than one word' || char(31) || '\"' || char(0)"}) {
        SCOPED_TRACE(value);
        const std::string args = std::string("'title', ") + value + ", 'label \"x\"\t', " + value;
        SQLite::Statement both(db, "SELECT hex(" + fast + "(" + args + ")), hex(json_object(" +
                                       args + ")), " + fast + "()");
        ASSERT_TRUE(both.executeStep());
        EXPECT_EQ(both.getColumn(0).getString(), both.getColumn(1).getString());
        EXPECT_EQ(both.getColumn(2).getString(), "{}");
    }
    for (const char* args : {"'cover', X'01'", "'title'", "1, 'Dune'"}) {
        SCOPED_TRACE(args);
        const auto errorOf = [&](const std::string& function) {
            try {
                db.execAndGet("SELECT " + function + "(" + args + ")");
            } catch (const SQLite::Exception& e) {
                return std::string(e.what());
            }
            return std::string("no error");
        };
        EXPECT_EQ(errorOf(fast), errorOf("json_object"));
    }
    EXPECT_TRUE(hasLogJsonObject(db.getHandle()));
    SQLite::Database without(":memory:", SQLite::OPEN_READWRITE);
    EXPECT_FALSE(hasLogJsonObject(without.getHandle()));
}
