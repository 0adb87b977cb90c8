#include "core/backup/added_book_payloads.h"

#include "core/backup/sqlite_copy.h"
#include "core/base/core_error.h"
#include "core/store/sql/log_json.h"
#include "core/store/sql/sql_text.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace vellumora::core::backup {

namespace {

// SQLite's subtype of a JSON text, as the log's own json_object gives it.
constexpr unsigned kJsonSubtype = 74;

// Books built one after another by one thread: neighbours in memory and in the archive's pages.
constexpr std::size_t kRun = 256;

// The declared types of the columns of "books" in `schema`, in their order.
std::vector<std::pair<std::string, std::string>> bookColumnTypesOf(SQLite::Database& db,
                                                                   const std::string& schema)
{
    std::vector<std::pair<std::string, std::string>> columns;
    SQLite::Statement info(db, "SELECT name, type FROM pragma_table_info('books', ?)");
    info.bind(1, schema);
    while (info.executeStep())
        columns.emplace_back(info.getColumn(0).getString(), info.getColumn(1).getString());
    return columns;
}

} // namespace

std::string AddedBookPayloads::queryFor(SQLite::Database& db, const std::string& payload)
{
    const auto columns = bookColumnTypesOf(db, "main");
    if (payload.empty() || columns != bookColumnTypesOf(db, "archive"))
        return {};
    std::string row;
    for (const auto& [column, type] : columns) {
        const auto name = store::quotedIdentifier(column);
        row.append(row.empty() ? "" : ", ")
            .append(column == "id"               ? "?2"
                    : column == "shelf_position" ? "?3"
                                                 : "b." + name)
            .append(" AS ")
            .append(name);
    }
    const std::string table = store::quotedIdentifier("books") + ".";
    std::string expression = payload;
    for (auto at = expression.find(table); at != std::string::npos;
         at = expression.find(table, at + 2))
        expression.replace(at, table.size(), "a.");
    return expression + " FROM (SELECT " + row + " FROM books b WHERE b.id = ?1) a";
}

AddedBookPayloads::AddedBookPayloads(const AddedBooks& books, std::size_t room)
    : books_(books), room_(room), slots_(std::make_unique<Slot[]>(room))
{
}

AddedBookPayloads::~AddedBookPayloads()
{
    stop();
    for (std::size_t i = 0; i < room_; ++i)
        sqlite3_free(slots_[i].text.load(std::memory_order_acquire));
}

void AddedBookPayloads::addTo(sqlite3* db)
{
    int flags = SQLITE_UTF8;
#ifdef SQLITE_RESULT_SUBTYPE
    flags |= SQLITE_RESULT_SUBTYPE;
#endif
    const int rc = sqlite3_create_function_v2(db, kFunction, 1, flags, this,
                                              &AddedBookPayloads::take, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw CoreError(std::string("Cannot prepare the merge: ") + sqlite3_errmsg(db));
}

void AddedBookPayloads::start(const std::filesystem::path& archiveDb, const std::string& payload,
                              int threads)
{
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back(
            [this, archiveDb, payload, i, threads] { build(archiveDb, payload, i, threads); });
}

void AddedBookPayloads::stop()
{
    stopping_.store(true, std::memory_order_relaxed);
    join();
}

void AddedBookPayloads::join()
{
    for (auto& thread : threads_)
        thread.join();
    threads_.clear();
}

void AddedBookPayloads::build(const std::filesystem::path& archiveDb, const std::string& payload,
                              int thread, int threads)
{
    // Whatever stops it (the adding failed, the archive cannot be read) leaves the rest to the
    // log rows themselves.
    try {
        auto source = openConnection(archiveDb, Access::ReadOnly);
        store::addLogJsonObject(source.getHandle());
        SQLite::Statement query(source, "SELECT " + payload);
        for (std::size_t run = static_cast<std::size_t>(thread) * kRun; run < room_;
             run += static_cast<std::size_t>(threads) * kRun) {
            for (std::size_t i = run; i < std::min(run + kRun, room_); ++i) {
                if (stopping_.load(std::memory_order_relaxed) || !books_.waitFor(i))
                    return;
                const auto& book = books_[i];
                query.bind(1, static_cast<std::int64_t>(book.archiveId));
                query.bind(2, static_cast<std::int64_t>(book.liveId));
                query.bind(3, static_cast<std::int64_t>(book.position));
                if (query.executeStep() && query.getColumn(0).isText()) {
                    const auto value = query.getColumn(0);
                    const auto size = static_cast<std::size_t>(value.getBytes());
                    auto* text = static_cast<char*>(sqlite3_malloc64(size ? size : 1));
                    if (!text)
                        return;
                    std::memcpy(text, value.getText(), size);
                    slots_[i].size = size;
                    slots_[i].text.store(text, std::memory_order_release);
                }
                query.reset();
            }
        }
    } catch (...) {
    }
}

void AddedBookPayloads::take(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto& self = *static_cast<AddedBookPayloads*>(sqlite3_user_data(context));
    const auto liveId = sqlite3_value_int64(argv[0]);
    const std::size_t count = std::min(self.books_.size(), self.room_);
    std::size_t i = self.hint_;
    if (i >= count || self.books_[i].liveId != liveId) {
        // The books are in the order of their live ids.
        std::size_t low = 0, high = count;
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (self.books_[mid].liveId < liveId)
                low = mid + 1;
            else
                high = mid;
        }
        i = low;
    }
    char* text = nullptr;
    if (i < count && self.books_[i].liveId == liveId) {
        text = self.slots_[i].text.exchange(nullptr, std::memory_order_acquire);
        self.hint_ = i + 1;
    }
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_text64(context, text, self.slots_[i].size, sqlite3_free, SQLITE_UTF8);
    sqlite3_result_subtype(context, kJsonSubtype);
}

} // namespace vellumora::core::backup
