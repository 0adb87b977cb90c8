#pragma once

#include "core/hub/hub_session.h"
#include "protocol/records/hub_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::hub {

enum class BorrowDirection { Incoming, Outgoing };

// Borrow requests between libraries of the directory, held by the hub: incoming ones name this
// library as the lender, outgoing ones as the requester. An accepted request is a loan (HubLoans)
// until the book is back ("returned"); a request is closed once it is neither pending nor
// accepted (rejected, cancelled, returned); counting and deleting the closed requests of one
// direction cover the same requests. Without a registration there are none.
class HubBorrowRequests
{
public:
    explicit HubBorrowRequests(HubSession& session) : session_(session) {}

    protocol::CoreHubBorrowRequest create(const std::string& lenderNodeId, const std::string& isbn,
                                          const std::string& bookTitle);
    // decision: "accept" or "reject"
    // An acceptance lends for `loanDurationDays` (the loan card's default without it).
    protocol::CoreHubBorrowRequest resolve(std::int64_t requestId, const std::string& decision,
                                           std::optional<std::int32_t> loanDurationDays = {});
    void cancel(std::int64_t requestId);

    // Newest first.
    std::vector<protocol::CoreHubBorrowRequest> list(BorrowDirection direction);
    std::int64_t countClosed(BorrowDirection direction);
    std::uint64_t deleteClosed(BorrowDirection direction);

private:
    std::string requestsPath(const HubRegistration& me) const;

    HubSession& session_;
};

} // namespace vellumora::core::hub
