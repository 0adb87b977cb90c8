#pragma once

#include "core/hub/hub_credential_vault.h"
#include "core/store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::peers {

using hub::SecretText;

// A library to save as a peer, as a connection (handshake, invite, relay request) learns it.
struct NewPeer
{
    std::string name;
    std::string url; // a base address, "" or "relay://…" when reached only through the relay
    std::string status = "active";
    std::string connectionStatus = "connected"; // "pending" for a request awaiting approval
    std::optional<std::string> libraryUuid;
    std::optional<std::string> ed25519PublicKey;
    std::optional<std::string> x25519PublicKey;
    std::optional<std::string> relayUrl;
    std::optional<std::string> mailboxId;
    // The token that lets this library deposit into the peer's mailbox; stored sealed.
    std::optional<SecretText> relayWriteToken;
    std::optional<std::string> displayName;
    std::optional<std::string> avatarConfig;
    bool keyExchangeDone = false;
};

// A saved peer without its credentials.
struct PeerRow
{
    std::int64_t id = 0;
    std::string name;
    std::string url;
    std::string status;
    std::string connectionStatus;
    std::optional<std::string> lastSeen;
    std::optional<std::string> libraryUuid;
    bool keyExchangeDone = false;
    std::optional<std::string> relayUrl;
    std::optional<std::string> mailboxId;
    bool hasRelayWriteToken = false;
    std::optional<std::string> relayWriteTokenInvalidAt;
    std::optional<std::string> displayName;
    std::optional<std::string> avatarConfig;
    std::optional<std::string> ed25519PublicKey;
    std::optional<std::string> x25519PublicKey;
    bool autoApprove = false;
    std::string createdAt;
    std::string updatedAt;

    // Signed calls reach it at an address on the network.
    bool hasNetworkAddress() const
    {
        return !url.empty() && url.rfind("relay://", 0) != 0 && ed25519PublicKey.has_value();
    }
    // Signed messages reach it through its relay mailbox.
    bool hasRelayMailbox() const
    {
        return relayUrl && mailboxId && hasRelayWriteToken && ed25519PublicKey;
    }
};

// The saved peers (table peers). Relay write tokens are sealed with the credential key file and
// bound to the peer's relay address and mailbox.
class PeerStore
{
public:
    explicit PeerStore(store::Database& db);

    std::int64_t add(const NewPeer& peer);
    // Adds a pending connection request in one transaction with the checks strangers must not get
    // around: first drops the pending requests created before `expiredBefore` (UTC text), then
    // adds nothing (answers none) when `maxPending` requests already wait.
    std::optional<std::int64_t> addPending(const NewPeer& peer, int maxPending,
                                           const std::string& expiredBefore);
    // Drops the pending connection requests created before `expiredBefore`; answers how many.
    int expirePending(const std::string& expiredBefore);
    std::optional<PeerRow> find(std::int64_t id) const;
    // Throws CoreError naming the peer when there is none with that id.
    PeerRow require(std::int64_t id) const;

    // The same check inside a caller's transaction.
    static void requireIn(SQLite::Database& connection, std::int64_t id);

    // Answer whether the stored value changed; throw CoreError for an unknown peer.
    bool setLibraryUuid(std::int64_t id, const std::string& libraryUuid);
    bool setAvatarConfig(std::int64_t id, const std::optional<std::string>& avatarConfig);

    // The peer's write token in clear, for a deposit; nothing when none is stored or it can no
    // longer be opened.
    std::optional<SecretText> relayWriteToken(std::int64_t id) const;

    // Every saved peer, oldest first.
    std::vector<PeerRow> list() const;
    // The peer known by this Ed25519 key (hex) or, failing that, by this library UUID.
    std::optional<PeerRow> findByIdentity(const std::optional<std::string>& ed25519PublicKey,
                                          const std::optional<std::string>& libraryUuid) const;
    // Every saved peer with this library UUID, oldest first.
    std::vector<PeerRow> findByLibraryUuid(const std::string& libraryUuid) const;
    // The active peer whose stored address is `url` (already normalised).
    std::optional<PeerRow> findActiveByUrl(const std::string& url) const;
    // The active peer an address names: a base address (normalised here), or "relay://" and the
    // mailbox of a peer reached through its relay only (saved without an address).
    std::optional<PeerRow> findActiveByAddress(const std::string& address) const;
    // The active peer whose stored Ed25519 key is `ed25519PublicKey` (hex).
    std::optional<PeerRow> findActiveByKey(const std::string& ed25519PublicKey) const;

    // Stores what a new connection may change of an existing peer (peer_pinning.h decides what):
    // name, address, status, library UUID, keys and the relay values (as one unit: values without
    // relay values keep the stored ones). Throws CoreError for an unknown peer.
    void reconnect(std::int64_t id, const NewPeer& peer);
    // "active" also ends a pending connection request ("connected").
    void setStatus(std::int64_t id, const std::string& status);
    // Answer whether the stored value changed; throw CoreError for an unknown peer.
    bool setUrl(std::int64_t id, const std::string& url);
    bool setDisplayName(std::int64_t id, const std::optional<std::string>& displayName);
    // Answers false when there was no such peer.
    bool remove(std::int64_t id);
    // Makes every pending peer active; answers how many.
    int approveAll();
    // The relay refused the peer's write token.
    void markRelayTokenInvalid(std::int64_t id);
    void touch(std::int64_t id);

private:
    static int expireIn(SQLite::Database& connection, const std::string& expiredBefore);
    static std::int64_t insertIn(SQLite::Database& connection, const NewPeer& peer,
                                 const std::optional<std::vector<std::uint8_t>>& sealed);
    bool setText(std::int64_t id, const char* column, const std::optional<std::string>& value);
    static std::string context(const std::optional<std::string>& relayUrl,
                               const std::optional<std::string>& mailboxId);

    store::Database& db_;
    hub::HubCredentialVault vault_;
};

} // namespace vellumora::core::peers
