/*
 * Generates the rows of two sample libraries by arithmetic on the row number, with no clock or
 * random source, so that a given count yields the same content in each run. Both fill functions
 * open the file, prepare their INSERT statements once inside a single write, then bind, run and
 * reset them row by row. Books and contacts are inserted without an id, while the rows that refer
 * to them assume numbering from 1 in order of insertion; so each function needs a library without
 * such rows, and one file can't take both.
 */
#pragma once

// A library file with a catalogue of realistic books, written straight into the core's store in
// one transaction, for the benchmarks of the book list.

#include "core/store/database.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace vellumora::bench {

// A summary of about 220 bytes for book `n`: common words in an order of its own, so that the
// summaries are as varied (and compress as little) as real ones.
inline std::string summaryOf(int n)
{
    static const char* const words[] = {
        "the",     "a",       "of",       "and",        "to",       "in",       "his",
        "her",     "their",   "young",    "old",        "city",     "river",    "war",
        "love",    "family",  "secret",   "journey",    "story",    "world",    "house",
        "night",   "years",   "after",    "before",     "during",   "between",  "against",
        "with",    "without", "under",    "across",     "finds",    "loses",    "returns",
        "leaves",  "meets",   "follows",  "discovers",  "keeps",    "mother",   "father",
        "brother", "sister",  "friend",   "stranger",   "captain",  "doctor",   "village",
        "island",  "kingdom", "empire",   "forest",     "mountain", "harbour",  "school",
        "letter",  "murder",  "promise",  "truth",      "memory",   "silence",  "storm",
        "summer",  "winter",  "century",  "revolution", "fortune",  "danger",   "hope",
        "grief",   "courage", "novel",    "tale",       "portrait", "history",  "life",
        "death",   "dream",   "shadow",   "slowly",     "finally",  "together", "alone",
        "again",   "never",   "always",   "once",       "dark",     "bright",   "quiet",
        "distant", "hidden",  "broken",   "last",       "first",    "who",      "which",
        "where",   "when",    "while",    "until",      "because",  "but",      "is",
        "was",     "becomes", "must",     "cannot",     "will",     "learns",   "tries",
        "French",  "Russian", "northern", "southern",   "small",    "great",    "new",
        "lost",
    };
    static const char* const endings[] = {"", "", "", "s", "ed", "ing", "ly", ",", "er"};
    constexpr std::size_t kWords = sizeof(words) / sizeof(words[0]);
    // The starting state depends on n alone, so a book keeps its summary whatever the size of the
    // library. The arithmetic is unsigned and wraps modulo 2^32, where signed values would
    // overflow.
    std::uint32_t state = 2654435761u * std::uint32_t(n) + 12345u;
    std::string text;
    // Stops at the first word that brings the text to 214 bytes or more. The last pass adds at
    // most a space, the ten letters of "revolution" and "ing" to 213 bytes, so with its full stop
    // a summary has 215 to 228 bytes.
    while (text.size() < 214) {
        state = state * 1664525u + 1013904223u;
        // The lowest bits of a generator of this kind repeat in short cycles, so eight are dropped
        // before the remainders below are taken.
        const std::uint32_t r = state >> 8;
        if (!text.empty())
            text += ' ';
        if (r % 23 == 0) {
            text += std::to_string(1500 + (r >> 5) % 525); // a year now and then
        } else {
            text += words[(r >> 5) % kWords];
            text += endings[(r >> 13) % 9];
        }
    }
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    text += '.';
    return text;
}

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
        // The shelf names appear in three forms that must agree: here with a key made of the
        // shelf's own name, in the books' subjects as a JSON list of full paths, and in
        // book_subjects as those paths in lower case.
        conn.exec(
            "INSERT INTO tags (id, name, name_key, parent_id, created_at, updated_at) VALUES "
            "(1, 'Fiction', 'fiction', NULL, '', ''), (2, 'Adventure', 'adventure', 1, '', '')");
        for (int i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            insert.bind(1, "The collected adventures, volume " + n);
            insert.bind(2, "Author Number " + std::to_string(i % 5000));
            // Pads the number to ten digits after the prefix: 42 becomes 978, eight zeros and 42,
            // thirteen in all. The min keeps the unsigned subtraction from wrapping round to a
            // huge length.
            insert.bind(3, "978" + std::string(10 - std::min<std::size_t>(10, n.size()), '0') + n);
            insert.bind(4, summaryOf(i));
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
                // The book's id is taken to be i, which holds when the first book inserted gets id
                // 1 and none is skipped.
                subject.bind(1, i);
                subject.bind(2, key);
                subject.exec();
                subject.reset();
            }
        }
    });
}

// A whole library shaped for the statistics: `count` books with spread reading statuses, reading
// dates, ratings, 4,800 authors and publication years from 1650 to 2024; 300 shelves (100 at the
// top, each with two children named alike across the tree); 100 collections; 2,000 contacts and
// 10,000 loans of their own copies, half of them returned. One transaction.
inline void fillStatisticsLibrary(const std::filesystem::path& file, int count)
{
    auto db = core::store::Database::open(file);
    db->write([&](SQLite::Database& conn) {
        const std::string now = "2025-06-01T10:00:00.000Z";
        SQLite::Statement tag(conn, "INSERT INTO tags (id, name, name_key, parent_id, created_at, "
                                    "updated_at) VALUES (?, ?, ?, ?, ?, ?)");
        auto lower = [](std::string text) {
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            return text;
        };
        const char* const childNames[] = {"Classics", "Modern"};
        // Roots take ids 1 to 100 and children 101 to 300: shelf r = 0 has children 101 and 102,
        // shelf r = 99 has 299 and 300. A root goes in before the children that name it as parent.
        for (int r = 0; r < 100; ++r) {
            const std::string root = "Shelf " + std::to_string(r);
            tag.bind(1, r + 1);
            tag.bind(2, root);
            tag.bind(3, lower(root));
            // Binds NULL, as a root has no parent. A reset keeps the bound values, so without this
            // line "Shelf 1" would inherit parent 1 from the children inserted just before it.
            tag.bind(4);
            tag.bind(5, now);
            tag.bind(6, now);
            tag.exec();
            tag.reset();
            for (int c = 0; c < 2; ++c) {
                tag.bind(1, 101 + r * 2 + c);
                tag.bind(2, childNames[c]);
                tag.bind(3, lower(childNames[c]));
                tag.bind(4, r + 1);
                tag.bind(5, now);
                tag.bind(6, now);
                tag.exec();
                tag.reset();
            }
        }
        SQLite::Statement insert(
            conn, "INSERT INTO books (title, author, isbn, publisher, publication_year, "
                  "reading_status, shelf_position, user_rating, subjects, created_at, updated_at, "
                  "finished_reading_at, started_reading_at, owned, price, private, page_count, "
                  "added_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 9.99, 0, ?, ?)");
        SQLite::Statement subject(conn,
                                  "INSERT INTO book_subjects (book_id, subject_key) VALUES (?, ?)");
        const char* const statuses[] = {"read", "reading", "to_read", "wanting", "abandoned", ""};
        for (int i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            const std::string root = "Shelf " + std::to_string(i % 100);
            // Dividing by 100 before taking the parity gives both children of a shelf some books:
            // 150 goes to "Shelf 50 > Modern" and 250 to "Shelf 50 > Classics". With i % 2
            // instead, an even shelf would fill one child only.
            const std::string child = root + " > " + childNames[(i / 100) % 2];
            const char* status = statuses[i % 6];
            insert.bind(1, "The collected adventures, volume " + n);
            insert.bind(2, "Author Number " + std::to_string(i % 4800));
            insert.bind(3, "978" + std::string(10 - std::min<std::size_t>(10, n.size()), '0') + n);
            insert.bind(4, "Publisher " + std::to_string(i % 300));
            insert.bind(5, 1650 + i % 375);
            if (*status)
                insert.bind(6, status);
            else
                insert.bind(6);
            insert.bind(7, i);
            // Three books in five carry a rating, from 0 to 10; the others get an explicit NULL,
            // or they would keep the rating of an earlier row.
            if (i % 5 < 3)
                insert.bind(8, i % 11);
            else
                insert.bind(8);
            insert.bind(9, "[\"" + root + "\",\"" + child + "\"]");
            insert.bind(10, now);
            insert.bind(11, now);
            char day[40];
            // Days stop at 28 so that the date exists in whichever month it falls: book 6 gets
            // 2024-07-07. The same text serves as start and finish.
            std::snprintf(day, sizeof day, "2024-%02d-%02dT20:00:00.000", 1 + i % 12, 1 + i % 28);
            // Picks the books whose status is "read", the entry at index 0 of statuses; reordering
            // that list means changing this test.
            if (i % 6 == 0)
                insert.bind(12, day);
            else
                insert.bind(12);
            insert.bind(13, day);
            insert.bind(14, i % 17 ? 1 : 0);
            insert.bind(15, 120 + i % 600);
            insert.bind(16, now);
            insert.exec();
            insert.reset();
            for (const std::string& key : {lower(root), lower(child)}) {
                subject.bind(1, i);
                subject.bind(2, key);
                subject.exec();
                subject.reset();
            }
        }
        SQLite::Statement collection(conn, "INSERT INTO collections (id, name, source, "
                                           "created_at, updated_at) VALUES (?, ?, 'manual', ?, ?)");
        SQLite::Statement member(conn, "INSERT INTO collection_books (collection_id, book_id, "
                                       "added_at) VALUES (?, ?, ?)");
        for (int c = 0; c < 100; ++c) {
            const std::string id = "collection-" + std::to_string(c);
            collection.bind(1, id);
            collection.bind(2, "Collection " + std::to_string(c));
            collection.bind(3, now);
            collection.bind(4, now);
            collection.exec();
            collection.reset();
            // Each collection starts one book further on and takes every 700th: with 10,000 books,
            // the first holds 1, 701 and so on to 9801, fifteen in all. As there are fewer than
            // 700 collections, no book is in two of them.
            for (int i = 1 + c; i <= count; i += 700) {
                member.bind(1, id);
                member.bind(2, i);
                member.bind(3, now);
                member.exec();
                member.reset();
            }
        }
        SQLite::Statement contact(conn, "INSERT INTO contacts (name, first_name, created_at, "
                                        "updated_at) VALUES (?, ?, ?, ?)");
        for (int c = 1; c <= 2000; ++c) {
            contact.bind(1, "Reader " + std::to_string(c));
            contact.bind(2, c % 3 ? "Sam" : "");
            contact.bind(3, now);
            contact.bind(4, now);
            contact.exec();
            contact.reset();
        }
        SQLite::Statement copy(conn, "INSERT INTO copies (id, book_id, library_id, status, "
                                     "created_at, updated_at) VALUES (?, ?, 1, ?, ?, ?)");
        SQLite::Statement loan(conn, "INSERT INTO loans (copy_id, contact_id, loan_date, due_date, "
                                     "return_date, status, created_at, updated_at) VALUES (?, ?, "
                                     "?, ?, ?, ?, ?, ?)");
        // Spreads the 10,000 copies over the whole catalogue: with 50,000 books the step is 5, so
        // copies 1, 2 and 3 belong to books 1, 6 and 11. With fewer than 10,000 books the step
        // stays 1 and the remainder wraps round, giving some books several copies. The count must
        // be at least 1, as it is the divisor.
        const int step = std::max(1, count / 10000);
        for (int l = 1; l <= 10000; ++l) {
            const bool returned = l % 2 == 0;
            copy.bind(1, l);
            copy.bind(2, 1 + ((l - 1) * step) % count);
            copy.bind(3, returned ? "available" : "lent");
            copy.bind(4, now);
            copy.bind(5, now);
            copy.exec();
            copy.reset();
            char date[16];
            std::snprintf(date, sizeof date, "2025-%02d-%02d", 1 + l % 5, 1 + l % 20);
            char back[16];
            // A return comes four days after the loan, in the same month: loan 4 goes out on
            // 2025-05-05 and is back on 2025-05-09. The latest due date is 20 May, before the time
            // held in now.
            std::snprintf(back, sizeof back, "2025-%02d-%02d", 1 + l % 5, 5 + l % 20);
            loan.bind(1, l);
            // Since 7 and 2000 share no factor, the loans visit all 2,000 contacts before
            // repeating, five loans each. Loan 1 goes to contact 8 and loan 2 to contact 15; a
            // contact's loans are either all returned or all active, because l and l + 2000 have
            // the same parity.
            loan.bind(2, 1 + (l * 7) % 2000);
            loan.bind(3, date);
            loan.bind(4, date);
            if (returned)
                loan.bind(5, back);
            else
                loan.bind(5);
            loan.bind(6, returned ? "returned" : "active");
            loan.bind(7, now);
            loan.bind(8, now);
            loan.exec();
            loan.reset();
        }
    });
}

} // namespace vellumora::bench
