#include "core/transfer/book_list_import.h"

#include "booklist/book_list_text.h"
#include "booklist/csv_book_list.h"
#include "booklist/sheet_book_list.h"
#include "core/store/book_repository.h"
#include "core/store/shelf_repository.h"

#include <SQLiteCpp/Database.h>

#include <string>
#include <vector>

namespace vellumora::core::transfer {

namespace {

using Json = nlohmann::ordered_json;
using protocol::CoreBook;

struct Outcome
{
    int imported = 0;
    int failed = 0;
    std::vector<std::string> errors;
};

// Creates `books` in one transaction; `where(i)` names book i in an error text.
template <class Where>
Outcome createAll(store::Database& db, const std::vector<CoreBook>& books, Where where)
{
    Outcome outcome;
    db.writeBulk([&](SQLite::Database& connection) {
        store::BookRepository::createManyIn(connection, books,
                                            [&](std::size_t i, const char* error) {
                                                ++outcome.failed;
                                                outcome.errors.push_back(where(i) + ": " + error);
                                            });
    });
    outcome.imported = static_cast<int>(books.size()) - outcome.failed;
    return outcome;
}

Json errorsJson(const std::vector<std::string>& errors)
{
    Json out = Json::array();
    for (const auto& e : errors)
        out.push_back(e);
    return out;
}

BookListImport::Reply importCsv(store::Database& db, std::string_view content)
{
    const auto rows = booklist::readCsvBookList(content, booklist::kCsvNoTitleMessage);
    std::vector<CoreBook> books;
    std::vector<std::size_t> lines;
    std::vector<std::string> unreadable;
    books.reserve(rows.size());
    for (const auto& row : rows) {
        if (row.error) {
            unreadable.push_back("line " + std::to_string(row.line) + ": " + *row.error);
            continue;
        }
        CoreBook book;
        book.title = row.title;
        book.author = row.author;
        book.isbn = row.isbn;
        book.publisher = row.publisher;
        book.publicationYear = row.publicationYear;
        book.owned = true;
        book.isPrivate = false;
        books.push_back(std::move(book));
        lines.push_back(row.line);
    }
    auto outcome =
        createAll(db, books, [&](std::size_t i) { return "line " + std::to_string(lines[i]); });
    outcome.failed += static_cast<int>(unreadable.size());
    outcome.errors.insert(outcome.errors.begin(), unreadable.begin(), unreadable.end());
    return {200, Json{{"imported", outcome.imported},
                      {"failed", outcome.failed},
                      {"errors", errorsJson(outcome.errors)},
                      {"message", "Import successful"}}};
}

BookListImport::Reply importSheet(store::Database& db, std::string_view content)
{
    const auto list = booklist::readSheetBookList(booklist::readFirstSheet(content));

    int shelvesCreated = 0;
    std::vector<std::string> errors;
    if (!list.shelves.empty()) {
        store::ShelfRepository shelves(db);
        std::vector<std::string> existing;
        for (const auto& tag : shelves.list())
            existing.push_back(booklist::lowerCase(tag.name));
        for (const auto& name : booklist::shelvesToCreate(list.shelves, existing)) {
            try {
                shelves.create(name, std::nullopt);
                ++shelvesCreated;
            } catch (const std::exception& e) {
                errors.push_back("shelf \"" + name + "\": " + e.what());
            }
        }
    }

    int skipped = 0;
    std::vector<CoreBook> books;
    std::vector<std::size_t> rowNumbers;
    books.reserve(list.rows.size());
    for (const auto& row : list.rows) {
        if (!row.title) {
            ++skipped;
            continue;
        }
        CoreBook book;
        book.title = *row.title;
        book.isbn = row.isbn;
        book.readingStatus = row.readingStatus;
        if (row.shelf)
            book.subjects = Json::array({*row.shelf}).dump();
        book.owned = row.owned;
        book.isPrivate = false;
        books.push_back(std::move(book));
        rowNumbers.push_back(row.row);
    }
    auto outcome =
        createAll(db, books, [&](std::size_t i) { return "row " + std::to_string(rowNumbers[i]); });
    errors.insert(errors.end(), outcome.errors.begin(), outcome.errors.end());
    std::string message = "XLSX import successful";
    if (shelvesCreated > 0)
        message += " (" + std::to_string(shelvesCreated) + " shelves created)";
    return {200, Json{{"imported", outcome.imported},
                      {"skipped", skipped + outcome.failed},
                      {"shelves_created", shelvesCreated},
                      {"errors", errorsJson(errors)},
                      {"message", message}}};
}

} // namespace

BookListImport::Reply BookListImport::run(store::Database& db, std::string_view fileName,
                                          std::string_view content)
{
    const bool workbook = booklist::isWorkbookName(fileName);
    try {
        booklist::checkFileSize(content.size());
        return workbook ? importSheet(db, content) : importCsv(db, content);
    } catch (const booklist::BookListError& e) {
        const int status = booklist::refusalStatus(e.kind());
        if (e.kind() == booklist::BookListError::Kind::Rejected)
            return {status, Json{{"error", e.what()}}};
        return {status,
                Json{{"error", std::string(workbook ? "XLSX import failed: " : "Import failed: ") +
                                   e.what()}}};
    }
}

} // namespace vellumora::core::transfer
