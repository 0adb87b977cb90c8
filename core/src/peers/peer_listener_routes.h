#pragma once

#include "core/base/httplib_config.h"
#include "core/devices/local_installation.h"
#include "core/peers/connection_request_gate.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace vellumora::core::peers {

// The routes other libraries call on the peer listener (beside the device routes):
//
//   GET  /api/config              {"library_uuid", "ed25519_public_key", "x25519_public_key"}
//   GET  /api/books[?page=p&limit=n][&since=c]
//                                 the public catalogue (owned books that are not private) with
//                                 "ETag", "X-Catalog-Cursor" and "X-Catalog-Caching" ("allowed",
//                                 or "forbidden": peers keep no copy; also "allow_caching" in the
//                                 body of a whole catalogue); 304 for a current
//                                 "If-None-Match"; with "since" the changes after that cursor
//                                 {"operations", "latest_cursor", "has_more"}, 410 when the
//                                 cursor is no longer known
//   GET  /api/peers/identity?challenge=<32 hex digits>
//                                 {"library_uuid", "ed25519_public_key", "signature", "name",
//                                 "relay_url", "mailbox_id", "relay_write_token_sha256",
//                                 "details_signature"}: the library's signatures of the
//                                 challenge, and of the challenge with its details (PeerClient)
//   POST /api/peers/incoming      a connection request: adds a pending peer (an active one, with
//                                 "status": "active" in the answer, while connections are not
//                                 validated and the caller's key answers the identity
//                                 challenge at its address), never changes a saved one; answers
//                                 this library's UUID, keys and relay mailbox;
//                                 409 "peer_key_changed" when a saved library has the UUID with
//                                 another key; 429 with Retry-After beyond the per-address rate
//                                 (ConnectionRequestGate) or the limit of waiting requests
//   POST /api/peers/sync_by_url   {"url"}: the active peer saved with exactly that address is
//                                 pulled from (after its identity check); any other is refused
//   POST /api/peers/borrow, /api/peers/borrow/status, /api/peers/offer, /api/peers/accepted
//                                 signed by an active peer (the device signature scheme under
//                                 the context "vellumora-peer"); answers are signed too
//   POST /api/peers/game-scores   {"game"}, signed the same way: this library's best score of
//                                 each difficulty of the game {"game", "name", "scores"}; 403
//                                 {"error": "not shared"} while it does not share its statistics
//   GET  /api/user/status         signed the same way: this library's standing, the "tracks" of
//                                 its status only; 403 while it does not share its statistics
//
// Nothing else of the local API answers here.
class PeerListenerRoutes
{
public:
    static constexpr const char* kStandingPath = "/api/user/status";

    explicit PeerListenerRoutes(devices::InstallationProvider provider)
        : provider_(std::move(provider))
    {
    }

    void installOn(httplib::Server& server);

private:
    void signedRoute(const httplib::Request& request, httplib::Response& response);
    static std::pair<int, nlohmann::ordered_json>
    standing(devices::LocalInstallation& installation);
    static std::pair<int, nlohmann::ordered_json>
    gameScores(devices::LocalInstallation& installation, const nlohmann::ordered_json& request);

    devices::InstallationProvider provider_;
    ConnectionRequestGate gate_;
};

} // namespace vellumora::core::peers
