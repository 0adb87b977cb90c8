// The hub borrow request family: requests between libraries of the directory, through the hub.
// Cleaning the closed requests of one direction covers both kinds the requests tab lists: those
// exchanged directly with connected libraries and those held by the hub.

#include "core/abi/call_registry.h"
#include "core/core_context.h"
#include "core/hub/hub_borrow_requests.h"
#include "core/peers/peer_requests.h"
#include "protocol/calls/hub_calls.h"

#include <iostream>

using namespace vellumora;
using core::hub::BorrowDirection;
using core::hub::HubBorrowRequests;
using core::hub::HubSession;

namespace {

core::peers::PeerRequests peerRequests()
{
    return core::peers::PeerRequests(*core::CoreContext::instance().database());
}

core::peers::RequestDirection peerDirection(BorrowDirection direction)
{
    return direction == BorrowDirection::Incoming ? core::peers::RequestDirection::Incoming
                                                  : core::peers::RequestDirection::Outgoing;
}

// The hub's part of a clean-up; a library not registered (or a hub out of reach) has none to
// clean, which leaves the peer requests' part as it is.
template <class Work> auto onHub(Work work) -> decltype(work(std::declval<HubBorrowRequests&>()))
{
    try {
        auto session = HubSession::open();
        HubBorrowRequests requests(session);
        return work(requests);
    } catch (const std::exception& e) {
        std::clog << "Closed hub requests left as they are: " << e.what() << std::endl;
        return {};
    }
}

std::int64_t countClosed(BorrowDirection direction)
{
    return peerRequests().countClosed(peerDirection(direction)) +
           onHub([&](HubBorrowRequests& hub) { return hub.countClosed(direction); });
}

std::uint64_t deleteClosed(BorrowDirection direction)
{
    return peerRequests().deleteClosed(peerDirection(direction)) +
           onHub([&](HubBorrowRequests& hub) { return hub.deleteClosed(direction); });
}

} // namespace

VL_CORE_CALLS(hub_borrow)
{
    registry.on<protocol::HubDirectoryCreateBorrowRequest>(
        [](const std::string& lenderNodeId, const std::string& isbn, const std::string& title) {
            auto session = HubSession::open();
            return HubBorrowRequests(session).create(lenderNodeId, isbn, title);
        });
    registry.on<protocol::HubDirectoryResolveBorrowRequest>(
        [](std::int64_t requestId, const std::string& decision,
           const std::optional<std::int32_t>& loanDurationDays) {
            auto session = HubSession::open();
            return HubBorrowRequests(session).resolve(requestId, decision, loanDurationDays);
        });
    registry.on<protocol::HubDirectoryCancelBorrowRequest>([](std::int64_t requestId) {
        auto session = HubSession::open();
        HubBorrowRequests(session).cancel(requestId);
    });
    registry.on<protocol::HubDirectoryIncomingBorrowRequests>([] {
        auto session = HubSession::open();
        return HubBorrowRequests(session).list(BorrowDirection::Incoming);
    });
    registry.on<protocol::HubDirectoryOutgoingBorrowRequests>([] {
        auto session = HubSession::open();
        return HubBorrowRequests(session).list(BorrowDirection::Outgoing);
    });
    registry.on<protocol::CountClosedIncomingRequests>(
        [] { return countClosed(BorrowDirection::Incoming); });
    registry.on<protocol::CountClosedOutgoingRequests>(
        [] { return countClosed(BorrowDirection::Outgoing); });
    registry.on<protocol::DeleteClosedIncomingRequests>(
        [] { return deleteClosed(BorrowDirection::Incoming); });
    registry.on<protocol::DeleteClosedOutgoingRequests>(
        [] { return deleteClosed(BorrowDirection::Outgoing); });
}
