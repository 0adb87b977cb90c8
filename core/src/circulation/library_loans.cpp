/*
 * Records both directions of a loan between libraries: a book going out becomes a loan to a
 * library contact, a book coming in becomes a copy with status "borrowed". The outgoing side takes
 * the whole database and goes through its repositories. The incoming side works only on the
 * connection it is handed, so the book, library row and copy it may add all belong to the write
 * its caller has open.
 */
#include "core/circulation/library_loans.h"

#include "core/store/books/book_repository.h"
#include "core/store/books/copy_repository.h"
#include "core/store/circulation/contact_repository.h"
#include "core/store/circulation/loan_repository.h"
#include "core/store/library/library_repository.h"
#include "core/store/statistics/calendar_day.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::circulation {

LibraryLoan lendToLibrary(store::Database& db, const std::string& borrowerName, std::int64_t copyId,
                          int days)
{
    const auto known = db.read([&](SQLite::Database& c) -> std::optional<std::int32_t> {
        // The type filter keeps a person of the same name from being taken for the library. An
        // inactive contact does not match either, so a new one is made for it; among duplicates
        // the lowest id wins.
        SQLite::Statement s(c, "SELECT id FROM contacts WHERE contact_type = 'library' AND "
                               "name = ? AND is_active = 1 ORDER BY id LIMIT 1");
        s.bind(1, borrowerName);
        if (!s.executeStep())
            return std::nullopt;
        return s.getColumn(0).getInt();
    });
    std::int32_t contact = 0;
    if (known) {
        contact = *known;
    } else {
        protocol::CoreContact made;
        made.contactType = "library";
        made.name = borrowerName;
        made.isActive = true;
        contact = *store::ContactRepository(db).create(made).id;
    }
    store::NewLoan loan;
    loan.copyId = static_cast<std::int32_t>(copyId);
    loan.contactId = contact;
    loan.loanDate = store::localToday();
    // Counted from the stored loan date rather than from a second reading of the clock, so both
    // dates agree even around midnight: 21 days from 2026-12-23 gives 2027-01-13.
    loan.dueDate = store::addDays(loan.loanDate, days);
    return {store::LoanRepository(db).create(loan).id, loan.dueDate};
}

std::int64_t addBorrowedCopy(SQLite::Database& c, const LentBook& book,
                             const std::string& lenderName,
                             std::optional<std::int32_t> lenderPeerId,
                             const std::optional<std::string>& dueDate, const std::string& source)
{
    std::optional<std::int32_t> bookId;
    // Only the ISBN can match a book already here. Without one a new book is made, even when a
    // book of the same title exists.
    if (book.isbn) {
        SQLite::Statement same(c, "SELECT id FROM books WHERE isbn = ? ORDER BY id LIMIT 1");
        same.bind(1, *book.isbn);
        if (same.executeStep())
            bookId = same.getColumn(0).getInt();
    }
    if (!bookId) {
        protocol::CoreBook made;
        made.title = book.title.empty() ? std::string("Unknown") : book.title;
        made.author = book.author;
        made.isbn = book.isbn;
        made.coverUrl = book.coverUrl;
        // Borrowing does not make the book the user's own; a book found by its ISBN keeps whatever
        // ownership it had.
        made.owned = false;
        bookId = store::BookRepository::createIn(c, made).id;
    }
    store::BookCopy copy;
    copy.bookId = *bookId;
    copy.status = "borrowed";
    copy.acquisitionDate = store::localToday();
    copy.lenderDisplayName = lenderName;
    copy.lenderPeerId = lenderPeerId;
    copy.borrowDueDate = dueDate;
    copy.borrowSource = source;
    // A library that holds nothing of its own yet has no row: the borrowed copy makes it, as a
    // first book does.
    const auto library = static_cast<std::int32_t>(store::LibraryRepository::ensureIn(c));
    return store::CopyRepository::createIn(c, copy, library).id;
}

} // namespace vellumora::core::circulation
