#pragma once

#include "core/base/core_error.h"
#include "core/store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::store {

// One copy of a book: a physical copy the library owns, or one it borrowed (the lender columns
// say from whom and until when).
struct BookCopy
{
    std::int64_t id = 0;
    std::int32_t bookId = 0;
    std::int32_t libraryId = 0;
    std::optional<std::string> acquisitionDate;
    std::optional<std::string> notes;
    std::string status = "available";
    bool isTemporary = false;
    std::optional<double> price;
    std::optional<std::string> lenderDisplayName;
    std::optional<std::int32_t> lenderPeerId;
    std::optional<std::string> borrowDueDate;
    std::optional<std::string> borrowSource;
    std::string createdAt;
    std::string updatedAt;
};

// A copy this library borrowed, with what the borrowed list shows of its book.
struct BorrowedCopy
{
    BookCopy copy;
    std::string title;
    std::optional<std::string> author;
    std::optional<std::string> coverUrl;
    std::optional<std::string> isbn;
};

// A copy names a library that has no row (the first-run set-up creates it). The message carries
// "FOREIGN KEY", the text by which the application recognises the case and runs the set-up.
class MissingLibrary : public CoreError
{
public:
    using CoreError::CoreError;
};

// The copies of the books. Every write checks what the copy refers to in its own transaction, so
// a copy never names a missing book or library: MissingRecord for an unknown copy or book,
// MissingLibrary for a library without its row, CoreError for an invalid value.
//
// A copy given without a library goes to the library of the first-run set-up (the lowest library
// id). Deleting a book deletes its copies, and deleting a copy its loans (schema cascades).
class CopyRepository
{
public:
    explicit CopyRepository(Database& db) : db_(db) {}

    // The copies of one book in creation order; MissingRecord when there is no such book.
    std::vector<BookCopy> forBook(std::int32_t bookId) const;
    BookCopy get(std::int64_t id) const;

    // Stores a new copy; `id`, `createdAt` and `updatedAt` are the store's. A library id of none
    // asks for the set-up's library.
    BookCopy create(const BookCopy& copy, std::optional<std::int32_t> libraryId);
    // The same inside a caller's write.
    static BookCopy createIn(SQLite::Database& db, const BookCopy& copy,
                             std::optional<std::int32_t> libraryId);
    // Replaces the stored copy's fields (its creation time stays).
    BookCopy replace(std::int64_t id, const BookCopy& copy);
    void remove(std::int64_t id);

    // Every copy with the status "borrowed", oldest first.
    std::vector<BorrowedCopy> borrowed() const;
    // Gives a borrowed copy back: the copy leaves the library (its book stays). RecordConflict
    // when the copy is not a borrowed one.
    BookCopy giveBack(std::int64_t id);

private:
    Database& db_;
};

} // namespace vellumora::core::store
