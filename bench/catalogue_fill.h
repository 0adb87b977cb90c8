#pragma once

// A library file with a catalogue of realistic books, written straight into the core's store in
// one transaction, for the benchmarks of the book list.

#include "core/store/database.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace vellumora::bench {

// Fills a new library file with `count` books shaped like a real catalogue, in one transaction.
inline void fillCatalogue(const std::filesystem::path& file, int count)
{
    auto db = core::store::Database::open(file);
    db->write([&](SQLite::Database& conn) {
        SQLite::Statement insert(
            conn, "INSERT INTO books (title, author, isbn, summary, publisher, publication_year, "
                  "cover_url, reading_status, shelf_position, subjects, created_at, updated_at, "
                  "owned, price, private, page_count, added_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                  "?, ?, ?, 1, ?, 0, ?, ?)");
        SQLite::Statement subject(conn,
                                  "INSERT INTO book_subjects (book_id, subject_key) VALUES (?, ?)");
        conn.exec(
            "INSERT INTO tags (id, name, name_key, parent_id, created_at, updated_at) VALUES "
            "(1, 'Fiction', 'fiction', NULL, '', ''), (2, 'Adventure', 'adventure', 1, '', '')");
        const std::string summary(220, 's');
        for (int i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            insert.bind(1, "The collected adventures, volume " + n);
            insert.bind(2, "Author Number " + std::to_string(i % 5000));
            insert.bind(3, "978" + std::string(10 - std::min<std::size_t>(10, n.size()), '0') + n);
            insert.bind(4, summary);
            insert.bind(5, "Publisher " + std::to_string(i % 300));
            insert.bind(6, 1900 + i % 124);
            insert.bind(7, "https://covers.example.org/b/id/" + n + "-M.jpg");
            insert.bind(8, i % 3 ? "to_read" : "read");
            insert.bind(9, i);
            insert.bind(10, R"(["Fiction","Fiction > Adventure"])");
            insert.bind(11, "2024-01-01T10:00:00.000Z");
            insert.bind(12, "2024-01-01T10:00:00.000Z");
            insert.bind(13, 9.99);
            insert.bind(14, 200 + i % 400);
            insert.bind(15, "2024-01-01T10:00:00.000Z");
            insert.exec();
            insert.reset();
            for (const char* key : {"fiction", "fiction > adventure"}) {
                subject.bind(1, i);
                subject.bind(2, key);
                subject.exec();
                subject.reset();
            }
        }
    });
}

} // namespace vellumora::bench
