#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

// Invites: the payload that lets one library connect to another, and the links that carry it.
//
// The compact payload (version 4) uses short keys in a fixed order; every received payload is
// normalised to long keys, and payloads of other versions are read as they come. A link carries
// the payload as compact JSON in unpadded base64url ("…/invite?d=…"); the hub or relay can store
// it behind a short link ("…/i/<code>") whose page embeds the same text.
//
// Received payloads come from outside (links, QR codes, web pages) and are decoded strictly: an
// encoded payload of at most 8 KiB, a JSON object of limited depth, and the known members checked
// (a name without control characters, hexadecimal keys, ids of a small alphabet, addresses a peer
// may give). Anything else is a decode failure.
namespace vellumora::invite_payload {

// A payload as a JSON object, members in their written order.
using Payload = nlohmann::ordered_json;

inline constexpr qsizetype kMaxEncodedLength = 8 * 1024;
inline constexpr qsizetype kMaxNameLength = 100;
inline constexpr qint64 kMaxShortLinkPage = 256 * 1024;
inline constexpr int kVersion = 4;
inline constexpr const char* kProductName = "Vellumora";

// The values of an invite, by name; absent values stay absent.
struct InviteFields
{
    std::optional<QString> name;
    QString url;
    std::optional<QString> libraryUuid;
    std::optional<QString> ed25519PublicKey;
    std::optional<QString> x25519PublicKey;
    std::optional<QString> relayUrl;
    std::optional<QString> mailboxId;
    std::optional<QString> relayWriteToken;

    bool hasRelay() const { return relayUrl && mailboxId; }
};

// The compact payload: "v", "n", "u", then each present value of "lu", "ek", "xk", "ru", "mi",
// "wt" in that order. `fields.name` absent is written as the empty text.
Payload buildInvitePayload(const InviteFields& fields);

// Compact JSON, UTF-8, base64url without "=".
QString encodePayload(const Payload& payload);

// base + "/invite?d=" + the encoded payload; the base is the payload's relay address when it has
// one, else `baseUrl`.
QString encodeInviteLink(const Payload& payload, const QString& baseUrl);

// The short link the hub (or relay) gives for the payload, else the long link. Never throws.
QCoro::Task<QString> createInviteLink(Payload payload, QString baseUrl);

// Long keys for a version-4 payload (unknown members kept in place); any other version is given
// back unchanged. Never throws.
Payload normalizeInvitePayload(const Payload& payload);

// Decodes an encoded payload (either base64 alphabet, "=" optional) into its normalised form.
// Throws std::runtime_error naming what was wrong.
Payload decodePayload(const QString& encoded);

// Why a normalised payload is refused, or none when its known members are sound.
std::optional<QString> invalidReason(const Payload& normalised);

// A scanned text as an invite: a JSON payload with a name, a long link, or a short link (handed
// to `onShortLink` at once, answering none). None for anything else. Never throws.
std::optional<Payload> parseScannedInvite(const QString& raw,
                                          const std::function<void(const QString&)>& onShortLink);

// The normalised payload a short link's page embeds, when it has a name; none on any failure
// (logged). Only http and https pages are read, at most 256 KiB of them.
QCoro::Task<std::optional<Payload>> resolveShortInvite(QString url);

// The values of a normalised payload, texts only (a value of another type counts as absent; an
// absent "url" is the empty text).
InviteFields readInviteFields(const Payload& normalised);

// True when the invite names this very library: its signing key, its library UUID or its mailbox,
// as the library configuration `ownConfig` gives them.
bool isOwnInvite(const InviteFields& invite, const nlohmann::ordered_json& ownConfig);

// For the router and the views, which pass payloads as variant maps.
QVariantMap toVariantMap(const Payload& payload);
Payload fromVariantMap(const QVariantMap& map);

} // namespace vellumora::invite_payload
