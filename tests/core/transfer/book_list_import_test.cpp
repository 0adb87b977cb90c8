// The core's import of a book list: one transaction, a row that fails undone alone.

#include "support/core_fixture.h"

#include "fixtures/book_lists/isbn10_export.h"
#include "fixtures/book_lists/xlsx_writer.h"

#include "core/store/books/book_repository.h"
#include "core/store/database.h"
#include "core/transfer/book_list_import.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <map>

using namespace vellumora;

namespace {

TEST(BookListImport, ARowThatFailsIsUndoneAloneAndReported)
{
    // Refused before anything is written, or after the row and its log entry were.
    for (const char* when : {"BEFORE", "AFTER"}) {
        SCOPED_TRACE(when);
        vellumora::testing::TempDir dir;
        const auto db = core::store::Database::open(dir.path() / "vellumora.db");
        // A row the database refuses, as a constraint would.
        db->write([&](SQLite::Database& connection) {
            connection.exec(std::string("CREATE TRIGGER refuse_boom ") + when +
                            " INSERT ON books WHEN NEW.title = 'Boom' "
                            "BEGIN SELECT RAISE(ABORT, 'Boom is refused'); END");
        });
        const auto reply = core::transfer::BookListImport::run(
            *db, "list.csv", "Title,Author\nDune,Herbert\nBoom,x\n\"Open,y\nNadja,Breton\n");
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body["imported"], 2);
        EXPECT_EQ(reply.body["failed"], 2);
        EXPECT_EQ(reply.body["errors"],
                  nlohmann::ordered_json::array(
                      {"line 3: a double quote is not closed", "line 2: Boom is refused"}));

        const auto books = core::store::BookRepository(*db).list();
        ASSERT_EQ(books.size(), 2u);
        EXPECT_EQ(books[0].title, "Dune");
        EXPECT_EQ(books[1].title, "Nadja");
        EXPECT_LT(*books[0].shelfPosition, *books[1].shelfPosition);
        EXPECT_TRUE(books[1].owned);
        // Nothing of the refused row stays behind, its log entry included.
        const auto logged = db->read([](SQLite::Database& connection) {
            return connection
                .execAndGet("SELECT COUNT(*) FROM operation_log WHERE entity_type = 'book'")
                .getInt();
        });
        EXPECT_EQ(logged, 2);
    }
}

// What one library recorded: its log (payloads without their times), journal and outbox rows,
// and its triggers on books and copies. An import writes its books' copies after its books, so a
// list imported in parts interleaves what one import writes in two runs: the log and the outbox
// are compared books (and shelves) first, copies after, each in order, and the journal book by
// book.
struct ImportRecords
{
    std::vector<std::string> log, journal, outbox, triggers;
    bool operator==(const ImportRecords&) const = default;
};

ImportRecords importRecordsOf(core::store::Database& db)
{
    return db.read([](SQLite::Database& c) {
        ImportRecords r;
        // Identities are random: a payload names each by the row that has it.
        std::map<std::string, std::string> rowOf;
        SQLite::Statement identities(c, "SELECT uid, 'book ' || id FROM books UNION ALL "
                                        "SELECT uid, 'copy ' || id FROM copies UNION ALL "
                                        "SELECT uid, 'shelf ' || id FROM tags");
        while (identities.executeStep())
            rowOf[identities.getColumn(0).getString()] = identities.getColumn(1).getString();
        const auto rows = [&](const char* sql, std::vector<std::string>& out, bool json) {
            SQLite::Statement q(c, sql);
            while (q.executeStep()) {
                std::string row = q.getColumn(0).getString();
                if (json) {
                    auto payload = nlohmann::json::parse(q.getColumn(1).getString());
                    for (const char* time : {"created_at", "updated_at", "added_at"})
                        payload.erase(time);
                    for (auto& [key, value] : payload.items())
                        if ((key == "_uid" || key.rfind("_ref_", 0) == 0) && value.is_string() &&
                            rowOf.contains(value.get<std::string>()))
                            value = rowOf[value.get<std::string>()];
                    row += " " + payload.dump();
                }
                out.push_back(row);
            }
        };
        rows("SELECT entity_type || ' ' || entity_id || ' ' || operation, payload FROM "
             "operation_log ORDER BY entity_type = 'copy', id",
             r.log, true);
        rows("SELECT book_id FROM catalog_journal ORDER BY book_id, cursor", r.journal, false);
        rows("SELECT o.device_id || ' ' || o.entity_type || ' ' || o.entity_id || ' ' || "
             "o.operation || ' of log ' || l.entity_type || ' ' || l.entity_id, o.payload "
             "FROM device_sync_outbox o JOIN operation_log l ON l.id = o.log_id "
             "ORDER BY o.entity_type = 'copy', o.id",
             r.outbox, true);
        rows("SELECT name || ': ' || sql FROM sqlite_schema WHERE type = 'trigger' AND "
             "tbl_name IN ('books', 'copies') ORDER BY name",
             r.triggers, false);
        return r;
    });
}

// A library with one linked device, whose outbox the imports fill.
std::shared_ptr<core::store::Database> libraryWithLaptop(const std::filesystem::path& file)
{
    auto db = core::store::Database::open(file);
    db->write([](SQLite::Database& c) {
        c.exec("INSERT INTO linked_devices (name, ed25519_public, x25519_public, paired_at) "
               "VALUES ('Laptop', x'01', x'02', '2026-01-01')");
    });
    return db;
}

// A long list sets the per-row triggers aside and writes what they record for all its rows at
// once: the same log, journal and device outbox rows, in the same order, as the same books
// imported a few at a time, the watermark moved, and the triggers back as they were. A table with
// a trigger of another shape keeps every trigger firing row by row.
TEST(BookListImport, ALongListRecordsWhatItsBooksWouldHaveRecordedOneByOne)
{
    std::string csv = "Title,Author,ISBN,Publisher,Year\n";
    std::vector<std::string> chunks(1, csv);
    for (int i = 1; i <= 300; ++i) {
        const std::string row = "\"Book " + std::to_string(i) + ", vol. 1\",Author " +
                                std::to_string(i % 7) + ",978000000" + std::to_string(1000 + i) +
                                ",Publisher,19" + std::to_string(10 + i % 90) + "\n";
        csv += row;
        if (chunks.back().size() > 200)
            chunks.push_back("Title,Author,ISBN,Publisher,Year\n");
        chunks.back() += row;
    }
    for (const bool otherTrigger : {false, true}) {
        SCOPED_TRACE(otherTrigger);
        vellumora::testing::TempDir dir;
        auto bulk = libraryWithLaptop(dir.path() / "bulk.db");
        auto rowByRow = libraryWithLaptop(dir.path() / "rows.db");
        if (otherTrigger)
            for (auto* db : {bulk.get(), rowByRow.get()})
                db->write([](SQLite::Database& c) {
                    c.exec("CREATE TRIGGER books_count_long AFTER INSERT ON books WHEN "
                           "length(NEW.title) > 100 BEGIN SELECT 1; END");
                });
        const auto before = importRecordsOf(*bulk);
        EXPECT_EQ(core::transfer::BookListImport::run(*bulk, "list.csv", csv).body["imported"],
                  300);
        for (const auto& chunk : chunks)
            core::transfer::BookListImport::run(*rowByRow, "list.csv", chunk);
        const auto records = importRecordsOf(*bulk);
        EXPECT_EQ(records, importRecordsOf(*rowByRow));
        EXPECT_EQ(records.log.size(), 600u) << "each book and its copy";
        EXPECT_EQ(records.log[300].substr(0, 5), "copy ");
        EXPECT_EQ(records.outbox.size(), 600u);
        EXPECT_EQ(records.triggers, before.triggers);
        const auto stored = core::store::BookRepository(*bulk).list();
        ASSERT_EQ(stored.size(), 300u);
        EXPECT_EQ(stored[299].title, "Book 300, vol. 1");
        EXPECT_EQ(*stored[299].shelfPosition, 300);
        const auto watermark = bulk->read([](SQLite::Database& c) {
            return c.execAndGet("SELECT seq FROM user_data_watermark").getInt64();
        });
        EXPECT_GT(watermark, 0);
        // The triggers fire again for the next book.
        core::store::BookRepository(*bulk).create(stored[0]);
        EXPECT_EQ(importRecordsOf(*bulk).log.size(), 601u);
        EXPECT_EQ(importRecordsOf(*bulk).journal.size(), 601u);
    }
}

// A workbook of megabytes is written while it is still being read. What it records must be what
// the same rows record imported a few at a time: its shelves in the log before its books, every
// book once, in row order, in the journal and each linked device's outbox. A workbook that turns
// out damaged or headless only after its first megabyte leaves the library as it was.
TEST(BookListImport, ALongWorkbookRecordsItsShelvesThenItsBooksOrNothing)
{
    using Row = std::vector<fixtures::XlsxValue>;
    const Row header = {std::string("Title"), std::string("isbn"), std::string("shelves")};
    const auto bookRow = [](int i) {
        return Row{"Book " + std::to_string(i) + " " + std::string(200, 'x'),
                   std::int64_t{9781000000000} + i, "Shelf " + std::to_string(i % 7)};
    };
    std::vector<Row> rows = {header};
    std::vector<std::string> chunks;
    std::vector<Row> chunk = {header};
    for (int i = 1; i <= 4000; ++i) {
        rows.push_back(bookRow(i));
        chunk.push_back(bookRow(i));
        if (chunk.size() == 51) {
            chunks.push_back(fixtures::rowsXlsx(chunk));
            chunk = {header};
        }
    }
    const auto shelvesOf = [](core::store::Database& db) {
        return db.read([](SQLite::Database& c) {
            std::vector<std::string> out;
            SQLite::Statement q(c, "SELECT name FROM tags ORDER BY id");
            while (q.executeStep())
                out.push_back(q.getColumn(0).getString());
            out.push_back(
                std::to_string(c.execAndGet("SELECT COUNT(*) FROM book_subjects").getInt64()));
            return out;
        });
    };

    vellumora::testing::TempDir dir;
    auto whole = libraryWithLaptop(dir.path() / "whole.db");
    auto inChunks = libraryWithLaptop(dir.path() / "chunks.db");
    const auto reply =
        core::transfer::BookListImport::run(*whole, "list.xlsx", fixtures::rowsXlsx(rows));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["imported"], 4000);
    EXPECT_EQ(reply.body["shelves_created"], 7);
    for (const auto& bytes : chunks)
        ASSERT_EQ(core::transfer::BookListImport::run(*inChunks, "list.xlsx", bytes).status, 200);
    const auto records = importRecordsOf(*whole);
    EXPECT_EQ(records, importRecordsOf(*inChunks));
    ASSERT_EQ(records.log.size(), 8007u) << "the shelves, each book and its copy";
    EXPECT_EQ(records.log[6].substr(0, 4), "tag ");
    EXPECT_EQ(records.log[7].substr(0, 5), "book ");
    EXPECT_EQ(records.log[4007].substr(0, 5), "copy ");
    EXPECT_EQ(records.outbox.size(), 8007u);
    EXPECT_EQ(shelvesOf(*whole), shelvesOf(*inChunks));
    EXPECT_EQ(shelvesOf(*whole).back(), "4000");
    core::store::BookQuery onShelf;
    onShelf.tag = "shelf 3";
    EXPECT_EQ(core::store::BookRepository(*whole).list(onShelf).size(), 572u);
    const auto stored = core::store::BookRepository(*whole).list();
    ASSERT_EQ(stored.size(), 4000u);
    EXPECT_EQ(stored[3999].title, std::get<std::string>(bookRow(4000)[0]));
    EXPECT_EQ(*stored[3999].shelfPosition, 4000);

    // The fault lies past the first megabyte, so books of the rows before it were written.
    std::vector<Row> headless(rows.begin() + 1, rows.end());
    std::string lateDamage;
    for (int i = 1; i <= 6000; ++i)
        lateDamage += "<row><c t=\"inlineStr\"><is><t>Book " + std::to_string(i) + " " +
                      std::string(200, 'x') + "</t></is></c></row>";
    const struct
    {
        const char* what;
        std::string bytes;
        int status;
        std::string error;
    } failing[] = {
        {"damaged late",
         fixtures::workbookXlsx("<row><c t=\"inlineStr\"><is><t>Title</t></is></c></row>" +
                                lateDamage + "<row><c><v>1</v></row>"),
         422, "XLSX import failed: The workbook is damaged (xl/worksheets/sheet2.xml is not v"},
        {"damaged late, no title column",
         fixtures::workbookXlsx(lateDamage + "<row><c><v>1</v></row>"), 422,
         "XLSX import failed: The workbook is damaged (xl/worksheets/sheet2.xml is not v"},
        {"no title column", fixtures::rowsXlsx(headless), 400,
         "Title column not found. Expected \"book_title\" or \"Title\" column."},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.what);
        auto untouched = libraryWithLaptop(dir.path() / (std::string(c.what) + ".db"));
        const auto before = importRecordsOf(*untouched);
        const auto refused = core::transfer::BookListImport::run(*untouched, "list.xlsx", c.bytes);
        EXPECT_EQ(refused.status, c.status);
        EXPECT_EQ(refused.body["error"].get<std::string>().substr(0, c.error.size()), c.error);
        EXPECT_EQ(importRecordsOf(*untouched), before);
        EXPECT_EQ(shelvesOf(*untouched), std::vector<std::string>{"0"});
        EXPECT_EQ(core::store::BookRepository(*untouched).count(), 0);
    }
}

// An owned book comes in as one added by hand would: with one available copy, so that it can be
// lent at once; a wished-for book has none, and the books already there are left as they were.
// A library that never ran its set-up gets its library row for the copies.
TEST(BookListImport, OwnedBooksComeWithOneAvailableCopy)
{
    using Row = std::vector<fixtures::XlsxValue>;
    const auto workbook = [](int books) {
        std::vector<Row> rows = {{std::string("Title"), std::string("wish")}};
        for (int i = 1; i <= books; ++i)
            rows.push_back({"Book " + std::to_string(i), i % 3 == 0});
        return fixtures::rowsXlsx(rows);
    };
    std::string longCsv = "Title\n";
    for (int i = 1; i <= 100; ++i)
        longCsv += "Book " + std::to_string(i) + "\n";
    const struct
    {
        const char* name;
        std::string file;
        std::string bytes;
        int owned;
        const char* first;
    } lists[] = {
        {"short list", "list.csv", "Title\nDune\nNadja\n", 2, "Dune"},
        {"long list", "list.csv", longCsv, 100, "Book 1"},
        {"short workbook", "list.xlsx", workbook(6), 4, "Book 1"},
        {"long workbook", "list.xlsx", workbook(300), 200, "Book 1"},
    };
    for (const auto& list : lists) {
        for (const bool setUp : {false, true}) {
            SCOPED_TRACE(std::string(list.name) + (setUp ? ", set up" : ", never set up"));
            vellumora::testing::TempDir dir;
            const auto db = core::store::Database::open(dir.path() / "vellumora.db");
            if (setUp)
                db->write([](SQLite::Database& c) {
                    c.exec("INSERT INTO libraries (name, created_at, updated_at) VALUES "
                           "('Home', 'x', 'x'), ('Second', 'x', 'x')");
                });
            protocol::CoreBook before;
            before.title = "Already here";
            core::store::BookRepository(*db).create(before);

            const auto reply = core::transfer::BookListImport::run(*db, list.file, list.bytes);
            ASSERT_EQ(reply.status, 200) << reply.body.dump();
            const auto copies = db->read([](SQLite::Database& c) {
                std::vector<std::string> out;
                SQLite::Statement q(c, "SELECT b.title, b.owned, k.status, k.is_temporary, l.name "
                                       "FROM books b JOIN copies k ON k.book_id = b.id "
                                       "JOIN libraries l ON l.id = k.library_id ORDER BY k.id");
                while (q.executeStep())
                    out.push_back(q.getColumn(0).getString() + " " + q.getColumn(1).getString() +
                                  " " + q.getColumn(2).getString() + " " +
                                  q.getColumn(3).getString() + " " + q.getColumn(4).getString());
                return out;
            });
            ASSERT_EQ(copies.size(), std::size_t(list.owned));
            const std::string library = setUp ? "Home" : "My Library";
            EXPECT_EQ(copies.front(), list.first + (" 1 available 0 " + library));
            for (const auto& copy : copies)
                EXPECT_NE(copy.find(" 1 available 0 " + library), std::string::npos) << copy;
            const auto libraries = db->read([](SQLite::Database& c) {
                return c.execAndGet("SELECT COUNT(*) FROM libraries").getInt();
            });
            EXPECT_EQ(libraries, setUp ? 2 : 1);
        }
    }
}

TEST(BookListImport, WorkbookOfFarCellsImportsItsRowsSparsely)
{
    // A few kilobytes whose rows each name the last column, after a header with a title.
    std::string sheet = "<row><c t=\"inlineStr\"><is><t>Title</t></is></c></row>";
    for (int i = 0; i < 50000; ++i)
        sheet += "<row><c r=\"XFD1\" t=\"inlineStr\"><is><t>x</t></is></c></row>";
    sheet += "<row><c t=\"inlineStr\"><is><t>Dune</t></is></c></row>";
    vellumora::testing::TempDir dir;
    const auto db = core::store::Database::open(dir.path() / "vellumora.db");
    const auto reply =
        core::transfer::BookListImport::run(*db, "list.xlsx", fixtures::workbookXlsx(sheet));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["imported"], 1);
    EXPECT_EQ(reply.body["skipped"], 50000);
}

TEST(BookListImport, AnExportsRowsWithOnlyAnIsbn10KeepIt)
{
    // Per row: the ISBN13 cell, else the ISBN cell; as the service's CSV and as a workbook.
    for (const auto& [name, bytes] : {std::pair{"export.csv", fixtures::kIsbn10ExportCsv},
                                      std::pair{"export.xlsx", fixtures::isbn10ExportXlsx()}}) {
        SCOPED_TRACE(name);
        vellumora::testing::TempDir dir;
        const auto db = core::store::Database::open(dir.path() / "vellumora.db");
        const auto reply = core::transfer::BookListImport::run(*db, name, bytes);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body["imported"], 6);
        std::map<std::string, std::optional<std::string>> stored;
        for (const auto& book : core::store::BookRepository(*db).list())
            stored[book.title] = book.isbn;
        for (const auto& [title, isbn] : fixtures::kIsbn10ExportIsbns)
            EXPECT_EQ(stored[title], isbn) << title;
    }
}

TEST(BookListImport, OverlongTextsFailTheirRowAndOversizedFilesAreRefusedAs4xx)
{
    vellumora::testing::TempDir dir;
    const auto db = core::store::Database::open(dir.path() / "vellumora.db");
    const std::string longTitle(5 * 1024 * 1024, 't');

    // A row over the text limits fails alone, in a list and in a workbook alike.
    const auto csv = core::transfer::BookListImport::run(
        *db, "list.csv",
        "Title,Author\n" + longTitle + ",x\nDune,Herbert\nNadja," + std::string(5000, 'a') + "\n");
    EXPECT_EQ(csv.status, 200);
    EXPECT_EQ(csv.body["imported"], 1);
    EXPECT_EQ(csv.body["errors"],
              nlohmann::ordered_json::array({"line 1: title is longer than 4096 bytes",
                                             "line 3: author is longer than 4096 bytes"}));
    const auto sheet = core::transfer::BookListImport::run(
        *db, "list.xlsx",
        fixtures::rowsXlsx({{std::string("Title")}, {longTitle}, {std::string("Kindred")}}));
    EXPECT_EQ(sheet.status, 200);
    EXPECT_EQ(sheet.body["imported"], 1);
    EXPECT_EQ(sheet.body["errors"],
              nlohmann::ordered_json::array({"row 1: title is longer than 4096 bytes"}));

    // A workbook beyond the bounds is the sender's fault (413), a damaged one too (422).
    std::string sameString = "<row><c t=\"inlineStr\"><is><t>Title</t></is></c></row>";
    for (int i = 0; i < 250; ++i)
        sameString += "<row><c t=\"s\"><v>0</v></c></row>";
    const auto bomb =
        fixtures::workbookXlsx(sameString, "<si><t>" + std::string(1 << 20, 'a') + "</t></si>");
    EXPECT_LT(bomb.size(), 32u * 1024);
    const struct
    {
        const char* name;
        std::string bytes;
        int status;
        const char* error;
    } refused[] = {
        {"bomb.xlsx", bomb, 413,
         "XLSX import failed: The workbook is too large (its cells' texts unpack to more than "
         "160 MiB)"},
        {"list.xlsx", "Title\nDune\n", 422,
         "XLSX import failed: The file is not an XLSX workbook (not a zip archive)"},
        {"photo.csv", std::string("\x89PNG\r\n\x1a\n\0\0", 10), 422,
         "Import failed: The file is not a CSV or text file (it is not UTF-8 text)"},
    };
    for (const auto& c : refused) {
        const auto reply = core::transfer::BookListImport::run(*db, c.name, c.bytes);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.body["error"], c.error) << c.name;
    }
    const auto titles = core::store::BookRepository(*db).list();
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].title, "Dune");
    EXPECT_EQ(titles[1].title, "Kindred");
}

} // namespace
