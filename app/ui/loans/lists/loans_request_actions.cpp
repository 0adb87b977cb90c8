// What the requests tab does: a request's actions (open the book, approve, reject, cancel,
// delete), swiping one away, cleaning the closed ones, a peer's library, and answering a
// connection request.

#include "providers/hub_directory_provider.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/loans/lists/loan_dialog_controller.h"
#include "ui/loans/lists/loan_requests.h"
#include "ui/loans/lists/loan_rows_model.h"
#include "ui/loans/lists/loans_controller.h"
#include "ui/loans/loans_errors.h"
#include "utils/async/detached.h"

#include <QDebug>

#include <algorithm>

namespace vellumora {
namespace {

// Builds one entry of the action sheet. The value is the word showRequestActions compares the
// user's choice with, so both must change together.
QVariantMap requestAction(const QString& value, const QString& label, const char* icon,
                          const char* color)
{
    QVariantMap entry;
    entry.insert(QStringLiteral("value"), value);
    entry.insert(QStringLiteral("label"), label);
    entry.insert(QStringLiteral("icon"), QString::fromLatin1(icon));
    entry.insert(QStringLiteral("color"), QString::fromLatin1(color));
    return entry;
}

} // namespace

// A hub request without a book title is shown by its ISBN; other requests take "book_title" from
// their record.
QString LoansController::requestTitle(const RequestRef& ref) const
{
    if (!ref.hub)
        return LoanRequests::textOf(ref.record, "book_title", text("unknown"));
    return QString::fromStdString(ref.hubRequest.bookTitle.empty() ? ref.hubRequest.isbn
                                                                   : ref.hubRequest.bookTitle);
}

void LoansController::openRequest(const QString& key)
{
    runDetached(showRequestActions(key));
}

// Reads status, id and local book from either a hub request or a plain record, offers the actions
// that fit, then carries out the chosen one. The key is taken by value because the coroutine
// outlives the caller's reference.
QCoro::Task<void> LoansController::showRequestActions(QString key)
{
    QPointer self(this);
    const std::optional<RequestRef> ref = requestFor(key);
    if (!ref)
        co_return;
    QVariantList entries;
    QString status;
    QString id;
    std::optional<qint64> bookId;
    if (ref->hub) {
        status = QString::fromStdString(ref->hubRequest.status);
        id = QString::number(ref->hubRequest.id);
        // Hub requests are matched to a local book by ISBN. Without a match bookId stays empty and
        // the sheet has no "view" entry.
        const auto local = hubBookIds_.find(QString::fromStdString(ref->hubRequest.isbn));
        if (local != hubBookIds_.end())
            bookId = *local;
        // A request whose hub action is still running opens no sheet, so a second answer cannot be
        // started from here. Request 7 is looked up as "hub_borrow_7".
        if (hub_ && hub_->isBusy(QStringLiteral("hub_borrow_") + id))
            co_return;
    } else {
        status = LoanRequests::statusOf(ref->record);
        id = LoanRequests::idText(ref->record);
        // updateRequestStatus holds the id in this set until the server has answered; the sheet
        // stays closed for that time.
        if (updatingIds_.contains(id))
            co_return;
        // The type is tested before reading, so a null or textual id counts as no book instead of
        // raising.
        if (ref->record.contains("book_id") && ref->record["book_id"].is_number_integer())
            bookId = ref->record["book_id"].get<qint64>();
    }
    if (bookId)
        entries.append(requestAction(QStringLiteral("view"), text("action_view_book"), "menu_book",
                                     "primary"));
    const bool pending = status == QLatin1String("pending");
    // Only the side that received a pending request can answer it. With a known book its sheet
    // reads view, approve, reject, delete; a request that is no longer pending keeps just view and
    // delete.
    if (pending && ref->received) {
        entries.append(requestAction(QStringLiteral("approve"), text("action_approve"),
                                     "check_circle", "#43A047"));
        entries.append(
            requestAction(QStringLiteral("reject"), text("action_reject"), "cancel", "#E53935"));
    }
    // A pending request sent through the hub has no separate cancel entry: its delete entry leads
    // to deleteHubRequest, which cancels it.
    if (pending && !ref->received && !ref->hub)
        entries.append(requestAction(QStringLiteral("cancel"), text("action_cancel"),
                                     "do_not_disturb_on", "#FB8C00"));
    entries.append(
        requestAction(QStringLiteral("delete"), text("delete"), "delete_outline", "#E53935"));

    QVariantMap args;
    args.insert(QStringLiteral("entries"), entries);
    args.insert(QStringLiteral("title"), requestTitle(*ref));
    const std::optional<QVariant> chosen =
        co_await prompts_->ask(QStringLiteral("requestActions"), std::move(args));
    // No choice means the sheet was left without an answer, and nothing is sent.
    if (!self || !chosen)
        co_return;
    const QString action = chosen->toString();
    LoanDuration duration;
    if (action == QLatin1String("approve")) {
        duration = co_await askLoanDuration(requestTitle(*ref));
        // Giving up the duration question gives up the approval as well, since no status has been
        // sent yet.
        if (!self || !duration.approved)
            co_return;
    }
    // Viewing is tested first because it works the same for both kinds of request; the branches
    // after it differ by where the request lives.
    if (action == QLatin1String("view") && bookId) {
        deps_.push(QStringLiteral("/books/%1").arg(*bookId));
    } else if (ref->hub) {
        // The hub takes "accept" and "reject", while the plain requests below take "accepted" and
        // "rejected". The value is computed for every hub action but used only for these two.
        const QString decision = action == QLatin1String("approve") ? QStringLiteral("accept")
                                                                    : QStringLiteral("reject");
        if (action == QLatin1String("approve") || action == QLatin1String("reject"))
            co_await resolveHubRequest(ref->hubRequest.id, decision, duration.days);
        else if (action == QLatin1String("delete"))
            co_await deleteHubRequest(ref->hubRequest, ref->received);
    } else if (action == QLatin1String("approve")) {
        co_await updateRequestStatus(id, QStringLiteral("accepted"), duration.days);
    } else if (action == QLatin1String("reject")) {
        co_await updateRequestStatus(id, QStringLiteral("rejected"));
    } else if (action == QLatin1String("cancel") || action == QLatin1String("delete")) {
        // Cancel and delete are the same call here. Cancel is offered only for a sent request, so
        // received is false and deleteRequest takes the outgoing route.
        co_await deleteRequest(id, ref->received);
    }
}

// Asks for a duration only when the settings could be read and allow one per book. Otherwise it
// returns a default LoanDuration without a dialog. A dialog left without a usable answer returns
// approved as false, which stops the caller.
QCoro::Task<LoansController::LoanDuration> LoansController::askLoanDuration(QString title)
{
    QPointer self(this);
    std::optional<protocol::CoreLoanSettings> settings;
    try {
        settings = co_await deps_.api.getLoanSettings();
    } catch (...) {
        // Unread settings lend for the default duration, as the core does without a choice.
        qDebug().noquote() << "Error loading loan settings: " +
                                  ffi_policy::errorText(std::current_exception());
    }
    if (!self || !settings || !settings->perBookDurationEnabled)
        co_return LoanDuration{};
    QVariantMap args;
    args.insert(QStringLiteral("title"), title);
    // A default outside the dialog's range is moved to the nearer limit, so the dialog never opens
    // on a value it could not return.
    args.insert(QStringLiteral("days"),
                std::clamp(settings->defaultLoanDurationDays, LoanDialogController::kMinDays,
                           LoanDialogController::kMaxDays));
    const std::optional<QVariant> days =
        co_await prompts_->ask(QStringLiteral("loanDuration"), std::move(args));
    if (!self || !days || !days->canConvert<int>())
        co_return LoanDuration{false, std::nullopt};
    // The answer comes back from the view as a loose value, so it is held to the same limits again
    // before it is sent.
    co_return LoanDuration{true, std::clamp(days->toInt(), LoanDialogController::kMinDays,
                                            LoanDialogController::kMaxDays)};
}

// Marks the request as updating, shows the new status, sends it, then fetches the real state. The
// id and status are taken by value since they are needed again after the await.
QCoro::Task<void> LoansController::updateRequestStatus(QString id, QString status,
                                                       std::optional<int> loanDurationDays)
{
    QPointer self(this);
    // The new status shows at once; the card waits for the server's answer.
    updatingIds_.insert(id);
    LoanRequests::applyStatus(incoming_, outgoing_, id, status);
    rebuildRequests();
    std::exception_ptr failure;
    try {
        co_await deps_.api.updateRequestStatus(id, status, loanDurationDays);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Removed after success and failure alike; an id left behind would keep showRequestActions
    // from opening this request again.
    updatingIds_.remove(id);
    rebuildRequests();
    // The server's state replaces the optimistic one, also after a refusal.
    startFetch(true);
    // Shown after the fetch has started, so a refused change is both explained and taken back on
    // screen.
    if (failure)
        showError(failure);
}

// The received flag chooses between the incoming and the outgoing endpoint. Success fetches the
// lists again; failure shows the error and only rebuilds the rows.
QCoro::Task<void> LoansController::deleteRequest(QString id, bool received)
{
    QPointer self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<ApiResponse> call =
            received ? deps_.api.deleteRequest(id) : deps_.api.deleteOutgoingRequest(id);
        const ApiResponse reply = co_await std::move(call);
        LoansErrors::failUnlessSuccess(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        deps_.snackBars.error(ffi_policy::errorText(failure));
        rebuildRequests(); // a swiped card comes back
        co_return;
    }
    startFetch(true);
}

void LoansController::swipeRequest(const QString& key)
{
    runDetached(confirmAndDelete(key));
}

// Asks first, then hides the card and deletes through the hub or the server, depending on where
// the request lives. Every way out after the question rebuilds the rows, directly or through the
// delete, so a swiped card does not stay in its half-removed state.
QCoro::Task<void> LoansController::confirmAndDelete(QString key)
{
    QPointer self(this);
    const std::optional<RequestRef> ref = requestFor(key);
    if (!ref)
        co_return;
    // The title follows on its own line in quotes, so a request for Emma ends with "Emma" below
    // the question.
    const QString message = text("request_delete_confirm") + QStringLiteral("\n\"") +
                            requestTitle(*ref) + QStringLiteral("\"");
    const bool confirmed = co_await confirm(text("delete"), message, text("delete"), true);
    if (!self)
        co_return;
    if (!confirmed) {
        rebuildRequests(); // the card slides back
        co_return;
    }
    // The card leaves at once; a request that stays listed shows again at the next rebuild.
    hiddenKey_ = key;
    // Comes after the key is hidden and before the await, so the card is gone while the deletion
    // is still running.
    rebuildRequests();
    if (ref->hub)
        co_await deleteHubRequest(ref->hubRequest, ref->received);
    else
        co_await deleteRequest(LoanRequests::idText(ref->record), ref->received);
}

// A pending request needs an answer from the hub and can fail. One with any other status is only
// dismissed through the provider, with no await and no failure to report.
QCoro::Task<void> LoansController::deleteHubRequest(protocol::CoreHubBorrowRequest request,
                                                    bool received)
{
    QPointer self(this);
    // Without a hub provider there is nothing to ask, and the call ends silently.
    if (!hub_)
        co_return;
    if (request.status == "pending") {
        // Deleting a pending request answers it: a received one is refused, a sent one cancelled.
        bool done = false;
        if (received)
            done = co_await hub_->resolveHubBorrowRequest(request.id, QStringLiteral("reject"));
        else
            done = co_await hub_->cancelHubBorrowRequest(request.id);
        if (!self)
            co_return;
        if (!done) {
            // The provider is tested again because other code may have run during the await. When
            // it gives no error text of its own, the general one is shown.
            deps_.snackBars.error(hub_ ? hub_->actionError().value_or(text("error"))
                                       : text("error"));
            rebuildRequests();
            co_return;
        }
    } else {
        hub_->dismissHubRequest(request.id);
    }
    // Unlike deleteRequest, this starts no fetch; the rows are rebuilt straight away.
    rebuildRequests();
}

QCoro::Task<void> LoansController::resolveHubRequest(std::int64_t id, QString decision,
                                                     std::optional<int> loanDurationDays)
{
    QPointer self(this);
    if (!hub_)
        co_return;
    // The provider reports failure by returning false, not by raising, so there is no handler here
    // and the text comes from its actionError.
    const bool done = co_await hub_->resolveHubBorrowRequest(id, decision, loanDurationDays);
    if (!self)
        co_return;
    if (!done)
        deps_.snackBars.error(hub_ ? hub_->actionError().value_or(text("error")) : text("error"));
    // Rebuilt after success and failure alike, so the card shows the request as it now stands.
    rebuildRequests();
}

// Opens the library of the peer behind a request. It does nothing for a hub request, when the peer
// library is not shown, or when the record lacks a whole-number peer id or an address to reach it.
void LoansController::openRequestPeer(const QString& key)
{
    const std::optional<RequestRef> ref = requestFor(key);
    if (!ref || ref->hub || !deps_.peerLibraryShown)
        return;
    const Json& record = ref->record;
    if (!record.contains("peer_id") || !record["peer_id"].is_number_integer())
        return;
    const QString url = LoanRequests::textOf(record, "peer_url");
    if (url.isEmpty())
        return;
    const qint64 peerId = record["peer_id"].get<qint64>();
    QVariantMap extra;
    extra.insert(QStringLiteral("id"), peerId);
    extra.insert(QStringLiteral("name"),
                 LoanRequests::textOf(record, "peer_name", text("unknown")));
    extra.insert(QStringLiteral("url"), url);
    extra.insert(QStringLiteral("hasRelayCredentials"), false);
    // The id appears both in the path and in the extra values: peer 12 goes to "/peers/12/books"
    // with id 12, its name and its address.
    deps_.go(QStringLiteral("/peers/%1/books").arg(peerId), extra);
}

void LoansController::cleanClosedRequests(bool received)
{
    runDetached(cleanClosedRequestsNow(received));
}

// The count and the delete function are chosen by the same flag and must stay a pair; otherwise
// the question would give the number of one list and the deletion empty the other.
QCoro::Task<void> LoansController::cleanClosedRequestsNow(bool received)
{
    // Made outside a coroutine: GCC 12 mishandles braced lists in one.
    return clean(Cleaning{text("clean_closed_requests"), "clean_closed_requests_confirm",
                          "clean_closed_requests_success", text("clean_closed_requests_empty"),
                          received ? &FfiService::countClosedIncomingRequests
                                   : &FfiService::countClosedOutgoingRequests,
                          received ? &FfiService::deleteClosedIncomingRequests
                                   : &FfiService::deleteClosedOutgoingRequests});
}

void LoansController::acceptConnection(const QString& key)
{
    runDetached(updateConnection(key, QStringLiteral("active")));
}

void LoansController::rejectConnection(const QString& key)
{
    runDetached(updateConnection(key, QStringLiteral("rejected")));
}

// Finds the pending connection by the key of its card, sends the new status and fetches again. The
// id is looked up before the await, so later changes to the pending list do not matter.
QCoro::Task<void> LoansController::updateConnection(QString key, QString status)
{
    QPointer self(this);
    std::optional<qint64> peerId;
    for (const Json& peer : pendingConnections_) {
        // The key is rebuilt from each record for comparison: id 5 gives "connection_5". A record
        // whose id is not a whole number never supplies a peer id.
        if (QStringLiteral("connection_") + LoanRequests::idText(peer) == key &&
            peer.contains("id") && peer["id"].is_number_integer())
            peerId = peer["id"].get<qint64>();
    }
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that a missing id is shown like any other failure, and no
        // request goes out.
        if (!peerId)
            throw AppException(QStringLiteral("This connection request has no valid id"));
        const ApiResponse reply = co_await deps_.api.updatePeerStatus(*peerId, status);
        // Bridge mode answers a failed update without raising.
        LoansErrors::failUnlessSuccess(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showError(failure);
        co_return;
    }
    startFetch(false);
}

} // namespace vellumora
