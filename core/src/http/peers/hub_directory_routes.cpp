// The hub directory on the local API, for what a user does with another library that it only
// follows (the application's bridge calls do the same through the core's call table):
//
//   POST /api/hub/register                  {"node_id", "display_name", "allow_borrowing"?,
//                                           "is_listed"?, "requires_approval"?, "accept_from"?}:
//                                           registers this library (or updates its registration)
//                                           with its relay mailbox, when one is set up
//   POST /api/hub/follow                    {"node_id"}
//   POST /api/hub/borrow-requests           {"lender_node_id", "isbn", "book_title"?}
//   GET  /api/hub/borrow-requests/incoming, /api/hub/borrow-requests/outgoing
//   POST /api/hub/borrow-requests/<id>/resolve {"decision": "accept" | "reject",
//                                           "loan_duration_days"?}; accepting lends the book
//                                           (hub::HubLoans) for that many days where the loan
//                                           card allows a duration per book, 409 without an
//                                           available copy
//
// The hub's refusals answer with its status ("Hub error <status>: …").

#include "core/base/json_or_null.h"
#include "core/base/json_reply.h"
#include "core/circulation/loan_settings.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"
#include "core/hub/hub_borrow_requests.h"
#include "core/hub/hub_client.h"
#include "core/hub/hub_directory.h"
#include "core/hub/hub_registration_service.h"
#include "core/peers/peer_requests.h"
#include "core/relay/relay_service.h"

using namespace vellumora::core;
using http::HttpFailure;
using http::replyJson;
using Json = nlohmann::ordered_json;

namespace {

using vellumora::core::http::orNull;

// The create, list and resolve routes share this one shape. The last three fields can be absent:
// orNull keeps their keys in the object with a null value, so a client finds the same ten keys in
// each request.
Json requestJson(const vellumora::protocol::CoreHubBorrowRequest& r)
{
    return Json{{"id", r.id},
                {"requester_node_id", r.requesterNodeId},
                {"lender_node_id", r.lenderNodeId},
                {"isbn", r.isbn},
                {"book_title", r.bookTitle},
                {"status", r.status},
                {"created_at", r.createdAt},
                {"resolved_at", orNull(r.resolvedAt)},
                {"requester_display_name", orNull(r.requesterDisplayName)},
                {"lender_display_name", orNull(r.lenderDisplayName)}};
}

Json listJson(const std::vector<vellumora::protocol::CoreHubBorrowRequest>& requests)
{
    // Starts as an array because a default Json is null: with no requests, the reply must hold
    // "requests": [] and not null.
    Json list = Json::array();
    for (const auto& r : requests)
        list.push_back(requestJson(r));
    return Json{{"requests", std::move(list)}};
}

// Runs one route's work on a fresh hub session and sends the Json it returns as a 200; work
// reports failure only by throwing. Handlers are tried in order, so the specific types must stay
// ahead of std::exception, which would otherwise turn a 400 for a bad body into a 502.
template <class Work> void onHub(httplib::Response& response, Work work)
{
    try {
        // Opened inside the try so that a failure here is answered too. It also comes before work
        // parses the body, so a session that cannot open is reported ahead of a malformed request.
        auto session = hub::HubSession::open();
        // The work finishes before replyJson is entered, so a throw never leaves a half-written
        // 200 behind.
        replyJson(response, 200, work(session));
    } catch (const HttpFailure& e) {
        http::replyError(response, e.status, e.what());
    } catch (const hub::HubRequestError& e) {
        // Only an error status is passed on: a 404 or 503 from the hub stays as it is, while a
        // value such as 0 or 302 would mislead the local caller and becomes 502.
        http::replyError(response, e.status() >= 400 && e.status() < 600 ? e.status() : 502,
                         e.what());
    } catch (const peers::PeerRequests::NoAvailableCopy& e) {
        http::replyError(response, 409, e.what());
    } catch (const std::exception& e) {
        http::replyError(response, 502, e.what());
    }
}

} // namespace

// The handlers capture nothing from here and open a session per request, so requests share no
// state through this function. The inner lambdas may capture by reference because onHub runs them
// before it returns.
VL_HTTP_ROUTES(hub_directory)
{
    routes.post(
        "/api/hub/register", [](const httplib::Request& request, httplib::Response& response) {
            onHub(response, [&](hub::HubSession& session) {
                const auto body = http::RequestBody::parse(request);
                vellumora::protocol::CoreRegisterParams params;
                params.nodeId = body.requiredText("node_id");
                params.displayName = body.requiredText("display_name");
                // An omitted setting is sent as its default, also when the call updates a
                // registration: a body with just the two required fields asks for a listed
                // library, open to everyone, without approval and with borrowing allowed. A caller
                // must therefore repeat each setting that differs.
                params.isListed = body.flag("is_listed").value_or(true);
                params.requiresApproval = body.flag("requires_approval").value_or(false);
                params.acceptFrom = body.text("accept_from").value_or("everyone");
                params.allowBorrowing = body.flag("allow_borrowing").value_or(true);
                // Every registration names this library's relay mailbox, where the hub drops
                // what it tells the library (a new follower, a follow request) as they happen.
                if (const auto relay = relay::RelayService::config()) {
                    // The three relay fields are set together or not at all, so a library without
                    // a mailbox still registers.
                    params.relayUrl = relay->relayUrl;
                    params.relayMailboxId = relay->mailboxUuid;
                    params.relayWriteToken = relay->writeToken;
                }
                const auto config = hub::HubRegistrationService(session).registerLibrary(params);
                // Only the node id goes back; the relay write token set above stays out of the
                // reply.
                return Json{{"node_id", config.nodeId}};
            });
        });
    routes.post("/api/hub/follow",
                [](const httplib::Request& request, httplib::Response& response) {
                    onHub(response, [&](hub::HubSession& session) {
                        const auto follow = hub::HubDirectory(session).follow(
                            http::RequestBody::parse(request).requiredText("node_id"));
                        return Json{{"id", follow.id}, {"status", follow.status}};
                    });
                });
    routes.post("/api/hub/borrow-requests",
                [](const httplib::Request& request, httplib::Response& response) {
                    onHub(response, [&](hub::HubSession& session) {
                        const auto body = http::RequestBody::parse(request);
                        // The order in which arguments are evaluated is not fixed, so when both
                        // required fields are missing, either may be the one reported. A missing
                        // title is sent as an empty string.
                        return requestJson(hub::HubBorrowRequests(session).create(
                            body.requiredText("lender_node_id"), body.requiredText("isbn"),
                            body.text("book_title").value_or("")));
                    });
                });
    routes.get("/api/hub/borrow-requests/(incoming|outgoing)", [](const httplib::Request& request,
                                                                  httplib::Response& response) {
        onHub(response, [&](hub::HubSession& session) {
            // The route pattern lets only two words through, so whatever is not "incoming" is
            // "outgoing"; a third word in the pattern would need its own case here.
            return listJson(hub::HubBorrowRequests(session).list(
                request.matches[1].str() == "incoming" ? hub::BorrowDirection::Incoming
                                                       : hub::BorrowDirection::Outgoing));
        });
    });
    // Eighteen digits at most keep the id below the 64-bit limit of about 9.22e18, so std::stoll
    // cannot overflow; a longer id does not match the route.
    routes.post(R"(/api/hub/borrow-requests/(\d{1,18})/resolve)",
                [](const httplib::Request& request, httplib::Response& response) {
                    onHub(response, [&](hub::HubSession& session) {
                        const auto body = http::RequestBody::parse(request);
                        const auto decision = body.requiredText("decision");
                        if (decision != "accept" && decision != "reject")
                            throw HttpFailure::badRequest(
                                "\"decision\" must be \"accept\" or \"reject\"");
                        const auto days = body.integer("loan_duration_days");
                        // Checked before the narrowing below, for a rejection as well: 4294967299
                        // would become 3 as a 32-bit number and pass for a valid loan. The message
                        // spells out the bounds, so it must change along with the constants.
                        if (days && (*days < circulation::LoanSettings::kMinDuration ||
                                     *days > circulation::LoanSettings::kMaxDuration))
                            throw HttpFailure::badRequest("A loan lasts 1 to 365 days");
                        return requestJson(hub::HubBorrowRequests(session).resolve(
                            std::stoll(request.matches[1].str()), decision,
                            days ? std::optional<std::int32_t>(static_cast<std::int32_t>(*days))
                                 : std::nullopt));
                    });
                });
}
