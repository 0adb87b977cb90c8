// Lending a copy of the shown book to a contact, or offering it to a peer library; selling one.

#include "ui/catalogue/details/book_details_controller.h"

#include "data/repositories/copy_repository.h"
#include "data/repositories/loan_repository.h"
#include "services/api/api_service.h"
#include "ui/catalogue/details/book_details_rules.h"
#include "ui/catalogue/details/book_details_values.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/loans/lists/loan_dialog_controller.h"
#include "ui/shell/navigation/notification_texts.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <stdexcept>

namespace vellumora {

// The intent returns at once; lendBook() carries on by itself and guards against a second press.
void BookDetailsController::lend()
{
    runDetached(lendBook());
}

// Holds lending_ from before the dialog opens until the loan is done, so a second call returns
// early. lendTo() reports its own failures instead of throwing them on, which lets the flag be
// cleared after a failed loan too.
QCoro::Task<void> BookDetailsController::lendBook()
{
    QPointer self(this);
    if (lending_ || !book_ || !deps_.loanDialog)
        co_return;
    lending_ = true;
    emit changed();
    // The controller becomes the parent, so the dialog goes with the page if that closes first.
    // The QPointer turns null should the dialog be destroyed during the wait.
    QPointer<LoanDialogController> dialog = deps_.loanDialog();
    dialog->setParent(this);
    const auto answer = co_await prompts_->ask(
        QStringLiteral("loanDialog"),
        BookDetailsValues::single("dialog", QVariant::fromValue<QObject*>(dialog.data())));
    if (!self)
        co_return;
    // Recipient and duration are copied out before the dialog is deleted. Without an answer or a
    // dialog there is no recipient and nothing is lent.
    const std::optional<BookLendRecipient> recipient =
        answer && dialog ? dialog->selected() : std::nullopt;
    const int days = dialog ? dialog->durationDays() : LoanDialogController::kDefaultDurationDays;
    if (dialog)
        dialog->deleteLater();
    // The book is tested again because it could have changed while the dialog was open.
    if (recipient && book_)
        co_await lendTo(*recipient, days);
    if (!self)
        co_return;
    lending_ = false;
    emit changed();
}

// A recipient without a contact is a peer library and gets an offer through the API; a contact
// gets a loan stored locally. The duration counts only for the contact. Both paths work on a copy
// of the book, so a reload during a wait cannot change it underneath them.
QCoro::Task<void> BookDetailsController::lendTo(BookLendRecipient recipient, int durationDays)
{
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
            // A 409 is an expected answer, told as information, and does not take the error path
            // below.
            if (answer.hasStatus(409)) {
                deps_.snackBars.info(text("no_available_copies"));
                co_return;
            }
            if (!answer.isSuccess())
                throw std::runtime_error(
                    answer.statusMessage
                        .value_or(QStringLiteral("status %1").arg(answer.statusCode.value_or(0)))
                        .toStdString());
            // The object test comes first because value() throws on JSON that is not an object.
            // Anything but a JSON true counts as not notified.
            const bool notified =
                answer.data.is_object() &&
                answer.data.value("notification_sent", nlohmann::ordered_json()) == true;
            const auto offer = answer.data.is_object()
                                   ? answer.data.value("offer", nlohmann::ordered_json())
                                   : nlohmann::ordered_json();
            reloadDetails();
            // The offer can be refused within a successful answer, so this is checked before the
            // success text is shown.
            if (offer.is_object() && offer.value("status", std::string()) == "refused") {
                deps_.snackBars.error(
                    offerRefusedText(recipient.label(),
                                     QString::fromStdString(offer.value("error", std::string()))));
                co_return;
            }
            const QString suffix =
                notified ? QString() : " (" + text("loan_notification_pending") + ")";
            deps_.snackBars.info(text("book_lent_to") + ' ' + recipient.label() + suffix);
            // Only an offer still waiting is followed, and only with an integer id, which the
            // get() call relies on. The following runs detached, so lendBook() can clear its busy
            // flag meanwhile.
            if (!notified && offer.is_object() &&
                offer.value("id", nlohmann::ordered_json()).is_number_integer())
                runDetached(followOffer(offer["id"].get<std::int64_t>(), recipient.label()));
            co_return;
        }
        // Reads the copies afresh instead of using copies_, so the choice rests on what is stored
        // now.
        const QList<Copy> copies = co_await deps_.copies.getBookCopies(book.id().value_or(id_));
        if (!self)
            co_return;
        if (copies.isEmpty()) {
            deps_.snackBars.info(text("no_available_copies"));
            co_return;
        }
        // The first available copy, else the first one.
        Copy chosen = copies.first();
        for (const Copy& c : copies) {
            if (c.status() == QLatin1String("available")) {
                chosen = c;
                break;
            }
        }
        const auto [loanDate, dueDate] = BookDetailsRules::loanDates(deps_.now(), durationDays);
        // Taken before the loan is stored, so that celebrate() receives the state from before it.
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
        if (self)
            deps_.snackBars.error(LabelText::join(text(LabelText::kKey), text("error_lending_book"),
                                                  QString::fromStdString(e.what())));
    }
}

QString BookDetailsController::offerRefusedText(const QString& library, const QString& why) const
{
    return notification_texts::fillPlaceholders(
        text("loan_offer_refused"),
        {{QStringLiteral("{name}"), library}, {QStringLiteral("{error}"), why}});
}

// Polls until the offer is delivered, failed, refused or unknown to the core. Any other status
// just leads to the next check, and after the last check it ends without a message.
QCoro::Task<void> BookDetailsController::followOffer(std::int64_t offerId, QString library)
{
    // The core tries the offer again on its own rounds and whenever that library calls; the page
    // looks at how it stands for as long as it is shown, up to a while.
    constexpr auto kInterval = std::chrono::seconds(2);
    // 300 checks at 2 seconds each make 10 minutes of waiting, plus the time the requests take.
    constexpr int kChecks = 300;
    QPointer self(this);
    // Captures by reference, which holds because the lambda is used only inside this coroutine and
    // after the check that the page still exists.
    const auto failed = [&](const QString& why) {
        deps_.snackBars.error(notification_texts::fillPlaceholders(
            text("loan_offer_failed"),
            {{QStringLiteral("{name}"), library}, {QStringLiteral("{error}"), why}}));
    };
    for (int check = 0; check < kChecks; ++check) {
        co_await QCoro::sleepFor(kInterval);
        if (!self)
            co_return;
        const ApiResponse state = co_await deps_.api.getLoanOffer(offerId);
        if (!self)
            co_return;
        if (state.hasStatus(404)) {
            failed(state.statusMessage.value_or(QStringLiteral("No loan offer has this id")));
            co_return;
        }
        // An unanswered check still uses up one of the 300.
        if (!state.isSuccess() || !state.data.is_object())
            continue; // the core did not answer this time
        const auto status = state.data.value("status", std::string());
        if (status == "delivered" || status == "failed")
            reloadDetails(); // the copy is no longer held for the offer
        if (status == "delivered") {
            deps_.snackBars.success(notification_texts::fillPlaceholders(
                text("loan_offer_delivered"), {{QStringLiteral("{name}"), library}}));
            co_return;
        }
        if (status == "failed") {
            failed(QString::fromStdString(state.data.value("error", std::string())));
            co_return;
        }
        if (status == "refused") {
            reloadDetails();
            deps_.snackBars.error(offerRefusedText(
                library, QString::fromStdString(state.data.value("error", std::string()))));
            co_return;
        }
    }
}

void BookDetailsController::sell()
{
    runDetached(sellBook());
}

// Offers only copies marked available in the list the page has loaded, and does nothing when there
// are none. selling_ blocks a second run while the picker or sale form is open.
QCoro::Task<void> BookDetailsController::sellBook()
{
    QPointer self(this);
    if (selling_ || !book_)
        co_return;
    QList<Copy> available;
    for (const Copy& copy : copies_) {
        if (copy.status() == QLatin1String("available"))
            available.append(copy);
    }
    if (available.isEmpty())
        co_return;
    selling_ = true;
    emit changed();
    std::optional<Copy> chosen;
    if (available.size() == 1) {
        chosen = available.first();
    } else {
        QVariantList entries;
        // Each entry carries its position in the local list, which stays put even if copies_ is
        // reloaded during the question. A copy with id 12 is labelled "#12", one without an id
        // "#?".
        for (qsizetype i = 0; i < available.size(); ++i) {
            const auto id = available[i].id();
            entries.append(BookDetailsValues::entry(
                int(i), text("copy_label") + QStringLiteral(" #") +
                            (id ? QString::number(*id) : QStringLiteral("?"))));
        }
        const auto picked = co_await prompts_->ask(
            QStringLiteral("selectCopy"),
            BookDetailsValues::sheet(text("select_copy"), "entries", entries));
        if (!self)
            co_return;
        // No answer becomes -1, which fails the range test and leaves nothing chosen; the flow
        // then falls through to clear the busy flag.
        const int index = picked ? picked->toInt() : -1;
        if (index >= 0 && index < available.size())
            chosen = available[index];
    }
    if (chosen && book_ && deps_.navigation.pushPage) {
        const QVariant sold = co_await deps_.navigation.pushPage(
            QStringLiteral("RecordSaleScreen"), BookDetailsValues::sale(*chosen, *book_));
        if (!self)
            co_return;
        // The type is checked because toBool() would also turn other values, such as a non-zero
        // number, into true. The copies reload detached, so the busy state ends without waiting
        // for them.
        if (sold.typeId() == QMetaType::Bool && sold.toBool())
            runDetached(fetchCopies());
    }
    selling_ = false;
    emit changed();
}

} // namespace vellumora
