// The table-driven merge: ids of merged parents carried into their children, rows already there
// found by their key, rows whose parent did not come across left out, and rules that cannot apply
// skipped without harm. Also the counts of a library file whatever tables it has.

#include "core/backup/added_book_payloads.h"
#include "core/backup/library_counts.h"
#include "core/backup/library_merge.h"
#include "core/backup/sqlite_copy.h"
#include "core/store/database.h"
#include "core/store/schema_sql.h"
#include "core/store/sql/deferred_insert_triggers.h"
#include "core/store/sql/log_json.h"
#include "support/core_fixture.h"
#include "support/database_content.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::core::backup;
using ::testing::ContainerEq;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

namespace {

// Tables of a kind the library may gain: a contact-like table, a child of it and of the books, a
// table keyed by a text id and its members.
constexpr const char* kExtraTables = R"SQL(
CREATE TABLE lenders (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
                      created_at TEXT NOT NULL);
CREATE TABLE borrowings (id INTEGER PRIMARY KEY AUTOINCREMENT,
                         book_id INTEGER NOT NULL REFERENCES books (id) ON DELETE CASCADE,
                         lender_id INTEGER, day TEXT NOT NULL,
                         active INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX one_active_borrowing ON borrowings (book_id) WHERE active = 1;
CREATE TABLE lists (id TEXT PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE list_items (list_id TEXT NOT NULL REFERENCES lists (id), book_id INTEGER NOT NULL,
                         PRIMARY KEY (list_id, book_id)) WITHOUT ROWID;
)SQL";

const std::vector<MergeRule> kRules = {
    {"lenders", {"name", "created_at"}},
    {"borrowings", {"book_id", "day"}, {{"book_id", "books"}, {"lender_id", "lenders"}}},
    {"lists", {"id"}},
    {"list_items", {"list_id", "book_id"}, {{"list_id", "lists"}, {"book_id", "books"}}},
};

class LibraryMerge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto& file : {live(), archive()}) {
            core::store::Database::open(file);
            sql(file, kExtraTables);
        }
    }

    fs::path live() const { return dir_.path() / "live.db"; }
    fs::path archive() const { return dir_.path() / "archive.db"; }
    // Another library beside them, made with the same tables.
    fs::path otherLibrary(const std::string& name) const
    {
        const auto file = dir_.path() / (name + ".db");
        core::store::Database::open(file);
        sql(file, kExtraTables);
        return file;
    }

    static void sql(const fs::path& file, const std::string& statements)
    {
        auto db = openConnection(file, Access::ReadWrite);
        db.exec(statements);
    }
    static std::vector<std::string> rows(const fs::path& file, const std::string& query)
    {
        auto db = openConnection(file, Access::ReadOnly);
        SQLite::Statement select(db, query);
        std::vector<std::string> out;
        while (select.executeStep()) {
            std::string row;
            for (int i = 0; i < select.getColumnCount(); ++i)
                row += (i ? "|" : "") + select.getColumn(i).getString();
            out.push_back(row);
        }
        return out;
    }
    static std::string addBook(const fs::path& file, const std::string& title,
                               const std::string& isbn)
    {
        sql(file, "INSERT INTO books (title, isbn, shelf_position, created_at, updated_at) "
                  "VALUES ('" +
                      title + "', '" + isbn + "', 1, 't', 't')");
        return rows(file, "SELECT id FROM books WHERE isbn = '" + isbn + "'").at(0);
    }

private:
    vellumora::testing::TempDir dir_;
};

} // namespace

TEST_F(LibraryMerge, ChildrenFollowTheirParentsIntoTheLibrarysOwnIds)
{
    // The live library already has another book and one of the two lenders.
    addBook(live(), "Emma", "2");
    const auto liveDune = addBook(live(), "Dune", "1"); // same ISBN as the archive's Dune
    sql(live(), "INSERT INTO lenders (name, created_at) VALUES ('Zoe', 'z'), ('Ana', 'a')");

    const auto dune = addBook(archive(), "Dune", "1");
    const auto solaris = addBook(archive(), "Solaris", "3");
    sql(archive(), "INSERT INTO lenders (id, name, created_at) VALUES (7, 'Ana', 'a'), "
                   "(8, 'Bea', 'b');"
                   "INSERT INTO borrowings (book_id, lender_id, day) VALUES "
                   "(" +
                       dune + ", 7, 'mon'), (" + solaris +
                       ", 8, 'tue'), "
                       "(" +
                       solaris + ", NULL, 'wed'), (" + solaris +
                       ", 99, 'thu');"
                       "INSERT INTO lists (id, name) VALUES ('list-a', 'Summer');"
                       "INSERT INTO list_items (list_id, book_id) VALUES ('list-a', " +
                       dune + "), ('list-a', " + solaris + ");");

    const auto result = mergeLibrary(live(), archive(), {}, kRules);
    const auto liveSolaris = rows(live(), "SELECT id FROM books WHERE title = 'Solaris'").at(0);
    EXPECT_THAT(
        rows(live(), "SELECT b.book_id, l.name, b.day FROM borrowings b "
                     "LEFT JOIN lenders l ON l.id = b.lender_id ORDER BY b.day"),
        ElementsAre(liveDune + "|Ana|mon", liveSolaris + "|Bea|tue", liveSolaris + "||wed"));
    EXPECT_THAT(rows(live(), "SELECT name FROM lenders ORDER BY name"),
                ElementsAre("Ana", "Bea", "Zoe"));
    EXPECT_THAT(rows(live(), "SELECT list_id, book_id FROM list_items ORDER BY book_id"),
                UnorderedElementsAre("list-a|" + liveDune, "list-a|" + liveSolaris));

    EXPECT_EQ(result.added.at("books"), 1);
    EXPECT_EQ(result.added.at("lenders"), 1);
    EXPECT_EQ(result.added.at("borrowings"), 3);
    EXPECT_EQ(result.added.at("list_items"), 2);
    EXPECT_EQ(result.orphans.at("borrowings"), 1); // its lender 99 is not in the archive
    EXPECT_THAT(result.skippedTables, IsEmpty());

    // Everything is found on a second merge.
    const auto again = mergeLibrary(live(), archive(), {}, kRules);
    EXPECT_THAT(again.added, IsEmpty());
    EXPECT_EQ(rows(live(), "SELECT COUNT(*) FROM borrowings").at(0), "3");
}

TEST_F(LibraryMerge, TheLibrarysOwnRulesBringCopiesWithTheirBooksAndLogThem)
{
    const auto liveDune = addBook(live(), "Dune", "1");
    const auto dune = addBook(archive(), "Dune", "1");
    const auto emma = addBook(archive(), "Emma", "2");
    sql(archive(), "INSERT INTO copies (book_id, library_id, status, created_at, updated_at) "
                   "VALUES (" +
                       dune + ", 1, 'available', 'c1', 'c1'), (" + emma +
                       ", 1, 'loaned', 'c2', 'c2')");
    const auto logBefore = rows(live(), "SELECT COUNT(*) FROM operation_log").at(0);

    mergeLibrary(live(), archive(), {});
    const auto liveEmma = rows(live(), "SELECT id FROM books WHERE title = 'Emma'").at(0);
    EXPECT_THAT(rows(live(), "SELECT book_id, status FROM copies ORDER BY created_at"),
                ElementsAre(liveDune + "|available", liveEmma + "|loaned"));
    // The book and the two copies, logged by the library's own triggers.
    EXPECT_THAT(rows(live(), "SELECT entity_type, operation FROM operation_log ORDER BY id").size(),
                std::stoul(logBefore) + 3);

    mergeLibrary(live(), archive(), {});
    EXPECT_EQ(rows(live(), "SELECT COUNT(*) FROM copies").at(0), "2");
}

// A library with a row in every table that points at its books: a note, a copy lent to a
// contact, a collection's member and a shelf.
constexpr const char* kOwnLibrary = R"SQL(
INSERT INTO books (id, title, isbn, subjects, shelf_position, created_at, updated_at) VALUES
    (1, 'Dune', '1', '["Fiction"]', 1, 't1', 't1'), (2, 'Emma', '2', NULL, 2, 't2', 't2'),
    (3, 'Solaris', '3', '["Fiction"]', 3, 't3', 't3'), (5, 'Persuasion', '5', NULL, 4, 't5', 't5');
INSERT INTO book_subjects (book_id, subject_key) VALUES (1, 'fiction'), (3, 'fiction');
INSERT INTO tags (id, name, name_key, created_at, updated_at) VALUES (1, 'Fiction', 'fiction', '', '');
INSERT INTO book_notes (book_id, content, created_at, updated_at) VALUES
    (3, 'Ocean', 'n3', 'n3'), (5, 'Letters', 'n5', 'n5');
INSERT INTO copies (id, book_id, library_id, status, created_at, updated_at) VALUES
    (1, 3, 1, 'loaned', 'c3', 'c3'), (2, 5, 1, 'available', 'c5', 'c5');
INSERT INTO contacts (id, name, created_at, updated_at) VALUES (1, 'Ana', 'a', 'a');
INSERT INTO loans (copy_id, contact_id, loan_date, due_date, created_at, updated_at) VALUES
    (1, 1, 'd', 'e', 'l', 'l');
INSERT INTO collections (id, name, created_at, updated_at) VALUES ('sea', 'Sea', 'x', 'x');
INSERT INTO collection_books (collection_id, book_id, added_at) VALUES ('sea', 3, 'x'), ('sea', 5, 'x');
)SQL";

// Each book with what points at it: "title|notes|copies (lent to)|collections".
constexpr const char* kBooksWithTheirRows = R"SQL(
SELECT b.id || ' ' || b.title,
       (SELECT group_concat(content) FROM book_notes WHERE book_id = b.id),
       (SELECT group_concat(c.status || ifnull(' to ' || k.name, '')) FROM copies c
            LEFT JOIN loans l ON l.copy_id = c.id LEFT JOIN contacts k ON k.id = l.contact_id
            WHERE c.book_id = b.id),
       (SELECT group_concat(collection_id) FROM collection_books WHERE book_id = b.id),
       (SELECT group_concat(subject_key) FROM book_subjects WHERE book_id = b.id)
FROM books b ORDER BY b.id
)SQL";

TEST_F(LibraryMerge, MergingTheLibraryWithItselfAddsNothing)
{
    sql(live(), kOwnLibrary);
    sql(archive(), kOwnLibrary);
    const auto before = rows(live(), kBooksWithTheirRows);

    for (const bool sameLibrary : {true, false}) {
        const auto result = mergeLibrary(live(), archive(), {sameLibrary, false});
        EXPECT_THAT(result.added, IsEmpty()) << sameLibrary;
        EXPECT_THAT(result.orphans, IsEmpty()) << sameLibrary;
        EXPECT_EQ(rows(live(), kBooksWithTheirRows), before) << sameLibrary;
    }
    EXPECT_THAT(rows(live(), "SELECT COUNT(*) FROM loans"), ElementsAre("1"));
}

// The library as an older copy of kOwnLibrary's: it has lost Emma and given ids 3 and 4 to books
// of its own, and it has a linked device, whose outbox follows the operation log.
constexpr const char* kOlderCopy = R"SQL(
INSERT INTO books (id, title, isbn, shelf_position, created_at, updated_at) VALUES
    (1, 'Dune', '1', 1, 't1', 't1'), (3, 'Walden', '7', 3, 't7', 't7'),
    (4, 'Ulysses', '8', 4, 't8', 't8');
INSERT INTO book_notes (book_id, content, created_at, updated_at) VALUES (3, 'Pond', 'n7', 'n7');
INSERT INTO linked_devices (name, ed25519_public, x25519_public, paired_at)
    VALUES ('Tablet', X'01', X'02', 't');
)SQL";

TEST_F(LibraryMerge, BooksWhoseIdsTheOlderLibraryGaveToOthersComeInUnderNewIds)
{
    // The archive is the library as it was; the live one is an older copy of it (restored from
    // an earlier archive) that has since lost Emma and given ids 3 and 4 to books of its own.
    sql(archive(), kOwnLibrary);
    sql(live(), kOlderCopy);
    const auto logged = rows(live(), "SELECT max(id) FROM operation_log").at(0);

    const auto result = mergeLibrary(live(), archive(), {true, false});
    EXPECT_EQ(result.added.at("books"), 3);
    // Emma and Persuasion keep their free ids 2 and 5; Solaris, whose id 3 is Walden's here,
    // comes in above every id of both sides, and its note, lent copy and collection membership
    // follow it.
    EXPECT_THAT(rows(live(), kBooksWithTheirRows),
                ElementsAre("1 Dune||||", "2 Emma||||", "3 Walden|Pond|||", "4 Ulysses||||",
                            "5 Persuasion|Letters|available|sea|",
                            "6 Solaris|Ocean|loaned to Ana|sea|fiction"));
    // Each added book is in the log, also the one below the ids that were there.
    EXPECT_THAT(rows(live(), "SELECT entity_id FROM operation_log WHERE entity_type = 'book' "
                             "AND operation = 'INSERT' AND id > " +
                                 logged + " ORDER BY entity_id"),
                ElementsAre("2", "5", "6"));

    // And a second merge finds everything.
    const auto again = mergeLibrary(live(), archive(), {true, false});
    EXPECT_THAT(again.added, IsEmpty());
}

TEST_F(LibraryMerge, RowsAddedInBulkLeaveWhatTheTriggersWriteRowByRow)
{
    // The twin's tables get one more INSERT trigger of a shape that is not restated (it does
    // nothing), so that there every trigger fires row by row as the rows go in.
    const auto rowByRow = [](const fs::path& file, bool on) {
        auto db = openConnection(file, Access::ReadWrite);
        SQLite::Statement tables(db, "SELECT DISTINCT tbl_name FROM sqlite_schema WHERE type = "
                                     "'trigger' AND sql LIKE '%AFTER INSERT%' ORDER BY 1");
        std::vector<std::string> names;
        while (tables.executeStep())
            names.push_back(tables.getColumn(0).getString());
        for (const auto& table : names)
            db.exec(on ? "CREATE TRIGGER " + table + "_one_by_one AFTER INSERT ON " + table +
                             " WHEN 0 BEGIN SELECT 1; END"
                       : "DROP TRIGGER IF EXISTS " + table + "_one_by_one");
    };
    sql(archive(), kOwnLibrary);
    for (const bool sameLibrary : {true, false}) {
        SCOPED_TRACE(sameLibrary);
        const std::string run = sameLibrary ? "-same" : "-other";
        const auto inBulk = otherLibrary("bulk" + run);
        const auto oneByOne = otherLibrary("row-by-row" + run);
        // Twins to the rows' identities, each set up with its library row (which the merged
        // copies and loans belong to).
        sql(inBulk, kOlderCopy);
        sql(inBulk, "INSERT INTO libraries (name, created_at, updated_at) VALUES ('Here', 'a', "
                    "'a')");
        fs::copy_file(inBulk, oneByOne, fs::copy_options::overwrite_existing);
        rowByRow(oneByOne, true);

        const auto bulk = mergeLibrary(inBulk, archive(), {sameLibrary, false});
        const auto plain = mergeLibrary(oneByOne, archive(), {sameLibrary, false});
        rowByRow(oneByOne, false);

        EXPECT_EQ(bulk.added, plain.added);
        EXPECT_EQ(bulk.added.at("books"), 3);
        auto bulkDb = openConnection(inBulk, Access::ReadOnly);
        auto plainDb = openConnection(oneByOne, Access::ReadOnly);
        // The books and what hangs on them, their operation log, its copies in the device's
        // outbox, the catalogue journal, the indexes and triggers: line for line.
        // A shelf the merge makes gets an identity of its own on each: it is named by its number.
        const auto content = [](SQLite::Database& db) {
            auto lines = vellumora::testing::contentWithoutClock(db);
            SQLite::Statement shelves(db, "SELECT id, uid FROM tags");
            while (shelves.executeStep()) {
                const auto uid = shelves.getColumn(1).getString();
                for (auto& line : lines)
                    for (auto at = line.find(uid); at != std::string::npos; at = line.find(uid))
                        line.replace(at, uid.size(), "shelf " + shelves.getColumn(0).getString());
            }
            std::sort(lines.begin(), lines.end());
            return lines;
        };
        EXPECT_THAT(content(bulkDb), ContainerEq(content(plainDb)));
        EXPECT_GT(bulkDb.execAndGet("SELECT COUNT(*) FROM device_sync_outbox").getInt(), 3);
    }
}

TEST_F(LibraryMerge, PayloadsBuiltAheadAreTheTextTheLogRowsBuildThemselves)
{
    // Texts that need escapes, a NULL, a real, and books that take other ids and places here.
    sql(archive(), "INSERT INTO books (id, title, author, summary, price, shelf_position, "
                   "created_at, updated_at) VALUES (8, 'Say \"hi\" \\ ' || char(10, 1, 233), "
                   "NULL, 'A\ttab', 12.5, 1, 't', 't'), (3, 'Emma', 'Austen', '', 3, 2, 'u', 'u')");
    const std::vector<AddedBook> added = {{8, 20, 7}, {3, 21, 8}};
    auto db = openWithAttached(live(), Access::ReadWrite, archive(), "archive", true);
    core::store::addLogJsonObject(db.getHandle());
    db.exec("BEGIN");
    core::store::DeferredInsertTriggers deferred(db, "books");
    const auto query = AddedBookPayloads::queryFor(db, deferred.logPayload());
    ASSERT_FALSE(query.empty());

    AddedBooks books;
    books.reserve(added.size());
    for (const auto& book : added)
        books.add(book);
    books.finish();
    AddedBookPayloads payloads(books, added.size());
    payloads.addTo(db.getHandle());
    payloads.start(archive(), query, 2);
    payloads.join();
    std::vector<std::string> ready;
    for (const auto& book : added) {
        const auto take = "SELECT " + std::string(AddedBookPayloads::kFunction) + "(" +
                          std::to_string(book.liveId) + ")";
        ready.push_back(db.execAndGet(take).getString());
        // A payload is handed over once; an unknown book has none.
        EXPECT_TRUE(db.execAndGet(take).isNull());
    }
    EXPECT_TRUE(db.execAndGet("SELECT merge_ready_payload(8)").isNull());

    // The books go in as a merge adds them, and their log rows build the payloads themselves.
    std::string columns, values;
    SQLite::Statement info(db, "SELECT name FROM pragma_table_info('books')");
    while (info.executeStep()) {
        const auto name = info.getColumn(0).getString();
        columns += (columns.empty() ? "" : ", ") + name;
        values += (values.empty() ? "" : ", ") + (name == "id"               ? "?1"
                                                  : name == "shelf_position" ? "?2"
                                                                             : "a." + name);
    }
    SQLite::Statement insert(db, "INSERT INTO main.books (" + columns + ") SELECT " + values +
                                     " FROM archive.books a WHERE a.id = ?3");
    for (const auto& book : added) {
        insert.bind(1, book.liveId);
        insert.bind(2, book.position);
        insert.bind(3, book.archiveId);
        insert.exec();
        insert.reset();
    }
    deferred.finish();
    SQLite::Statement logged(db, "SELECT payload FROM operation_log WHERE entity_type = 'book' "
                                 "ORDER BY entity_id");
    std::vector<std::string> built;
    while (logged.executeStep())
        built.push_back(logged.getColumn(0).getString());
    EXPECT_THAT(built, ContainerEq(ready));
    db.exec("ROLLBACK");

    // Books whose columns the two sides declare differently are left to the log rows.
    sql(archive(), "ALTER TABLE books ADD COLUMN shelf_note TEXT");
    auto other = openWithAttached(live(), Access::ReadOnly, archive(), "archive", true);
    EXPECT_TRUE(
        AddedBookPayloads::queryFor(other, "vl_log_json_object('id', \"books\".id)").empty());
}

TEST_F(LibraryMerge, AMergeThatFailsHalfWayLeavesTheLibraryAsItWas)
{
    sql(live(), kOlderCopy);
    sql(archive(), kOwnLibrary);
    // The log refuses the second book added, while the books' own triggers are set aside.
    sql(live(), "CREATE TRIGGER log_refused BEFORE INSERT ON operation_log "
                "WHEN NEW.entity_type = 'book' AND NEW.entity_id = 5 "
                "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    const auto before = [&] {
        auto db = openConnection(live(), Access::ReadOnly);
        return vellumora::testing::contentWithoutClock(db);
    }();

    EXPECT_THROW(mergeLibrary(live(), archive(), {true, false}), std::exception);
    {
        auto db = openConnection(live(), Access::ReadOnly);
        EXPECT_THAT(vellumora::testing::contentWithoutClock(db), ContainerEq(before));
        EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    }

    // Nothing of the failed attempt is left in the way of the next one.
    sql(live(), "DROP TRIGGER log_refused");
    EXPECT_EQ(mergeLibrary(live(), archive(), {true, false}).added.at("books"), 3);
    EXPECT_THAT(rows(live(), "SELECT entity_id FROM operation_log WHERE entity_type = 'book' AND "
                             "operation = 'INSERT' AND entity_id IN (2, 5, 6) ORDER BY id"),
                ElementsAre("2", "5", "6"));
}

TEST_F(LibraryMerge, ABooksInsertRefusedWhileTheArchiveIsStillBeingMatchedFailsWithItsReason)
{
    // Another library's books are matched on a thread of their own while they go in.
    sql(live(), kOlderCopy);
    sql(archive(), kOwnLibrary);
    sql(live(), "CREATE TRIGGER books_refused BEFORE INSERT ON books "
                "BEGIN SELECT RAISE(ABORT, 'no room for books'); END");
    const auto before = [&] {
        auto db = openConnection(live(), Access::ReadOnly);
        return vellumora::testing::contentWithoutClock(db);
    }();

    try {
        mergeLibrary(live(), archive(), {false, false});
        ADD_FAILURE() << "the merge went through";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("no room for books"));
    }
    auto db = openConnection(live(), Access::ReadOnly);
    EXPECT_THAT(vellumora::testing::contentWithoutClock(db), ContainerEq(before));
}

TEST_F(LibraryMerge, WhatRunsBeforeTheCommitReadsTheLibraryAsItWasAndCanStillCallTheMergeOff)
{
    sql(live(), kOlderCopy);
    sql(archive(), kOwnLibrary);
    const auto content = [&] {
        auto db = openConnection(live(), Access::ReadOnly);
        return vellumora::testing::contentWithoutClock(db);
    };
    const auto books = [&] { return rows(live(), "SELECT COUNT(*) FROM books").at(0); };
    const auto before = content();
    const auto booksBefore = books();
    std::vector<std::string> seen;

    EXPECT_THROW(mergeLibrary(live(), archive(),
                              {true, false,
                               [&] {
                                   seen.push_back(books());
                                   throw std::runtime_error("no way back");
                               }}),
                 std::runtime_error);
    EXPECT_THAT(content(), ContainerEq(before));

    mergeLibrary(live(), archive(), {true, false, [&] { seen.push_back(books()); }});
    EXPECT_THAT(seen, ElementsAre(booksBefore, booksBefore));
    EXPECT_NE(books(), booksBefore);
}

TEST_F(LibraryMerge, BookKeysReadAheadAreReadAgainWhenTheLibraryChangedSince)
{
    addBook(live(), "Dune", "1");
    addBook(archive(), "Dune", "1");
    addBook(archive(), "Solaris", "3");
    const auto early = std::make_shared<const LibraryBookKeys>(readLibraryBookKeys(live()));
    // Added after the keys were read: the archive's Solaris is this book.
    addBook(live(), "Solaris", "3");

    const auto result = mergeLibrary(live(), archive(), {false, false, {}, early});
    EXPECT_FALSE(result.added.count("books"));
    EXPECT_THAT(rows(live(), "SELECT title FROM books ORDER BY id"),
                ElementsAre("Dune", "Solaris"));
}

TEST_F(LibraryMerge, TheLibrarysConstraintsWinAndRulesThatCannotApplyAreSkipped)
{
    const auto dune = addBook(live(), "Dune", "1");
    sql(live(), "INSERT INTO borrowings (book_id, day, active) VALUES (" + dune + ", 'mon', 1)");
    const auto archived = addBook(archive(), "Dune", "1");
    // A second active borrowing of the same book would break the library's unique index.
    sql(archive(), "INSERT INTO borrowings (book_id, day, active) VALUES (" + archived +
                       ", 'tue', 1), (" + archived + ", 'wed', 0)");

    const std::vector<MergeRule> rules = {
        {"borrowings", {"book_id", "day"}, {{"book_id", "books"}}},
        {"lenders", {"nickname"}}, // no such column: skipped
        {"not_a_table", {"id"}},   // on neither side: nothing to do
    };
    const auto result = mergeLibrary(live(), archive(), {}, rules);
    EXPECT_THAT(rows(live(), "SELECT day, active FROM borrowings ORDER BY day"),
                ElementsAre("mon|1", "wed|0"));
    EXPECT_THAT(result.skippedTables, ElementsAre("lenders"));
}

TEST_F(LibraryMerge, EveryUserTableOfTheLibraryHasAMergeRule)
{
    // The library's own schema: a table with the change triggers must have a rule, or a merge
    // restore silently leaves its rows behind.
    EXPECT_THAT(userTablesWithoutMergeRule(live()), IsEmpty());

    sql(live(), "CREATE TABLE stickers (id INTEGER PRIMARY KEY, label TEXT);" +
                    core::store::watermarkTriggers("stickers"));
    EXPECT_THAT(userTablesWithoutMergeRule(live()), ElementsAre("stickers"));
}

TEST_F(LibraryMerge, CountsTolerateMissingTables)
{
    addBook(live(), "Dune", "1");
    addBook(live(), "Emma", "2");
    sql(live(), "DROP TABLE copies");
    auto db = openConnection(live(), Access::ReadOnly);
    const auto counts = countLibrary(db);
    EXPECT_EQ(counts.books, 2);
    EXPECT_EQ(counts.copies, 0);

    // A file without any of the tables counts zero everywhere.
    const auto empty = fs::path(live()).replace_filename("empty.db");
    sql(empty, "CREATE TABLE unrelated (x)");
    auto bare = openConnection(empty, Access::ReadOnly);
    const auto none = countLibrary(bare);
    EXPECT_EQ(none.books, 0);
    EXPECT_EQ(none.tags, 0);
    EXPECT_EQ(none.loans, 0);
    EXPECT_EQ(none.sales, 0);
}
