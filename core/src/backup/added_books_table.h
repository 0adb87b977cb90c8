#pragma once

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

namespace vellumora::core::backup {

// A book of the archive that a merge adds: its id there, the id and shelf place it takes here.
struct AddedBook
{
    std::int64_t archiveId = 0;
    std::int64_t liveId = 0;
    std::int64_t position = 0;
};

// The books a merge adds, in the order they are found; one thread may add them while another
// reads them through the connection's table (addAddedBooksTable), which waits for each.
class AddedBooks
{
public:
    // Room for every book that can be added, before the first: a book never moves once added.
    void reserve(std::size_t books) { books_.reserve(books); }
    // Throws beyond the room reserved.
    void add(const AddedBook& book);
    // No more books; `failure` is why the adding stopped, if it failed.
    void finish(std::exception_ptr failure = nullptr);

    // Waits for book `i`: true once it is there, false when the list is complete without it.
    // Throws the failure the adding stopped with.
    bool waitFor(std::size_t i) const;
    const AddedBook& operator[](std::size_t i) const { return books_[i]; }
    // The books there so far (all of them once complete).
    std::size_t size() const { return published_.load(std::memory_order_acquire); }
    // Once complete.
    std::vector<AddedBook>& all() { return books_; }

private:
    std::vector<AddedBook> books_;
    std::atomic<std::size_t> published_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool complete_ = false;
    std::exception_ptr failure_;
};

// Shows `books` to the statements of one connection as the read-only table "merge_added_books"
// (archive_id, live_id, position), read straight from memory: the bulk statements of a merge
// join it instead of a temporary table written row by row for them. A scan of it comes in the
// order the books were added, which must be that of their live ids: "ORDER BY live_id" costs no
// sort. `books` must outlive the connection (or the statements that read it).
void addAddedBooksTable(sqlite3* db, const AddedBooks& books);

} // namespace vellumora::core::backup
