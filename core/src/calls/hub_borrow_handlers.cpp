// The hub borrow request family: requests between libraries of the directory, through the hub.

#include "core/abi/call_registry.h"
#include "core/hub/hub_borrow_requests.h"
#include "protocol/calls/hub_calls.h"

using namespace vellumora;
using core::hub::BorrowDirection;
using core::hub::HubBorrowRequests;
using core::hub::HubSession;

VL_CORE_CALLS(hub_borrow)
{
    registry.on<protocol::HubDirectoryCreateBorrowRequest>(
        [](const std::string& lenderNodeId, const std::string& isbn, const std::string& title) {
            auto session = HubSession::open();
            return HubBorrowRequests(session).create(lenderNodeId, isbn, title);
        });
    registry.on<protocol::HubDirectoryResolveBorrowRequest>(
        [](std::int64_t requestId, const std::string& decision) {
            auto session = HubSession::open();
            return HubBorrowRequests(session).resolve(requestId, decision);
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
    registry.on<protocol::CountClosedIncomingRequests>([] {
        auto session = HubSession::open();
        return HubBorrowRequests(session).countClosed(BorrowDirection::Incoming);
    });
    registry.on<protocol::CountClosedOutgoingRequests>([] {
        auto session = HubSession::open();
        return HubBorrowRequests(session).countClosed(BorrowDirection::Outgoing);
    });
    registry.on<protocol::DeleteClosedIncomingRequests>([] {
        auto session = HubSession::open();
        return HubBorrowRequests(session).deleteClosed(BorrowDirection::Incoming);
    });
    registry.on<protocol::DeleteClosedOutgoingRequests>([] {
        auto session = HubSession::open();
        return HubBorrowRequests(session).deleteClosed(BorrowDirection::Outgoing);
    });
}
