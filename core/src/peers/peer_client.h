#pragma once

#include "core/base/httplib_config.h"
#include "core/devices/device_keys.h"
#include "core/peers/peer_catalog_store.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::peers {

using Json = nlohmann::ordered_json;

// A peer that could not be reached, refused, or answered something unusable. `status` is the
// peer's status code, 0 when it did not answer.
class PeerCallError : public std::runtime_error
{
public:
    PeerCallError(int status, const std::string& message)
        : std::runtime_error(message), status(status)
    {
    }
    int status;
};

// The answer went past the size the call allows.
class PeerAnswerTooLarge : public PeerCallError
{
public:
    PeerAnswerTooLarge() : PeerCallError(0, "The peer's answer is too large") {}
};

struct PeerAnswer
{
    int status = 0;
    Json body;
};

// What a library signed with its key to answer a fresh challenge of ours: its library UUID and,
// from libraries that sign them, its name and relay mailbox (the write token as its SHA-256 in
// hex, which gives nothing away). Details an older library does not sign are none.
struct ProvenIdentity
{
    std::string libraryUuid;
    bool detailsSigned = false;
    std::optional<std::string> name;
    std::optional<std::string> relayUrl;
    std::optional<std::string> mailboxId;
    std::optional<std::string> relayWriteTokenSha256;
};

// This core's calls to another library's peer listener, at an address PeerAddress accepts.
// Answers are bounded in size and time; signed calls check that the answer is signed by the key
// stored for the peer, whatever address answered.
class PeerClient
{
public:
    static constexpr std::string_view kSignatureContext = "vellumora-peer";
    // The public catalogue of a 100k-book library is about 60 MB.
    static constexpr std::size_t kMaxCatalogueBytes = 256u * 1024u * 1024u;
    static constexpr std::size_t kMaxAnswerBytes = 1u * 1024u * 1024u;

    // Throws PeerCallError (status 0) when the address is not acceptable.
    explicit PeerClient(const std::string& url,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

    const std::string& url() const { return url_; }

    // Proves that the library answering at this address holds `ed25519Hex`: it signs a fresh
    // challenge. Answers what it signed with it; throws PeerCallError otherwise.
    ProvenIdentity proveIdentity(const std::string& ed25519Hex) const;
    // The library UUID of proveIdentity.
    std::string verifyIdentity(const std::string& ed25519Hex) const;
    // The peer's public catalogue (its owned books that are not private): each book with a
    // numeric "id", as compact JSON text.
    std::vector<RawCatalogBook> catalogue() const;
    // The same with the catalogue cursor the peer gave with it ("X-Catalog-Cursor") and, when
    // asked, whether the peer lets this library keep a copy ("X-Catalog-Caching").
    std::vector<RawCatalogBook> catalogue(std::optional<std::int64_t>& cursor,
                                          bool* cachingAllowed = nullptr) const;
    // The books of a catalogue answer ({"books": [...]}), taken from `text` (emptied), as
    // catalogue() keeps them. Throws PeerCallError when the text is not one.
    static std::vector<RawCatalogBook> catalogueBooks(std::string& text);

    // The header by which a library says that its catalogue must not be kept by others.
    static constexpr const char* kCachingHeader = "X-Catalog-Caching";
    static constexpr const char* kCachingForbidden = "forbidden";

    // The changes of the peer's catalogue after `since`; nothing when the peer no longer knows
    // that cursor (410). Throws PeerCallError for other failures.
    struct Delta
    {
        std::vector<CatalogOperation> operations;
        std::int64_t latestCursor = 0;
        bool hasMore = false;
        bool cachingAllowed = true;
    };
    std::optional<Delta> delta(std::int64_t since) const;
    // The peer's public profile (its name and avatar); none when the peer does not serve one
    // (older installations answer 404). Throws PeerCallError for other failures.
    std::optional<Json> publicProfile() const;
    // A call signed with this library's keys for the peer known by `peerEd25519Hex`; the answer
    // must carry that key's signature.
    PeerAnswer signedPost(const devices::DeviceKeys& keys, const std::string& peerEd25519Hex,
                          const std::string& path, const Json& body,
                          std::size_t maxAnswerBytes = kMaxAnswerBytes) const;
    // The same for a GET without a body.
    PeerAnswer signedGet(const devices::DeviceKeys& keys, const std::string& peerEd25519Hex,
                         const std::string& path,
                         std::size_t maxAnswerBytes = kMaxAnswerBytes) const;

    // The text a library signs to answer a challenge.
    static std::string challengeMessage(const std::string& challenge,
                                        const std::string& libraryUuid);
    // The text it signs with its details ("" for a detail it has none of).
    static std::string detailsMessage(const std::string& challenge, const std::string& libraryUuid,
                                      const std::string& name, const std::string& relayUrl,
                                      const std::string& mailboxId,
                                      const std::string& relayWriteTokenSha256);
    // SHA-256 of a write token in hex, as identity details carry it.
    static std::string tokenDigest(const std::string& token);

private:
    PeerAnswer signedCall(const devices::DeviceKeys& keys, const std::string& peerEd25519Hex,
                          const std::string& method, const std::string& path,
                          const std::string& body, std::size_t maxAnswerBytes) const;
    std::string get(const std::string& path, std::size_t maxBytes, int& status,
                    httplib::Headers* answerHeaders = nullptr) const;

    std::string url_;
    std::string origin_;
    std::string prefix_;
    std::chrono::milliseconds timeout_;
};

} // namespace vellumora::core::peers
