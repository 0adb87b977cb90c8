/*
 * Records loans of copies to contacts in SQLite and keeps each copy's status in step with them.
 * Reads go through one shared select and one row reader, so a loan has the same shape whether it
 * comes from a list, a look-up or a change. Lending and returning each check the stored state,
 * change the loan and the copy, and read the loan back within a single write callback, so the
 * checks and the changes belong together. Input that needs no database is checked before that
 * callback starts.
 */
#include "core/store/circulation/loan_repository.h"

#include "core/store/books/copy_repository.h"
#include "core/store/row_rules.h"
#include "core/store/sql/record_errors.h"
#include "core/store/sql/sql_text.h"
#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_limits.h"
#include "core/store/statistics/calendar_day.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

using protocol::CoreLoan;

namespace {

// The borrower's full name as the application writes it: first name, a blank and the name when
// both are non-empty, otherwise the name.
constexpr const char* kLoanSelect =
    "SELECT l.id, l.copy_id, l.contact_id, l.library_id, l.loan_date, l.due_date, l.return_date, "
    "l.status, l.notes, "
    "CASE WHEN ifnull(c.first_name, '') <> '' AND ifnull(c.name, '') <> '' "
    "THEN c.first_name || ' ' || c.name ELSE ifnull(c.name, '') END, "
    "ifnull(b.title, ''), b.id, b.cover_url, b.isbn "
    "FROM loans l LEFT JOIN contacts c ON c.id = l.contact_id "
    "LEFT JOIN copies k ON k.id = l.copy_id LEFT JOIN books b ON b.id = k.book_id";

// Reads by position, so the indexes have to follow the column order of kLoanSelect; a column put
// in the middle there shifts the ones after it here. The joins are left joins: a loan whose copy
// or book row is gone still reads, with an empty title and no book id, cover or ISBN.
CoreLoan readLoan(const SQLite::Statement& s)
{
    CoreLoan l;
    l.id = s.getColumn(0).getInt();
    l.copyId = s.getColumn(1).getInt();
    l.contactId = s.getColumn(2).getInt();
    l.libraryId = s.getColumn(3).getInt();
    l.loanDate = s.getColumn(4).getString();
    l.dueDate = s.getColumn(5).getString();
    l.returnDate = columnText(s, 6);
    l.status = s.getColumn(7).getString();
    l.notes = columnText(s, 8);
    l.contactName = s.getColumn(9).getString();
    l.bookTitle = s.getColumn(10).getString();
    l.bookId = columnInt(s, 11);
    l.coverUrl = columnText(s, 12);
    l.isbn = columnText(s, 13);
    return l;
}

// Takes the open database instead of using db_, so create and markReturned can call it inside
// their own write callback and see the row they have just changed.
std::optional<CoreLoan> findLoanIn(SQLite::Database& db, std::int64_t id)
{
    SQLite::Statement query(db, sqlText({kLoanSelect, " WHERE l.id = ?"}));
    query.bind(1, id);
    if (!query.executeStep())
        return std::nullopt;
    return readLoan(query);
}

// Builds the exception without throwing it; the caller writes the throw, which keeps the end of
// the control path visible there.
MissingRecord loanNotFound(std::int32_t id)
{
    return MissingRecord("Loan " + std::to_string(id) + " not found");
}

// The status of copy `copyId`; MissingRecord when there is no such copy.
std::string copyStatus(SQLite::Database& db, std::int32_t copyId)
{
    SQLite::Statement query(db, "SELECT status FROM copies WHERE id = ?");
    query.bind(1, copyId);
    if (!query.executeStep())
        throw MissingRecord("Copy " + std::to_string(copyId) + " not found");
    return query.getColumn(0).getString();
}

// The change happens only if the copy still has status `from`; otherwise no row matches and
// nothing is reported. That is how a borrowed copy lent on stays "borrowed": on its return the
// update looks for "loaned" and finds nothing to change.
void setCopyStatus(SQLite::Database& db, std::int32_t copyId, const char* from, const char* to,
                   const std::string& now)
{
    SQLite::Statement update(
        db, "UPDATE copies SET status = ?1, updated_at = ?2 WHERE id = ?3 AND status = ?4");
    update.bind(1, to);
    update.bind(2, now);
    update.bind(3, copyId);
    update.bind(4, from);
    update.exec();
}

} // namespace

std::vector<CoreLoan> LoanRepository::list(const std::optional<std::string>& status) const
{
    return db_.read([&](SQLite::Database& db) {
        // ?1 stands twice in the text but is bound once. Without a status it is NULL, the first
        // test holds for each row and the filter drops out. Loans made on the same day are ordered
        // by id, the newer first.
        SQLite::Statement query(db, sqlText({kLoanSelect, " WHERE ?1 IS NULL OR l.status = ?1 "
                                                          "ORDER BY l.loan_date DESC, l.id DESC"}));
        bindOptional(query, 1, status);
        std::vector<CoreLoan> loans;
        while (query.executeStep())
            loans.push_back(readLoan(query));
        return loans;
    });
}

CoreLoan LoanRepository::get(std::int32_t id) const
{
    // An empty result leaves the read callback normally, and the exception is thrown only after
    // the read has ended.
    if (auto found = db_.read([id](SQLite::Database& db) { return findLoanIn(db, id); }))
        return *found;
    throw loanNotFound(id);
}

CoreLoan LoanRepository::create(const NewLoan& loan)
{
    TextLimits::check("loan_date", loan.loanDate);
    TextLimits::check("due_date", loan.dueDate);
    TextLimits::check("notes", loan.notes);
    if (!isCalendarDay(loan.loanDate))
        throw CoreError("The loan date must be a day written YYYY-MM-DD, not \"" + loan.loanDate +
                        "\"");
    if (!isCalendarDay(loan.dueDate))
        throw CoreError("The due date must be a day written YYYY-MM-DD, not \"" + loan.dueDate +
                        "\"");
    // Comparing the texts compares the days, because both have just passed as YYYY-MM-DD with
    // year, month and day at fixed width: "2024-02-09" sorts before "2024-02-10". This check must
    // therefore stay after the two format checks. A loan due on its own loan date is accepted.
    if (loan.dueDate < loan.loanDate)
        throw CoreError("The due date " + loan.dueDate + " lies before the loan date " +
                        loan.loanDate);
    return db_.write([&](SQLite::Database& db) {
        // Serves two ends: it throws for an unknown copy, and it keeps the status from before the
        // loan, which decides further down whether the copy is marked as loaned.
        const std::string status = copyStatus(db, loan.copyId);
        {
            // The block ends the statement's life as soon as the question is answered, so its
            // cursor is closed before the insert below.
            SQLite::Statement contact(db, "SELECT 1 FROM contacts WHERE id = ?");
            contact.bind(1, loan.contactId);
            if (!contact.executeStep())
                throw MissingRecord("Contact " + std::to_string(loan.contactId) + " not found");
        }
        {
            // Asks the loans and not the copy's status, since a borrowed copy that is lent on
            // keeps its own status and would look free. Being in the same write callback as the
            // insert, the answer still holds when the new loan is stored.
            SQLite::Statement out(db,
                                  "SELECT id FROM loans WHERE copy_id = ? AND status = 'active'");
            out.bind(1, loan.copyId);
            if (out.executeStep())
                throw RecordConflict("Copy " + std::to_string(loan.copyId) +
                                     " is already on loan (loan " +
                                     std::to_string(out.getColumn(0).getInt()) + ")");
        }
        // A loan is this installation's (0: none given says the same); no other library's.
        if (loan.libraryId != 0 && loan.libraryId != RowRules::libraryRow(db))
            throw MissingLibrary("FOREIGN KEY constraint failed: library " +
                                 std::to_string(loan.libraryId) + " is not this library's");
        // One timestamp for the whole step: the loan's created_at and updated_at and the copy's
        // updated_at come out equal.
        const std::string now = utcNowText();
        SQLite::Statement insert(
            db, "INSERT INTO loans (copy_id, contact_id, library_id, loan_date, due_date, status, "
                "notes, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 'active', ?6, ?7, ?7)");
        insert.bind(1, loan.copyId);
        insert.bind(2, loan.contactId);
        insert.bind(3, loan.libraryId);
        insert.bind(4, loan.loanDate);
        insert.bind(5, loan.dueDate);
        bindOptional(insert, 6, loan.notes);
        insert.bind(7, now);
        insert.exec();
        // Read straight after the insert, because a later insert on this connection would replace
        // the value.
        const auto id = db.getLastInsertRowid();
        if (status == "available")
            setCopyStatus(db, loan.copyId, "available", "loaned", now);
        // Dereferenced without a test because the row was inserted a moment ago in this same
        // callback. Reading it back fills in the borrower's name and the book's details, which
        // NewLoan does not carry.
        return *findLoanIn(db, id);
    });
}

CoreLoan LoanRepository::markReturned(std::int32_t id, const std::string& returnDay)
{
    TextLimits::check("return_date", returnDay);
    if (!isCalendarDay(returnDay))
        throw CoreError("The return date must be a day written YYYY-MM-DD");
    return db_.write([&](SQLite::Database& db) {
        // Loaded first for two reasons: to tell an unknown loan from one already returned, and to
        // learn the copy whose status has to change.
        const auto loan = findLoanIn(db, id);
        if (!loan)
            throw loanNotFound(id);
        // Without this test a second return would overwrite the first return date and could free a
        // copy that has since been lent again.
        if (loan->status != "active")
            throw RecordConflict("Loan " + std::to_string(id) + " was already returned");
        const std::string now = utcNowText();
        SQLite::Statement update(db, "UPDATE loans SET status = 'returned', return_date = ?1, "
                                     "updated_at = ?2 WHERE id = ?3");
        update.bind(1, returnDay);
        update.bind(2, now);
        update.bind(3, id);
        update.exec();
        // Frees the copy only if it is "loaned"; a copy in another state is left as it is.
        setCopyStatus(db, loan->copyId, "loaned", "available", now);
        return *findLoanIn(db, id);
    });
}

std::int64_t LoanRepository::countReturned() const
{
    return db_.read([](SQLite::Database& db) {
        return db.execAndGet("SELECT count(*) FROM loans WHERE status = 'returned'").getInt64();
    });
}

std::uint64_t LoanRepository::deleteReturned()
{
    return db_.write([](SQLite::Database& db) {
        // exec answers the number of rows changed, which for this statement is the number of loans
        // deleted. The condition is the one countReturned uses.
        return static_cast<std::uint64_t>(db.exec("DELETE FROM loans WHERE status = 'returned'"));
    });
}

std::vector<CoreLoan> LoanRepository::activeDueBy(const std::string& lastDay) const
{
    return db_.read([&](SQLite::Database& db) {
        // Due dates are compared as text, so `lastDay` has to be in the same YYYY-MM-DD form; it
        // is not checked here. The bound is inclusive: with "2024-03-10" a loan due that day is
        // listed and one due on "2024-03-11" is not. Loans due on the same day come in id order.
        SQLite::Statement query(
            db, sqlText({kLoanSelect, " WHERE l.status = 'active' AND l.due_date <= ? "
                                      "ORDER BY l.due_date, l.id"}));
        query.bind(1, lastDay);
        std::vector<CoreLoan> loans;
        while (query.executeStep())
            loans.push_back(readLoan(query));
        return loans;
    });
}

} // namespace vellumora::core::store
