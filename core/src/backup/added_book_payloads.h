#pragma once

#include "core/backup/added_books_table.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vellumora::core::backup {

// The operation log payloads of the books a merge adds, built on threads of their own, each on a
// connection of its own to the archive, while the books go in; the log rows take them ready-made
// through the SQL function "merge_ready_payload"(live id), which gives NULL for a payload that is
// not (or cannot be) built, so that the row builds it itself.
class AddedBookPayloads
{
public:
    static constexpr const char* kFunction = "merge_ready_payload";

    // The payload of an added book as a query of the archive for start, from `payload` (the log
    // trigger's own, DeferredInsertTriggers::logPayload) over the row as it goes in; empty when
    // it cannot be told that way: the archive's values read as the library's columns hold them
    // only where both sides declare the same columns of the same types. `db` has the archive
    // attached as "archive".
    static std::string queryFor(SQLite::Database& db, const std::string& payload);

    // `books` must outlive this; `room` is the most books it can hold.
    AddedBookPayloads(const AddedBooks& books, std::size_t room);
    ~AddedBookPayloads();
    AddedBookPayloads(const AddedBookPayloads&) = delete;
    AddedBookPayloads& operator=(const AddedBookPayloads&) = delete;

    // Adds kFunction to the connection; this must outlive the statements that call it.
    void addTo(sqlite3* db);

    // Builds the payload of each book as `payload` (one value, over ?1 the book's id in the
    // archive's "books", ?2 its live id and ?3 its shelf place) on `threads` threads.
    void start(const std::filesystem::path& archiveDb, const std::string& payload, int threads);
    // Stops building and waits for the threads.
    void stop();
    // Waits for the threads to build every payload they can.
    void join();

private:
    struct Slot
    {
        std::atomic<char*> text = nullptr; // sqlite3_malloc'ed, handed over once
        std::size_t size = 0;
    };

    void build(const std::filesystem::path& archiveDb, const std::string& payload, int thread,
               int threads);
    static void take(sqlite3_context* context, int argc, sqlite3_value** argv);

    const AddedBooks& books_;
    std::size_t room_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<bool> stopping_ = false;
    std::vector<std::thread> threads_;
    std::size_t hint_ = 0; // where the next row taken most likely is (the rows come in order)
};

} // namespace vellumora::core::backup
