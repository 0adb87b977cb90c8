/*
 * Sorts the borrow requests exchanged with one library into three ISBN sets and derives from them
 * what a book's borrow control shows. load() rebuilds the sets from the request lists, while
 * markSent() and settle() adjust them around a single request until the next load() replaces them.
 * controlFor() picks the state, canBorrow() decides whether the control can be used, and
 * labelFor() joins both into keys and an icon.
 */
#include "providers/network/peer_borrow_state.h"

namespace vellumora {

using nlohmann::ordered_json;

namespace {

// A missing key and a value that is not text both give an empty string, which matches no status
// and is skipped as an ISBN.
QString fieldText(const ordered_json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

bool isListOrNone(const ordered_json& list)
{
    return list.is_null() || list.is_array();
}

} // namespace

bool PeerBorrowState::load(const ordered_json& outgoing, const ordered_json& incoming,
                           const QString& peerUrl)
{
    if (!isListOrNone(outgoing) || !isListOrNone(incoming))
        return false;
    // The new sets are built apart and moved in at the end, so the old ones stay whole until both
    // lists are read. Marks made by markSent() or settle() survive only if the lists bear them
    // out.
    QSet<QString> pending, active, lending;
    const auto take = [&](const ordered_json& list, auto&& sort) {
        if (!list.is_array())
            return;
        for (const auto& record : list) {
            if (!record.is_object() || fieldText(record, "peer_url") != peerUrl)
                continue;
            const QString isbn = fieldText(record, "book_isbn");
            if (!isbn.isEmpty())
                sort(fieldText(record, "status"), isbn);
        }
    };
    // Any other status, such as "rejected", puts the book in no set, so it can be asked for again.
    take(outgoing, [&](const QString& status, const QString& isbn) {
        if (status == QLatin1String("pending"))
            pending.insert(isbn);
        else if (status == QLatin1String("accepted"))
            active.insert(isbn);
    });
    // A received request counts only once accepted; until then the book has not been lent.
    take(incoming, [&](const QString& status, const QString& isbn) {
        if (status == QLatin1String("accepted"))
            lending.insert(isbn);
    });
    pending_ = std::move(pending);
    active_ = std::move(active);
    lending_ = std::move(lending);
    return true;
}

bool PeerBorrowState::canBorrow(const QString& isbn, bool owned,
                                std::optional<std::int64_t> copies) const
{
    if (!owned || (copies && *copies == 0))
        return false;
    // No set can hold a book without an ISBN, so ownership and the copy count alone decide for it.
    return isbn.isEmpty() || (!isPending(isbn) && !isActive(isbn) && !isLending(isbn));
}

PeerBorrowState::Control PeerBorrowState::controlFor(const QString& isbn,
                                                     std::optional<std::int64_t> copies) const
{
    if (!isbn.isEmpty()) {
        // The order matters: an ISBN in several sets shows the first match, and the sets go before
        // the copy count, so a borrowed book with 0 copies shows ActiveBorrow and not Unavailable.
        if (isPending(isbn))
            return Control::Pending;
        if (isActive(isbn))
            return Control::ActiveBorrow;
        if (isLending(isbn))
            return Control::OnLoan;
    }
    return copies && *copies == 0 ? Control::Unavailable : Control::Borrow;
}

PeerBorrowState::Label PeerBorrowState::labelFor(const QString& isbn, bool owned,
                                                 std::optional<std::int64_t> copies) const
{
    // Only the Borrow case can come out enabled: the three set cases and a count of 0 all make
    // canBorrow() false. Borrow itself is disabled when the book is not owned, which gives the
    // "block" icon.
    const bool enabled = canBorrow(isbn, owned, copies);
    switch (controlFor(isbn, copies)) {
    case Control::Pending:
        return {QStringLiteral("borrow_pending"), QStringLiteral("borrow_pending"),
                QStringLiteral("hourglass_empty"), enabled};
    case Control::ActiveBorrow:
        return {QStringLiteral("borrow_active"), QStringLiteral("borrow_active"),
                QStringLiteral("hourglass_empty"), enabled};
    case Control::OnLoan:
        return {QStringLiteral("borrow_on_loan"), QStringLiteral("borrow_on_loan"),
                QStringLiteral("swap_horiz"), enabled};
    case Control::Borrow:
        return {QStringLiteral("borrow"), QStringLiteral("request_to_borrow"),
                enabled ? QStringLiteral("swap_horiz") : QStringLiteral("block"), enabled};
    case Control::Unavailable:
        break;
    }
    return {QStringLiteral("borrow_unavailable"), QStringLiteral("borrow_unavailable"),
            QStringLiteral("block"), enabled};
}

void PeerBorrowState::markSent(const QString& isbn)
{
    if (!isbn.isEmpty())
        pending_.insert(isbn);
}

PeerBorrowState::Outcome PeerBorrowState::settle(const QString& isbn,
                                                 const std::optional<ApiResponse>& answer)
{
    // A missing answer or status code is a failure, and so is 304 or 500. 409 passes because it is
    // a refusal with a meaning of its own, handled below.
    const bool ok =
        answer && answer->statusCode &&
        ((*answer->statusCode >= 100 && *answer->statusCode < 300) || *answer->statusCode == 409);
    if (!ok) {
        // Takes back the mark from markSent(), so the request can be made again.
        pending_.remove(isbn);
        return {QStringLiteral("error_sending_request"), true};
    }
    const ordered_json& data = answer->data;
    if (answer->hasStatus(409)) {
        if (!isbn.isEmpty()) {
            pending_.remove(isbn);
            // The book now shows as OnLoan rather than waiting, until the next load() replaces
            // this set.
            lending_.insert(isbn);
        }
        const bool asked = data.is_object() && fieldText(data, "error") == "already_requested";
        return {asked ? QStringLiteral("borrow_on_loan")
                      : QStringLiteral("borrow_request_rejected_no_copy"),
                false};
    }
    // A body that is not an object gives an empty status, which ends in the plain "sent" message
    // with the pending mark kept.
    const QString status = data.is_object() ? fieldText(data, "status") : QString();
    if (status == QLatin1String("rejected")) {
        pending_.remove(isbn);
        return {QStringLiteral("borrow_request_rejected_no_copy"), false};
    }
    if (status == QLatin1String("accepted"))
        return {QStringLiteral("borrow_request_accepted"), false};
    return {QStringLiteral("borrow_request_sent"), false};
}

} // namespace vellumora
