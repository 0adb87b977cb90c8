#pragma once

#include "core/devices/local_installation.h"
#include "core/peers/peer_client.h"
#include "core/peers/peer_requests.h"
#include "core/peers/peer_store.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace vellumora::core::peers {

class PeerClient;
struct CatalogueKeys;

using Json = nlohmann::ordered_json;

// What another library tells about itself when it asks to connect (handshake body or relay
// message), read strictly: texts only, addresses checked by PeerAddress.
struct ConnectionOffer
{
    std::string name;
    std::string url; // normalised, or "" when none (or not acceptable)
    std::optional<std::string> libraryUuid;
    std::optional<std::string> ed25519PublicKey;
    std::optional<std::string> x25519PublicKey;
    std::optional<std::string> relayUrl;
    std::optional<std::string> mailboxId;
    std::optional<std::string> relayWriteToken;
    // The message carries its library's signature (a relay request, connection_proof.h).
    bool signedByItsKey = false;

    // Throws http::HttpFailure 400 for a body that is not one.
    static ConnectionOffer fromJson(const Json& body);
    // The peer this offer describes, its keys exchanged when it carries both.
    NewPeer toNewPeer() const;
};

// Thrown by receiveConnection when PeerExchange::kMaxPendingPeers requests already wait.
class TooManyPendingPeers : public std::runtime_error
{
public:
    TooManyPendingPeers()
        : std::runtime_error("Too many connection requests are waiting for an answer")
    {
    }
};

// `peer` when it can be called directly: it has an address on the network and a known key. Throws
// PeerCallError(0) saying which it lacks.
const PeerRow& requireReachable(const PeerRow& peer);

// The exchanges of this library with its peers, shared by the local API, the peer listener and
// the relay inbox. Each works on one installation (database and keys).
class PeerExchange
{
public:
    explicit PeerExchange(devices::LocalInstallation installation)
        : installation_(std::move(installation))
    {
    }

    // Strangers may ask to connect, so the waiting requests are bounded: at most this many at
    // once, each dropped when unanswered for a week.
    static constexpr int kMaxPendingPeers = 20;
    static constexpr std::chrono::hours kPendingPeerLifetime{24 * 7};
    // Requests within this long of an unread "connection_request" notification raise no other.
    static constexpr std::chrono::minutes kConnectionBurst{60};

    // Another library asks to connect. Only ever adds a peer: a pending one with a
    // "connection_request" notification (one per burst), or, while connections are not validated
    // by the user ("connection_validation" off), an active one once the library proved its key
    // (its signature, else the identity challenge at its address). A library already saved (same
    // key or library UUID) changes nothing. Answers the id of the new row, or nothing when the
    // library was already known.
    // Throws PeerKeyChanged when a saved library has the offer's UUID with another key, and
    // TooManyPendingPeers when the waiting requests are at their limit.
    std::optional<std::int64_t> receiveConnection(const ConnectionOffer& offer);
    // What this library tells a library that asks to connect: its UUID, keys and relay mailbox.
    Json ownHandshakeAnswer() const;
    // The narrow configuration of the peer listener: UUID and public keys only.
    Json ownPublicConfig() const;
    // What the listener tells any caller of the library's profile: its name and avatar.
    Json ownPublicProfile() const;

    // Brings the stored copy of the peer's catalogue up to date: the changes since the copy's
    // cursor when it has one and the peer still knows it, else a full pull. Answers the number of
    // books. The peer's address must pass its identity challenge first. A peer that does not let
    // this library keep a copy ("X-Catalog-Caching") is read whole and nothing is stored (a copy
    // kept before is dropped).
    std::size_t pullCatalogue(const PeerRow& peer);
    // The same for a search, which waits for nothing it does not answer from: a catalogue read
    // whole comes back with its search keys and is stored afterwards (CatalogueWriteBehind), and
    // so is what follows every pull (the peer's last contact, the wish-list notices); its profile
    // is read on a thread of its own (PeerProfileRead).
    // `read` is empty when the stored copy is current and is to be searched.
    struct SearchedCatalogue
    {
        std::shared_ptr<const std::vector<RawCatalogBook>> read;
        std::shared_ptr<const CatalogueKeys> keys;
        bool cachingAllowed = true;
    };
    SearchedCatalogue pullCatalogueForSearch(const PeerRow& peer);

    // Sends a borrow request to an active peer and records it as outgoing. Answers the local
    // status and body ({"status", "id", "message"}); 409 {"error": "already_requested"} when the
    // peer (or this library) already holds a pending request for the book.
    std::pair<int, Json> requestBook(const PeerRow& peer, const RequestedBook& book);
    // Asks each peer how the outgoing requests stand; answers how many changed.
    int refreshSentRequests();
    // Tells an active peer that one of our books can be lent to it; 409 without an available copy.
    std::pair<int, Json> offerLoan(const PeerRow& peer, const RequestedBook& book);
    // Tells the peer that its connection request was accepted here (best effort); false when it
    // could not be reached.
    bool announceAcceptance(const PeerRow& peer,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The same for many peers at once, all in parallel, each within kAcceptanceTimeout (a peer
    // that trickles its answer, three times that): whatever the peers do, the whole takes a few
    // seconds. Answers the peers that could not be reached, in the order given.
    static constexpr std::chrono::milliseconds kAcceptanceTimeout{1500};
    static constexpr std::size_t kParallelAcceptances = 32;
    std::vector<PeerRow> announceAcceptances(const std::vector<PeerRow>& peers);

    // The incoming halves of the signed routes; `caller` is the active peer that signed.
    std::pair<int, Json> receiveBorrowRequest(const PeerRow& caller, const Json& body);
    Json requestStatuses(const PeerRow& caller, const Json& body);
    std::pair<int, Json> receiveLoanOffer(const PeerRow& caller, const Json& body);
    void receiveAcceptance(const PeerRow& caller);

    // Deposits this library's connection request into the peer's relay mailbox with the write
    // token stored for that mailbox. Answers 200 delivered, 404 "peer_relay_mailbox_expired"
    // (mailbox gone), 401 (token refused: marked invalid) or 202 with the delivery kept in the
    // outbox for another try.
    std::pair<int, Json> depositConnectionRequest(const PeerRow& peer);
    // Tries the waiting deposits whose time has come; answers how many were delivered.
    int retryOutbox();
    // One deposit of `bytes` into the peer's mailbox with the write token stored for it. Answers
    // "" when the relay took it, "404" (mailbox gone), "401" (token refused: marked invalid) or
    // the reason it could not be delivered.
    std::string attemptDeposit(std::int64_t peerId, const std::string& bytes);
    // The name this library goes by with its peers.
    std::string ownName() const;
    // Stores a public profile read from `peerId` (PeerProfileRead); one that cannot be stored is
    // only logged.
    void storePublicProfile(std::int64_t peerId, const Json& profile);

private:
    store::Database& db() const { return *installation_.database; }
    // The library asking to connect holds the key it names.
    static bool keyProven(const ConnectionOffer& offer);
    // A client of the peer's catalogue once the peer passed its identity challenge, after what an
    // earlier search still stores of its copy (a pull brings that copy up to date).
    PeerClient catalogueClient(const PeerRow& peer);
    // Stores the profile the peer serves, telling the profile stream what changed in it.
    void receivePublicProfile(const PeerClient& client, std::int64_t peerId);
    // Applies the peer's changes after `cursor` to the stored copy; false when a full pull must
    // follow (cursor unknown to the peer, a gap, a cursor that does not advance).
    bool pullChanges(const PeerClient& client, std::int64_t peerId, std::int64_t cursor,
                     bool& cachingAllowed);
    // A "wishlist_match" notification for each wanted book (by ISBN) the peer's copy holds.
    void announceWishlistMatches(const PeerRow& peer);
    Json ownConfigForMessage() const;

    devices::LocalInstallation installation_;
};

// The "connection_request" handler of the relay inbox, for the core's process-wide installation.
void installPeerRelayHandlers();

} // namespace vellumora::core::peers
