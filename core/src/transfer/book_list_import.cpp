#include "core/transfer/book_list_import.h"

#include "booklist/book_list_text.h"
#include "booklist/csv_book_list.h"
#include "booklist/sheet_book_list.h"
#include "core/base/freed_memory.h"
#include "core/store/books/book_repository.h"
#include "core/store/collections/shelf_repository.h"
#include "core/store/collections/shelf_tree.h"

#include <SQLiteCpp/Database.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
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

// Books of a workbook on their way from the thread that reads it to the writer, a batch at a
// time, at most kBatchesAhead ahead of the writer.
class WorkbookBookQueue
{
public:
    struct Batch
    {
        std::vector<CoreBook> books;
        std::vector<std::size_t> rows; // each book's row in the sheet
        int skipped = 0;               // rows without a title
    };

    // False when the writer has stopped taking batches.
    bool push(Batch batch)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || batches_.size() < kBatchesAhead; });
        if (stopped_)
            return false;
        batches_.push_back(std::move(batch));
        changed_.notify_all();
        return true;
    }
    // The reading ended well: the shelves its rows name.
    void close(std::vector<std::string> shelves)
    {
        const std::lock_guard lock(mutex_);
        shelves_ = std::move(shelves);
        closed_ = true;
        changed_.notify_all();
    }
    void fail(std::exception_ptr error)
    {
        const std::lock_guard lock(mutex_);
        error_ = std::move(error);
        closed_ = true;
        changed_.notify_all();
    }
    // The writer takes no more.
    void stop()
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    bool stopped()
    {
        const std::lock_guard lock(mutex_);
        return stopped_;
    }
    // The next batch; none once the reading ended well. Throws what the reading failed with.
    std::optional<Batch> pop()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || !batches_.empty(); });
        if (!batches_.empty()) {
            Batch batch = std::move(batches_.front());
            batches_.pop_front();
            changed_.notify_all();
            return batch;
        }
        if (error_)
            std::rethrow_exception(error_);
        return std::nullopt;
    }
    std::vector<std::string> takeShelves()
    {
        const std::lock_guard lock(mutex_);
        return std::move(shelves_);
    }

private:
    static constexpr std::size_t kBatchesAhead = 8;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> batches_;
    std::vector<std::string> shelves_;
    std::exception_ptr error_;
    bool closed_ = false;
    bool stopped_ = false;
};

// The books of a workbook's rows: untitled rows are counted as skipped.
WorkbookBookQueue::Batch workbookBooks(std::vector<booklist::SheetBookRow>&& rows,
                                       std::unordered_map<std::string, std::string>& subjectsOf)
{
    WorkbookBookQueue::Batch batch;
    batch.books.reserve(rows.size());
    batch.rows.reserve(rows.size());
    for (auto& row : rows) {
        if (!row.title) {
            ++batch.skipped;
            continue;
        }
        CoreBook book;
        book.title = std::move(*row.title);
        book.isbn = std::move(row.isbn);
        book.readingStatus = std::move(row.readingStatus);
        if (row.shelf) {
            auto subjects = subjectsOf.find(*row.shelf);
            if (subjects == subjectsOf.end())
                subjects = subjectsOf.emplace(*row.shelf, Json::array({*row.shelf}).dump()).first;
            book.subjects = subjects->second;
        }
        book.owned = row.owned;
        book.isPrivate = false;
        batch.books.push_back(std::move(book));
        batch.rows.push_back(row.row);
    }
    return batch;
}

// Reads the workbook into `queue` (run on a thread of its own). The sheet's header decides
// nothing before the whole sheet has been read: a damaged workbook fails as damaged, whatever
// its header.
void readWorkbookBooks(std::string_view content, WorkbookBookQueue& queue)
{
    struct Stopped
    {
    };
    try {
        std::optional<booklist::SheetBookReader> reader;
        std::exception_ptr rejected;
        bool anyRow = false;
        std::unordered_map<std::string, std::string> subjectsOf;
        booklist::readFirstSheetInBatches(content, [&](std::vector<booklist::SheetRow>&& rows) {
            if (queue.stopped())
                throw Stopped{};
            if (!anyRow) {
                anyRow = true;
                try {
                    reader.emplace(rows.front());
                } catch (const booklist::BookListError&) {
                    rejected = std::current_exception();
                }
            }
            if (!reader)
                return;
            auto books = reader->read(rows);
            rows = {};
            if (!queue.push(workbookBooks(std::move(books), subjectsOf)))
                throw Stopped{};
        });
        if (!anyRow)
            throw booklist::BookListError(booklist::BookListError::Kind::Rejected,
                                          booklist::kSheetEmptyMessage);
        if (rejected)
            std::rethrow_exception(rejected);
        queue.close(reader->takeShelves());
    } catch (const Stopped&) {
        // The writer failed and answers for the import.
    } catch (...) {
        queue.fail(std::current_exception());
    }
}

// A shelf name as a report shows it: a name far beyond any real one is cut, so that the report
// does not carry it whole.
std::string shelfNameForReport(const std::string& name)
{
    constexpr std::size_t kShown = 80;
    if (name.size() <= kShown)
        return name;
    auto end = kShown;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end; // not inside a character
    return name.substr(0, end) + "…";
}

// Creates the shelves the workbook names that the library lacks, inside the caller's write;
// answers how many were made. A shelf that cannot be made is undone alone and reported.
int createShelvesIn(SQLite::Database& connection, const std::vector<std::string>& wanted,
                    std::vector<std::string>& errors)
{
    std::vector<std::string> existing;
    const auto tree = store::ShelfTree::load(connection);
    for (const auto& shelf : tree.shelves())
        existing.push_back(booklist::lowerCase(shelf.name));
    int created = 0;
    for (const auto& name : booklist::shelvesToCreate(wanted, existing)) {
        connection.exec("SAVEPOINT workbook_shelf");
        try {
            store::ShelfRepository::createIn(connection, name, std::nullopt);
            ++created;
        } catch (const std::exception& e) {
            connection.exec("ROLLBACK TO workbook_shelf");
            errors.push_back("shelf \"" + shelfNameForReport(name) + "\": " + e.what());
        }
        connection.exec("RELEASE workbook_shelf");
    }
    return created;
}

// A workbook is read on other threads while its books are written: the writer takes each batch
// as it comes. A long list's shelves are created in the same write after its books, before what
// the books' triggers record is written, so the log still holds the shelves before the books.
BookListImport::Reply importSheet(store::Database& db, std::string_view content)
{
    WorkbookBookQueue queue;
    std::thread reading([&] { readWorkbookBooks(content, queue); });
    struct StopReading
    {
        WorkbookBookQueue& queue;
        std::thread& reading;
        ~StopReading()
        {
            queue.stop();
            reading.join();
        }
    } stopReading{queue, reading};

    int skipped = 0;
    std::vector<std::size_t> rowNumbers;
    const auto take = [&](WorkbookBookQueue::Batch& batch, std::vector<CoreBook>& into) {
        skipped += batch.skipped;
        rowNumbers.insert(rowNumbers.end(), batch.rows.begin(), batch.rows.end());
        if (into.empty())
            into = std::move(batch.books);
        else
            into.insert(into.end(), std::make_move_iterator(batch.books.begin()),
                        std::make_move_iterator(batch.books.end()));
    };
    // The first books: a short list is known whole before anything is written.
    std::vector<CoreBook> first;
    bool ended = false;
    while (first.size() < store::BookRepository::kBulkRows) {
        auto batch = queue.pop();
        if (!batch) {
            ended = true;
            break;
        }
        take(*batch, first);
    }

    int shelvesCreated = 0;
    std::vector<std::string> errors;
    Outcome outcome;
    const auto failed = [&](std::size_t i, const char* error) {
        ++outcome.failed;
        outcome.errors.push_back("row " + std::to_string(rowNumbers[i]) + ": " + error);
    };
    if (ended) {
        const auto shelves = queue.takeShelves();
        if (!shelves.empty()) {
            store::ShelfRepository repository(db);
            std::vector<std::string> existing;
            for (const auto& tag : repository.list())
                existing.push_back(booklist::lowerCase(tag.name));
            for (const auto& name : booklist::shelvesToCreate(shelves, existing)) {
                try {
                    repository.create(name, std::nullopt);
                    ++shelvesCreated;
                } catch (const std::exception& e) {
                    errors.push_back("shelf \"" + shelfNameForReport(name) + "\": " + e.what());
                }
            }
        }
        db.writeBulk([&](SQLite::Database& connection) {
            store::BookRepository::createManyIn(connection, first, failed);
        });
        outcome.imported = static_cast<int>(first.size()) - outcome.failed;
    } else {
        std::size_t books = 0;
        db.writeBulk([&](SQLite::Database& connection) {
            store::BookRepository::ListWriter writer(connection, true);
            writer.add(first, failed);
            books = first.size();
            first = {};
            while (auto batch = queue.pop()) {
                std::vector<CoreBook> next;
                take(*batch, next);
                writer.add(next, failed);
                books += next.size();
            }
            shelvesCreated = createShelvesIn(connection, queue.takeShelves(), errors);
            writer.finish();
        });
        outcome.imported = static_cast<int>(books) - outcome.failed;
    }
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
        Reply reply = workbook ? importSheet(db, content) : importCsv(db, content);
        // The rows, their books and the writer's caches are gone by now.
        returnFreedMemory();
        return reply;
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
