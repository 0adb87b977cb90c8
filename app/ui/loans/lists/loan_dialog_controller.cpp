/*
 * Fills a drop-down with possible loan recipients and holds the choice and the duration for
 * whoever opened the dialog. The constructor starts load(), which reads the loan settings first,
 * then has loadRecipients() read borrower contacts and peers side by side, and finally stores the
 * results and emits changed() once. Position ties the parts together: row i of rows_ shows
 * recipients_[i] and selected_ indexes both, so the two lists must keep the same order. A read
 * that throws is logged and does not stop the rest.
 */
#include "ui/loans/lists/loan_dialog_controller.h"

#include <algorithm>

#include "data/repositories/contact_repository.h"
#include "rules/peer_status.h"
#include "services/bridge/ffi_service_policy.h"
#include "utils/async/detached.h"

#include <QDebug>
#include <QPointer>

#include <stdexcept>

namespace vellumora {

namespace {

using ffi_policy::errorText;

// The recipient of one connected peer record; throws when its id is not an integer or its name
// or display name is not text.
BookLendRecipient peerRecipient(const nlohmann::ordered_json& record)
{
    const auto id = record.find("id");
    // A record that is no JSON object also ends here, as find() then returns end(). Whole numbers
    // written as floats, such as 3.0, are refused too.
    if (id == record.end() || !id->is_number_integer())
        throw std::runtime_error("peer id is not an integer");
    BookLendRecipient peer;
    peer.peerId = id->get<std::int64_t>();
    const auto name = record.find("name");
    // Null counts as absent: the field keeps its default and nothing is thrown.
    if (name != record.end() && !name->is_null()) {
        if (!name->is_string())
            throw std::runtime_error("peer name is not text");
        peer.peerName = QString::fromStdString(name->get<std::string>());
    }
    const auto display = record.find("display_name");
    if (display != record.end() && !display->is_null()) {
        if (!display->is_string())
            throw std::runtime_error("peer display name is not text");
        peer.peerDisplayName = QString::fromStdString(display->get<std::string>());
    }
    return peer;
}

// Makes one row per recipient, in the same order, because the index picked in the drop-down is
// later used on the recipient list itself.
QList<PersonListModel::Row> rowsOf(const QList<BookLendRecipient>& recipients)
{
    QList<PersonListModel::Row> rows;
    rows.reserve(recipients.size());
    for (const BookLendRecipient& r : recipients)
        rows.append({r.label(), r.isPeer() ? QStringLiteral("devices") : QStringLiteral("person"),
                     QString()});
    return rows;
}

BookLendRecipient contactRecipient(Contact contact)
{
    BookLendRecipient r;
    r.contact = std::move(contact);
    return r;
}

// Starts `start()` inside a task of its own, so that a read failing before it first waits fails
// when it is awaited, as one failing later does.
template <class T> QCoro::Task<T> startedRead(std::function<QCoro::Task<T>()> start)
{
    // The callable is a by-value parameter, so it lives in this coroutine's frame until the read
    // is over. A lambda that is itself a coroutine keeps its captures in the callable and would
    // lose them if that were destroyed earlier.
    QCoro::Task<T> task = start();
    co_return co_await std::move(task);
}

} // namespace

LoanDialogController::LoanDialogController(ContactRepository& contacts, PeerList peers,
                                           LoanTerms terms, QObject* parent)
    : QObject(parent), contacts_(contacts), peers_(std::move(peers)), terms_(std::move(terms)),
      rows_(new PersonListModel(this))
{
    // Must come after all members are initialised: a QCoro task runs at once up to its first real
    // wait, so part of load() can run inside this constructor.
    runDetached(load());
}

QCoro::Task<QList<BookLendRecipient>>
LoanDialogController::loadRecipients(ContactRepository& contacts, PeerList peers)
{
    // Both reads are under way before either is awaited: the core answers them side by side.
    const std::function<QCoro::Task<QList<Contact>>()> borrowerList = [&contacts] {
        return contacts.getContacts(std::nullopt, QStringLiteral("borrower"));
    };
    QCoro::Task<QList<Contact>> readingBorrowers = startedRead(borrowerList);
    QCoro::Task<ApiResponse> readingPeers = startedRead(std::move(peers));
    QList<Contact> borrowers;
    // Each read has a try block of its own, so that failing contacts still leave the peers, and
    // the reverse.
    try {
        borrowers = co_await std::move(readingBorrowers);
    } catch (...) {
        qDebug().noquote() << "Failed to fetch borrower contacts: " +
                                  errorText(std::current_exception());
    }
    QList<BookLendRecipient> connected;
    try {
        const ApiResponse reply = co_await std::move(readingPeers);
        // Any other status, or a body that is no object, gives no peers and logs nothing; a
        // missing or null "data" is likewise an empty list.
        if (reply.hasStatus(200) && reply.data.is_object()) {
            const auto data = reply.data.find("data");
            if (data != reply.data.end() && !data->is_null()) {
                if (!data->is_array())
                    throw std::runtime_error("the peer list is not a list");
                for (const auto& record : *data) {
                    // The status is checked first, so a malformed id or name matters only in a
                    // connected peer's record.
                    if (PeerStatus::isConnected(record))
                        connected.append(peerRecipient(record));
                }
            }
        }
    } catch (...) {
        qDebug().noquote() << "Failed to fetch peers for loan dialog: " +
                                  errorText(std::current_exception());
    }
    // Made once at its final size: growing a list of thousands copies every recipient in it.
    QList<BookLendRecipient> found;
    found.reserve(borrowers.size() + connected.size());
    for (Contact& contact : borrowers)
        found.append(contactRecipient(std::move(contact)));
    found.append(std::move(connected));
    co_return found;
}

QCoro::Task<void> LoanDialogController::load()
{
    // The dialog may be destroyed during a wait. The pointer is null from then on, so it is
    // checked after each wait before a member is touched again.
    QPointer self(this);
    std::optional<protocol::CoreLoanSettings> settings;
    // An empty std::function throws when called, so absent terms skip the read and the member
    // defaults stay.
    if (terms_) {
        try {
            QCoro::Task<protocol::CoreLoanSettings> reading = startedRead(terms_);
            settings = co_await std::move(reading);
        } catch (...) {
            qDebug().noquote() << "Error loading loan settings: " +
                                      errorText(std::current_exception());
        }
    }
    if (!self)
        co_return;
    // loadRecipients() is static and gets its own copy of the peer reader, so it can finish after
    // this object is gone. The repository is passed by reference and must outlive the read.
    QList<BookLendRecipient> found = co_await loadRecipients(contacts_, peers_);
    if (!self)
        co_return;
    if (settings) {
        // A setting outside the range is pulled to its nearest end: 0 becomes 1 and 400 becomes
        // 365.
        durationDays_ = std::clamp(settings->defaultLoanDurationDays, kMinDays, kMaxDays);
        perBookDuration_ = settings->perBookDurationEnabled;
    }
    recipients_ = std::move(found);
    rows_->setRows(rowsOf(recipients_));
    loading_ = false;
    emit changed();
}

void LoanDialogController::select(int index)
{
    // A choice can be replaced but not withdrawn, as -1 is refused. Choosing the same row again
    // emits nothing.
    if (loading_ || index < 0 || index >= recipients_.size() || index == selected_)
        return;
    selected_ = index;
    emit changed();
}

void LoanDialogController::setDurationDays(int days)
{
    // Clamped before the comparison, so asking for 500 while the duration is already 365 counts as
    // no change.
    days = std::clamp(days, kMinDays, kMaxDays);
    if (!perBookDuration_ || days == durationDays_)
        return;
    durationDays_ = days;
    emit changed();
}

std::optional<BookLendRecipient> LoanDialogController::selected() const
{
    if (selected_ < 0 || selected_ >= recipients_.size())
        return std::nullopt;
    return recipients_.at(selected_);
}

} // namespace vellumora
