// The core's import of a book list: one transaction, a row that fails undone alone.

#include "support/core_fixture.h"

#include "fixtures/book_lists/xlsx_writer.h"

#include "core/store/book_repository.h"
#include "core/store/database.h"
#include "core/transfer/book_list_import.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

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

} // namespace
