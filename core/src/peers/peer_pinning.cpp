#include "core/peers/peer_pinning.h"

#include "core/http/request_body.h"
#include "core/peers/peer_client.h"

namespace vellumora::core::peers {

namespace {

bool isNetworkAddress(const std::string& url)
{
    return !url.empty() && url.rfind("relay://", 0) != 0;
}

bool present(const std::optional<std::string>& text)
{
    return text && !text->empty();
}

[[noreturn]] void unproven(const std::string& what)
{
    throw http::HttpFailure(403, what);
}

// What the library at `url` signs with the pinned key of `known`; 403 when it cannot.
ProvenIdentity proveAt(const PeerRow& known, const std::string& url,
                       const IdentityChallenge& challenge)
{
    try {
        return challenge(url, *known.ed25519PublicKey);
    } catch (const PeerCallError& e) {
        // 403 names the address already; the other failures say what went wrong on the way.
        unproven(e.status == 403 ? std::string(e.what())
                                 : "The library at " + url + " could not prove the identity of \"" +
                                       known.name + "\": " + e.what());
    }
}

// Applies an address and UUID change to `next` under the pinning rules.
void moveChecked(const PeerRow& known, NewPeer& next, const std::string& url,
                 const std::optional<std::string>& libraryUuid, const IdentityChallenge& challenge)
{
    const bool pinned = present(known.ed25519PublicKey);
    const bool newAddress = isNetworkAddress(url) && url != known.url;
    const bool newUuid =
        present(libraryUuid) && present(known.libraryUuid) && *libraryUuid != *known.libraryUuid;
    next.url = isNetworkAddress(url) ? url : known.url;
    if (!url.empty() && !isNetworkAddress(url) && !isNetworkAddress(known.url))
        next.url = url;
    if (!pinned) {
        // Nothing to check against: what is given is taken, as before any key was known.
        if (present(libraryUuid))
            next.libraryUuid = libraryUuid;
        return;
    }
    if (!newAddress && !newUuid) {
        // A first UUID for a pinned peer is taken once the library at its address signs it;
        // without an address to ask, the peer stays without one.
        if (!present(known.libraryUuid) && present(libraryUuid) && isNetworkAddress(next.url)) {
            if (proveAt(known, next.url, challenge).libraryUuid != *libraryUuid)
                unproven("The library at " + next.url + " signs another library UUID");
            next.libraryUuid = libraryUuid;
        }
        return;
    }
    if (!isNetworkAddress(next.url))
        unproven("The library UUID of \"" + known.name +
                 "\" can only change once its library proves its identity at an address");
    const auto proven = proveAt(known, next.url, challenge).libraryUuid;
    const auto wanted = present(libraryUuid) ? *libraryUuid : known.libraryUuid.value_or(proven);
    if (proven != wanted)
        unproven("The library at " + next.url + " signs another library UUID");
    next.libraryUuid = proven;
}

NewPeer storedValues(const PeerRow& known)
{
    NewPeer next;
    next.name = known.name;
    next.url = known.url;
    next.status = known.status;
    next.connectionStatus = known.connectionStatus;
    next.libraryUuid = known.libraryUuid;
    next.ed25519PublicKey = known.ed25519PublicKey;
    next.x25519PublicKey = known.x25519PublicKey;
    next.displayName = known.displayName;
    next.avatarConfig = known.avatarConfig;
    next.keyExchangeDone = known.keyExchangeDone;
    return next;
}

} // namespace

IdentityChallenge networkChallenge()
{
    return [](const std::string& url, const std::string& ed25519Hex) {
        return PeerClient(url).proveIdentity(ed25519Hex);
    };
}

void requirePinnedKey(const PeerStore& peers, const std::optional<std::string>& ed25519PublicKey,
                      const std::optional<std::string>& libraryUuid)
{
    if (!present(ed25519PublicKey) || !present(libraryUuid))
        return;
    for (const auto& peer : peers.findByLibraryUuid(*libraryUuid))
        if (present(peer.ed25519PublicKey) && *peer.ed25519PublicKey != *ed25519PublicKey)
            throw PeerKeyChanged(peer.id);
}

NewPeer reconnection(const PeerRow& known, const NewPeer& offered,
                     const std::optional<SecretText>& storedToken,
                     const IdentityChallenge& challenge)
{
    NewPeer next = storedValues(known);
    const bool pinned = present(known.ed25519PublicKey);
    if (pinned && present(offered.ed25519PublicKey) &&
        *offered.ed25519PublicKey != *known.ed25519PublicKey)
        throw PeerKeyChanged(known.id);
    const auto takeRelayValues = [&] {
        next.relayUrl = offered.relayUrl;
        next.mailboxId = offered.mailboxId;
        if (offered.relayWriteToken)
            next.relayWriteToken.emplace(offered.relayWriteToken->reveal());
    };

    if (!pinned) {
        // Nothing to check against: what is given is taken, as before any key was known.
        moveChecked(known, next, offered.url, offered.libraryUuid, challenge);
        next.name = offered.name;
        next.ed25519PublicKey = offered.ed25519PublicKey;
        next.x25519PublicKey = offered.x25519PublicKey;
        next.keyExchangeDone = present(next.ed25519PublicKey) && present(next.x25519PublicKey);
        next.status = known.status == "blocked" ? known.status : "active";
        next.connectionStatus = "connected";
        takeRelayValues();
        return next;
    }

    // What the offer would change. Relay values travel as one unit; an offer without them keeps
    // the stored ones.
    const bool offersRelay = offered.relayUrl && offered.mailboxId;
    const bool relayChange =
        offersRelay &&
        (offered.relayUrl != known.relayUrl || offered.mailboxId != known.mailboxId ||
         (offered.relayWriteToken &&
          (!storedToken || storedToken->reveal() != offered.relayWriteToken->reveal())));
    const bool addressChange = !offered.url.empty() && offered.url != known.url &&
                               (isNetworkAddress(offered.url) || !isNetworkAddress(known.url));
    const bool uuidChange =
        present(offered.libraryUuid) && offered.libraryUuid != known.libraryUuid;
    const bool statusChange = known.status != "blocked" &&
                              (known.status != "active" || known.connectionStatus != "connected");
    const bool keyChange = !present(known.x25519PublicKey) && present(offered.x25519PublicKey);
    const bool nameChange = offered.name != known.name;
    if (!relayChange && !addressChange && !uuidChange && !statusChange && !keyChange && !nameChange)
        return next;

    // The proof: the library signs a fresh challenge of ours with the pinned key, where the
    // offer says it is (or where it was).
    const std::string at = isNetworkAddress(offered.url) ? offered.url : known.url;
    if (!isNetworkAddress(at))
        throw http::HttpFailure(409,
                                "\"" + known.name +
                                    "\" is reached through the relay only: it cannot prove its "
                                    "key, so nothing of it changes");
    ProvenIdentity proven;
    try {
        proven = proveAt(known, at, challenge);
    } catch (const http::HttpFailure& e) {
        throw http::HttpFailure(409, e.what());
    }
    if (present(offered.libraryUuid) && *offered.libraryUuid != proven.libraryUuid)
        throw http::HttpFailure(409, "The library at " + at + " signs another library UUID");
    if (present(known.libraryUuid) && *known.libraryUuid != proven.libraryUuid)
        throw http::HttpFailure(409, "The library at " + at +
                                         " signs another library UUID than the one saved");
    // The key holder answered; the offer's relay values are taken only as far as they are the
    // ones it signed, so an offer that borrows its public keys cannot redirect our deposits.
    if (relayChange && (!proven.detailsSigned || proven.relayUrl != offered.relayUrl ||
                        proven.mailboxId != offered.mailboxId ||
                        (offered.relayWriteToken &&
                         proven.relayWriteTokenSha256 !=
                             PeerClient::tokenDigest(offered.relayWriteToken->reveal()))))
        throw http::HttpFailure(409, "The relay mailbox of this offer is not the one \"" +
                                         known.name + "\" signs: nothing of it changes");

    next.url = isNetworkAddress(offered.url) ? offered.url : known.url;
    next.libraryUuid = proven.libraryUuid;
    if (proven.detailsSigned && proven.name)
        next.name = *proven.name;
    if (keyChange)
        next.x25519PublicKey = offered.x25519PublicKey;
    next.keyExchangeDone = present(next.ed25519PublicKey) && present(next.x25519PublicKey);
    if (known.status != "blocked") {
        next.status = "active";
        next.connectionStatus = "connected";
    }
    if (offersRelay)
        takeRelayValues();
    return next;
}

NewPeer movedTo(const PeerRow& known, const std::string& url,
                const std::optional<std::string>& libraryUuid, const IdentityChallenge& challenge)
{
    NewPeer next = storedValues(known);
    moveChecked(known, next, url, libraryUuid, challenge);
    // The user may take an address away; only a new one needs the proof.
    if (!isNetworkAddress(url))
        next.url = url;
    return next;
}

} // namespace vellumora::core::peers
