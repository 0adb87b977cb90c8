// Lending a copy of the shown book to a contact, or offering it to a peer library.

#include "ui/catalogue/book_details_controller.h"

#include "data/repositories/copy_repository.h"
#include "data/repositories/loan_repository.h"
#include "services/api_service.h"
#include "ui/catalogue/book_details_rules.h"
#include "ui/catalogue/book_details_values.h"
#include "ui/elements/snack_bar_host.h"
#include "utils/detached.h"

#include <stdexcept>

namespace vellumora {

void BookDetailsController::lend()
{
    // The loan dialog comes with the loans screens; until then the button stays hidden.
}

// Lends along one of two paths: without a contact the loan is offered to a peer through the API,
// with one a loan on a local copy is stored. The recipient is taken by value, so it lives in the
// coroutine frame and can still be read after each co_await.
QCoro::Task<void> BookDetailsController::lendTo(BookLendRecipient recipient)
{
    // The controller may be destroyed while the coroutine is suspended, so self is tested after
    // each co_await before deps_, text() or any other member is touched.
    QPointer self(this);
    if (!book_)
        co_return;
    const Book book = *book_;
    try {
        if (!recipient.contact) {
            const std::optional<std::int64_t> bookId = book.id();
            const std::optional<QString> isbn = book.isbn();
            const ApiResponse answer =
                co_await deps_.api.offerLoanToPeer(recipient.peerId, bookId, isbn);
            if (!self)
                co_return;
            // Tested before the general failure check, so that a conflict is told as a plain
            // notice and not as an error.
            if (answer.hasStatus(409)) {
                deps_.snackBars.info(text("no_available_copies"));
                co_return;
            }
            // The throw ends in the catch below, so a refusal by the peer and a failed call show
            // the same error line. Without a status message the text is built from the code, such
            // as "status 500", or "status 0" when there is no code either.
            if (!answer.isSuccess())
                throw std::runtime_error(
                    answer.statusMessage
                        .value_or(QStringLiteral("status %1").arg(answer.statusCode.value_or(0)))
                        .toStdString());
            // value() throws on JSON that is not an object, hence the check before it. A missing
            // key yields null, which is not equal to true, so only a real boolean true counts as
            // notified.
            const bool notified =
                answer.data.is_object() &&
                answer.data.value("notification_sent", nlohmann::ordered_json()) == true;
            const QString suffix =
                notified ? QString() : " (" + text("loan_notification_pending") + ")";
            const QString name = recipient.peerDisplayName.isEmpty() ? recipient.peerName
                                                                     : recipient.peerDisplayName;
            deps_.snackBars.info(text("book_lent_to") + ' ' + name + suffix);
            reloadDetails();
            co_return;
        }
        const QList<Copy> copies = co_await deps_.copies.getBookCopies(book.id().value_or(id_));
        if (!self)
            co_return;
        // Must come before first(), which may not be called on an empty list.
        if (copies.isEmpty()) {
            deps_.snackBars.info(text("no_available_copies"));
            co_return;
        }
        // The first available copy, else the first one.
        Copy chosen = copies.first();
        // With the statuses "loaned", "available", "available" the second copy is taken.
        for (const Copy& c : copies) {
            if (c.status() == QLatin1String("available")) {
                chosen = c;
                break;
            }
        }
        const auto [loanDate, dueDate] = BookDetailsRules::loanDates(deps_.now());
        // Taken before the loan is created and handed to celebrate() afterwards. If createLoan()
        // throws, neither the celebration nor the success line runs.
        const auto snapshot = deps_.celebrations.snapshot();
        const auto loan = BookDetailsValues::newLoan(
            chosen.id().value_or(0), recipient.contact->id().value_or(0), loanDate, dueDate);
        co_await deps_.loans.createLoan(loan);
        if (!self)
            co_return;
        deps_.celebrations.celebrate(snapshot);
        deps_.snackBars.info(text("book_lent_to") + ' ' + recipient.contact->fullName());
        reloadDetails();
    } catch (const std::exception& e) {
        // An exception can arrive after the page is gone; it is then dropped without a message.
        if (self)
            deps_.snackBars.error(text("error_lending_book") + ": " +
                                  QString::fromStdString(e.what()));
    }
}

} // namespace vellumora
