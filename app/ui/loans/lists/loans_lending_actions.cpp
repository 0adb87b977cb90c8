// What the lent and borrowed tabs do: a loan marked returned, a loan's book opened, the returned
// loans cleaned, a borrowed copy opened or handed back.

#include "data/repositories/loan_repository.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/loans/lists/borrowed_copy_model.h"
#include "ui/loans/lists/lent_loan_model.h"
#include "ui/loans/lists/loans_controller.h"
#include "ui/loans/loans_errors.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QDebug>

namespace vellumora {
namespace {

QString bookLocation(qint64 bookId)
{
    return QStringLiteral("/books/%1").arg(bookId);
}

} // namespace

void LoansController::showError(std::exception_ptr error)
{
    deps_.snackBars.error(LoansErrors::friendly(std::move(error), deps_.translate));
}

// Common ending of returnLoanNow and returnBorrowedNow. A failure shows its message and leaves the
// lists as they are, while a success starts a fresh fetch and then says so. It touches members at
// once, so the callers check after their await that the controller still exists.
void LoansController::afterChange(std::exception_ptr failure, const QString& done)
{
    if (failure) {
        showError(std::move(failure));
        return;
    }
    startFetch(false);
    deps_.snackBars.success(done);
}

// --- Lent ---

void LoansController::returnLoan(qint64 loanId)
{
    runDetached(returnLoanNow(loanId));
}

QCoro::Task<void> LoansController::returnLoanNow(qint64 loanId)
{
    // The controller can be destroyed while the call is suspended. The guarded pointer turns null
    // then, and no member may be touched after an await before it has been checked.
    QPointer self(this);
    std::exception_ptr failure;
    try {
        co_await deps_.loans.returnLoan(loanId);
    } catch (...) {
        // The exception is kept rather than shown here, because showing it needs the controller
        // and that is checked only below.
        failure = std::current_exception();
    }
    if (self)
        afterChange(failure, text("snack_loan_returned"));
}

void LoansController::openLoan(int row)
{
    const LentLoanModel::Row* loan = lent_->rowAt(row);
    if (!loan)
        return;
    // A loan that carries its book's id opens the book directly; one without falls back to a
    // search by title.
    if (loan->bookId) {
        deps_.push(bookLocation(*loan->bookId));
        return;
    }
    runDetached(openLoanBookByTitle(loan->title));
}

// Searches the books for the title and opens the match only when exactly one owned book comes
// back. Three results of which one is owned open that one; two owned results give a message with
// the count 2. The title is taken by value, so it outlives the model row it came from.
QCoro::Task<void> LoansController::openLoanBookByTitle(QString title)
{
    QPointer self(this);
    if (title.isEmpty()) {
        deps_.snackBars.info(text("book_not_found"));
        co_return;
    }
    // A count, not a flag: two overlapping searches bring it to 2, and the first to end leaves 1,
    // so the loading state holds until the second is done.
    ++loadingRuns_;
    emit loadingChanged();
    std::exception_ptr failure;
    QList<Book> books;
    try {
        books = co_await deps_.api.getBooks(std::nullopt, title);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Runs after success and failure alike, before the failure is looked at, or the count would
    // never come back down.
    --loadingRuns_;
    emit loadingChanged();
    if (failure) {
        // The cause goes to the log only; the user reads the same message as for an empty title.
        qDebug().noquote() << "Error navigating to loan book by title: " +
                                  ffi_policy::errorText(failure);
        deps_.snackBars.info(text("book_not_found"));
        co_return;
    }
    // Books that are listed but not owned, or that have no id to build a location from, do not
    // count as matches.
    QList<qint64> owned;
    for (const Book& book : books)
        if (book.owned() && book.id())
            owned.append(*book.id());
    if (owned.size() == 1) {
        deps_.push(bookLocation(owned.first()));
        co_return;
    }
    deps_.snackBars.info(LabelText::join(
        text(LabelText::kKey), text("book_not_found"),
        TranslationService::plural(deps_.settings.locale(),
                                   QStringLiteral("books_found_with_title"), owned.size())));
}

void LoansController::cleanReturnedLoans()
{
    runDetached(cleanReturnedLoansNow());
}

QCoro::Task<void> LoansController::cleanReturnedLoansNow()
{
    // Made outside a coroutine: GCC 12 mishandles braced lists in one.
    return clean(Cleaning{text("clean_returned_loans"), "clean_returned_loans_confirm",
                          "clean_returned_loans_success", text("clean_returned_loans_empty"),
                          &FfiService::countReturnedLoans, &FfiService::deleteReturnedLoans});
}

// Shared by the returned loans and the closed requests: counts, asks, deletes, reports and fetches
// again. The texts, keys and the two core functions all come from the Cleaning, which is held by
// value so that it lasts across the awaits.
QCoro::Task<void> LoansController::clean(Cleaning cleaning)
{
    QPointer self(this);
    FfiService& core = deps_.core;
    QCoro::Task<std::int64_t> counting = (core.*cleaning.count)();
    const std::int64_t count = co_await std::move(counting);
    if (!self)
        co_return;
    // With nothing to clean there is no question, only the empty message.
    if (count == 0) {
        deps_.snackBars.info(cleaning.empty);
        co_return;
    }
    const AppLocale locale = deps_.settings.locale();
    const QString message =
        TranslationService::plural(locale, QString::fromLatin1(cleaning.confirmKey), count);
    const bool confirmed = co_await confirm(cleaning.title, message, text("confirm"), true);
    // Leaving here is what keeps a refused question from deleting anything.
    if (!self || !confirmed)
        co_return;
    std::exception_ptr failure;
    std::int64_t deleted = 0;
    try {
        QCoro::Task<std::int64_t> deleting = (core.*cleaning.remove)();
        deleted = co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        deps_.snackBars.error(ffi_policy::errorText(failure));
        co_return;
    }
    // Reports the number the deletion returned, not the one counted before the question: if 5 were
    // counted and 4 deleted, the message says 4.
    deps_.snackBars.success(
        TranslationService::plural(locale, QString::fromLatin1(cleaning.successKey), deleted));
    startFetch(false);
}

// --- Borrowed ---

void LoansController::openBorrowed(int row)
{
    // The book of the copy, never the copy's own id read as a book's.
    const BorrowedCopyModel::Row* copy = borrowed_->rowAt(row);
    if (copy && copy->bookId)
        deps_.push(bookLocation(*copy->bookId));
}

void LoansController::returnBorrowed(int row)
{
    const BorrowedCopyModel::Row* copy = borrowed_->rowAt(row);
    if (copy)
        runDetached(returnBorrowedNow(copy->copyId));
}

QCoro::Task<void> LoansController::returnBorrowedNow(std::optional<qint64> copyId)
{
    QPointer self(this);
    // A row without a copy id ends here, before the user is asked to confirm something that could
    // not be sent.
    if (!copyId)
        co_return;
    const bool confirmed = co_await confirm(
        text("confirm_return_title"), text("confirm_return_borrowed"), text("confirm"), false);
    if (!self || !confirmed)
        co_return;
    std::exception_ptr failure;
    try {
        const ApiResponse reply = co_await deps_.api.returnBorrowedBook(*copyId);
        // Turns an unsuccessful answer into an exception, so that it ends in the same handler as a
        // call that raised.
        LoansErrors::failUnlessSuccess(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        afterChange(failure, text("book_returned_success"));
}

} // namespace vellumora
