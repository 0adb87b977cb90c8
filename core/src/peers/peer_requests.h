#pragma once

#include "core/store/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::peers {

using Json = nlohmann::ordered_json;

enum class RequestDirection { Incoming, Outgoing };

// What a borrow request names: the lender's book (its id in the lender's catalogue when the
// borrower knew it), ISBN and title.
struct RequestedBook
{
    std::optional<std::int64_t> bookId;
    std::optional<std::string> isbn;
    std::string title;
};

// Borrow requests exchanged with connected libraries (table peer_borrow_requests). Statuses:
// "pending", then "accepted" or "rejected" by the lender, "returned" once the book came back,
// "cancelled" by the borrower.
//
// Accepting an incoming request lends the book: an available copy becomes "loaned" and a loan to
// the peer (a contact of the "library" kind, made on first need) is recorded, due after the
// default loan duration of the loan settings (or the duration given for this loan when the
// settings allow one per book). Without an available copy nothing changes and the answer is
// NoAvailableCopy. A request that leaves "accepted" (the book came back) closes its loan, which
// makes the copy available again.
class PeerRequests
{
public:
    // The message is what the peer and the application read ("already_requested").
    class AlreadyRequested : public std::runtime_error
    {
    public:
        AlreadyRequested() : std::runtime_error("already_requested") {}
    };
    class NoAvailableCopy : public std::runtime_error
    {
    public:
        NoAvailableCopy() : std::runtime_error("No available copies") {}
    };

    explicit PeerRequests(store::Database& db) : db_(db) {}

    // A peer asks for one of our books; AlreadyRequested while an earlier request of that peer
    // for the same book is still pending. Answers the new id, or the id already stored for this
    // request of the peer (`remoteId` is its id) when it arrives a second time.
    std::int64_t receive(std::int64_t peerId, std::int64_t remoteId, const RequestedBook& book);
    // A request this library sent; `status` is the lender's first answer.
    std::int64_t recordSent(std::int64_t peerId, std::optional<std::int64_t> remoteId,
                            const RequestedBook& book, const std::string& status);
    // A pending outgoing request to the same peer for the same book, when there is one.
    std::optional<std::int64_t> pendingSent(std::int64_t peerId, const RequestedBook& book) const;

    // Newest first, each as the request record of the local API.
    std::vector<Json> list(RequestDirection direction) const;
    std::optional<Json> find(RequestDirection direction, std::int64_t id) const;

    // The incoming request `peerId` knows by its own id `remoteId`.
    std::optional<Json> findReceived(std::int64_t peerId, std::int64_t remoteId) const;
    // The outgoing request `id` when it was sent to `peerId`.
    std::optional<Json> findSent(std::int64_t peerId, std::int64_t id) const;
    // The accepted incoming request whose loan is `loanId`.
    std::optional<Json> findByLoan(std::int64_t loanId) const;

    // The lender's decision on an incoming request ("accepted" lends the book, for
    // `durationDays` when given and the loan settings allow a duration per book). Throws
    // MissingRecord for an unknown request, CoreError for an unknown status or duration.
    Json decide(std::int64_t id, const std::string& status,
                std::optional<int> durationDays = std::nullopt);
    bool remove(RequestDirection direction, std::int64_t id);

    // For the borrower's status refresh: the statuses of `peerId`'s requests with these ids.
    std::vector<std::pair<std::int64_t, std::string>>
    statusesFor(std::int64_t peerId, const std::vector<std::int64_t>& ids) const;
    // Outgoing requests the lender has not closed yet: (id, peer id, the lender's id when known).
    struct Waiting
    {
        std::int64_t id;
        std::int64_t peerId;
        std::optional<std::int64_t> remoteId;
    };
    std::vector<Waiting> waitingSent() const;
    // Answers true when the stored status changed.
    bool updateSent(std::int64_t id, const std::string& status);
    // The closed requests of one direction (neither pending nor accepted): counted, deleted.
    std::int64_t countClosed(RequestDirection direction) const;
    std::uint64_t deleteClosed(RequestDirection direction);

    // The id of an available copy of the book, when there is one.
    std::optional<std::int64_t> availableCopy(const RequestedBook& book) const;

private:
    store::Database& db_;
};

} // namespace vellumora::core::peers
