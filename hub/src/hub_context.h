#pragma once

#include "hub/directory/catalog_store.h"
#include "hub/directory/node_store.h"
#include "hub/directory/view_store.h"
#include "hub/feedback/feedback_store.h"
#include "hub/invites/invite_store.h"
#include "hub/relay/relay_store.h"
#include "hub/social/borrow_store.h"
#include "hub/social/follow_store.h"
#include "hub/store/hub_database.h"
#include "hub/util/time_text.h"

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <string>

namespace vellumora::hub {

// What every route works with: the database, its stores, the clock and the write authorisation.
class HubContext
{
public:
    explicit HubContext(HubDatabase& database);

    HubDatabase& database;
    NodeStore nodes;
    CatalogStore catalogs;
    FollowStore follows;
    BorrowStore borrows;
    ViewStore views;
    RelayStore relay;
    FeedbackStore feedback;
    InviteStore invites;
    // The address short links are built on ("https://hub.example.org"); empty: the address the
    // request was sent to.
    std::string publicUrl;
    // "https" when the hub itself speaks TLS.
    std::string scheme = "http";
    // Replaceable so that tests can use small limits.
    RelayLimits relayLimits;
    // Replaceable so that tests can move time.
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };

    std::string nowText() const { return utcText(clock()); }

    // Rung on every relay deposit, so that a waiting read of a mailbox wakes at once. Waited on
    // with the database lock released.
    std::condition_variable relayDeposited;
    // Set (under the database lock) when the server stops: waiting reads answer at once.
    bool relayClosing = false;

    // The node of that id, or 404.
    NodeRow requireNode(const std::string& nodeId);
    // Checks the request's bearer token against the node's write token: an unknown node answers
    // 404, a missing or wrong token 401. Answers the node's row key and records its contact.
    std::int64_t authorise(const httplib::Request& req, const std::string& nodeId);
};

// Wraps a route body: holds the database lock for the request and answers an HttpError as its
// JSON error. Any other exception reaches the server's exception handler (500).
httplib::Server::Handler
guardedRoute(HubContext& context,
             std::function<void(const httplib::Request&, httplib::Response&)> body);

// A decimal id from a path segment; one that does not fit answers 404 like an unknown id.
std::int64_t pathId(const std::string& text, const char* what);

} // namespace vellumora::hub
