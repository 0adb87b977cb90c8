#pragma once

#include "core/devices/local_installation.h"
#include "core/peers/peer_store.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vellumora::core::peers {

using Json = nlohmann::ordered_json;

// Library requests between connected libraries through their relay mailboxes: this library asks
// a peer for its catalogue manifest or a page of its catalogue, and answers such requests of its
// peers.
//
// Messages are signed with the sender's identity key and carry the signed payload as text:
//   {"type": "library_request" | "library_response", "from": <Ed25519 key, hex>,
//    "payload": <JSON text>, "signature": <hex>}
// A request is answered only when its signer is an active peer, and the answer goes to the
// mailbox stored for that peer, never to an address named in the message. An answer is taken
// only from the peer that was asked.
class RelayLibrary
{
public:
    static constexpr int kMaxPageSize = 50;
    static constexpr int kPreviewBooks = 10;
    // Answers are kept below the relay's message size.
    static constexpr std::size_t kMaxAnswerBytes = 900 * 1024;

    // Sends the request to the peer's mailbox and waits up to `wait` for its answer, reading
    // the own mailbox meanwhile. Answers the status and body for the local API: 200 with the
    // peer's answer, 502 {"error": "peer_unreachable"} when the request could not be delivered,
    // 504 when no answer came in time, 400/409 for a peer or library that cannot use the relay.
    static std::pair<int, Json> request(const devices::LocalInstallation& installation,
                                        const PeerRow& peer, const std::string& requestType,
                                        std::optional<std::int64_t> cursor,
                                        std::optional<int> limit, std::chrono::milliseconds wait);

    // The wait of the local API's library requests: 100 s, or VELLUMORA_RELAY_REPLY_WAIT_MS
    // (tests that expect no answer shorten it).
    static std::chrono::milliseconds defaultWait();

    // What this library answers: the manifest, or a page of its public catalogue; both say
    // whether the asking library may keep a copy ("allow_caching", which the asking library
    // records for the peer, PeerCatalogStore::setCachingAllowed).
    static Json manifest(const devices::LocalInstallation& installation);
    static Json page(const devices::LocalInstallation& installation, std::int64_t cursor,
                     int limit);

    // The relay inbox handlers of both message types.
    static void installHandlers();
};

} // namespace vellumora::core::peers
