/*
 * Converts between the hub's JSON and the bridge records, without any state. Reading is layered:
 * one lookup treats a missing key and null alike, the typed optional readers check the kind on top
 * of it, and the required readers turn an absent value into an error. The record readers are built
 * from these, so a malformed answer ends in a CoreError instead of a half-filled record.
 * Registration is the one conversion that goes towards the hub.
 */
#include "core/hub/hub_json.h"

#include "core/base/json_or_null.h"

#include <limits>

namespace vellumora::core::hub {

namespace {

using vellumora::core::http::orNull;

// Being noreturn, it lets callers use the value right after their check. A missing id reads "The
// hub's answer is not understood: field 'id' is missing".
[[noreturn]] void unexpected(const char* key, const char* what)
{
    throw CoreError(std::string("The hub's answer is not understood: field '") + key + "' " + what);
}

// The pointer leads into the given json and lives no longer than it. The object check comes first
// because find on another kind of value just reports nothing found, which would pass for an absent
// field.
const Json* optionalField(const Json& json, const char* key)
{
    if (!json.is_object())
        throw CoreError("The hub's answer is not understood: an object was expected");
    const auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

// Optional covers absence only: a website of 5 is an error, not an empty value. The integer and
// boolean readers below keep the same rule.
std::optional<std::string> optText(const Json& json, const char* key)
{
    const auto* value = optionalField(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        unexpected(key, "is not a text");
    return value->get<std::string>();
}

// A number written with a fraction, such as 3.0, is a floating-point value to the JSON library and
// is refused.
std::optional<std::int64_t> optInteger(const Json& json, const char* key)
{
    const auto* value = optionalField(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number_integer())
        unexpected(key, "is not an integer");
    return value->get<std::int64_t>();
}

std::optional<bool> optBool(const Json& json, const char* key)
{
    const auto* value = optionalField(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        unexpected(key, "is not a boolean");
    return value->get<bool>();
}

bool boolean(const Json& json, const char* key)
{
    const auto value = optBool(json, key);
    if (!value)
        unexpected(key, "is missing");
    return *value;
}

// The range is checked in 64 bits before narrowing: 3000000000 throws here, where the bare cast
// would give -1294967296.
std::int32_t int32(const Json& json, const char* key)
{
    const auto value = HubJson::integer(json, key);
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        unexpected(key, "is out of range");
    return static_cast<std::int32_t>(value);
}

} // namespace

// Returns a reference into the given json, so the caller must keep the answer alive while using
// it.
const Json& HubJson::field(const Json& json, const char* key)
{
    const auto* value = optionalField(json, key);
    if (!value)
        unexpected(key, "is missing");
    return *value;
}

// An empty array passes; only an absent field or another kind of value is an error.
const Json& HubJson::arrayField(const Json& json, const char* key)
{
    const auto& value = field(json, key);
    if (!value.is_array())
        unexpected(key, "is not a list");
    return value;
}

// An empty string counts as present and is returned as it is.
std::string HubJson::text(const Json& json, const char* key)
{
    auto value = optText(json, key);
    if (!value)
        unexpected(key, "is missing");
    return std::move(*value);
}

std::int64_t HubJson::integer(const Json& json, const char* key)
{
    const auto value = optInteger(json, key);
    if (!value)
        unexpected(key, "is missing");
    return *value;
}

// Optional values go through orNull so that their keys stay in the object. Several of these keys
// are read again by config and profile and must be spelled alike there.
Json HubJson::registration(const protocol::CoreRegisterParams& p)
{
    Json json;
    json["node_id"] = p.nodeId;
    json["display_name"] = p.displayName;
    json["description"] = orNull(p.description);
    json["book_count"] = p.bookCount;
    json["is_listed"] = p.isListed;
    json["requires_approval"] = p.requiresApproval;
    json["accept_from"] = p.acceptFrom;
    json["allow_borrowing"] = p.allowBorrowing;
    json["location_country"] = orNull(p.locationCountry);
    json["location_city_id"] = orNull(p.locationCityId);
    json["x25519_public_key"] = orNull(p.x25519PublicKey);
    json["website"] = orNull(p.website);
    json["device_model"] = orNull(p.deviceModel);
    json["device_fingerprint"] = orNull(p.deviceFingerprint);
    json["app_version"] = orNull(p.appVersion);
    json["relay_url"] = orNull(p.relayUrl);
    json["relay_mailbox_id"] = orNull(p.relayMailboxId);
    json["relay_write_token"] = orNull(p.relayWriteToken);
    json["avatar_config"] = orNull(p.avatarConfig);
    return json;
}

// All five fields are required, unlike in profile, where the two flags may be absent.
protocol::CoreDirectoryConfig HubJson::config(const Json& json)
{
    protocol::CoreDirectoryConfig c;
    c.nodeId = text(json, "node_id");
    c.isListed = boolean(json, "is_listed");
    c.requiresApproval = boolean(json, "requires_approval");
    c.acceptFrom = text(json, "accept_from");
    c.allowBorrowing = boolean(json, "allow_borrowing");
    return c;
}

protocol::CoreHubProfile HubJson::profile(const Json& json)
{
    protocol::CoreHubProfile p;
    p.nodeId = text(json, "node_id");
    p.displayName = text(json, "display_name");
    p.description = optText(json, "description");
    p.bookCount = int32(json, "book_count");
    p.locationCountry = optText(json, "location_country");
    p.locationCityId = optInteger(json, "location_city_id");
    // Absent reads as false here, while allow_borrowing on the next line stays empty, so a caller
    // can tell "not stated" from "no".
    p.requiresApproval = optBool(json, "requires_approval").value_or(false);
    p.allowBorrowing = optBool(json, "allow_borrowing");
    p.lastSeenAt = optText(json, "last_seen_at");
    p.x25519PublicKey = optText(json, "x25519_public_key");
    p.website = optText(json, "website");
    p.deviceModel = optText(json, "device_model");
    p.deviceFingerprint = optText(json, "device_fingerprint");
    p.appVersion = optText(json, "app_version");
    p.avatarConfig = optText(json, "avatar_config");
    return p;
}

protocol::CoreCatalogEntry HubJson::catalogEntry(const Json& json)
{
    protocol::CoreCatalogEntry e;
    // An entry without ISBN or title becomes one with empty texts. Throwing instead would lose the
    // whole catalogue, because list stops at the first element its reader refuses.
    e.isbn = optText(json, "isbn").value_or(std::string());
    e.title = optText(json, "title").value_or(std::string());
    e.author = optText(json, "author");
    e.coverUrl = optText(json, "cover_url");
    e.addedAt = optText(json, "added_at");
    return e;
}

protocol::CoreHubFollow HubJson::follow(const Json& json)
{
    protocol::CoreHubFollow f;
    f.id = integer(json, "id");
    f.followerNodeId = text(json, "follower_node_id");
    f.followedNodeId = text(json, "followed_node_id");
    f.status = text(json, "status");
    f.createdAt = text(json, "created_at");
    f.resolvedAt = optText(json, "resolved_at");
    f.followerDisplayName = optText(json, "follower_display_name");
    f.encryptedContact = optText(json, "encrypted_contact");
    f.followerX25519PublicKey = optText(json, "follower_x25519_public_key");
    return f;
}

// Only the book title may be absent among the plain texts; ids, ISBN, status and creation time
// must be there.
protocol::CoreHubBorrowRequest HubJson::borrowRequest(const Json& json)
{
    protocol::CoreHubBorrowRequest r;
    r.id = integer(json, "id");
    r.requesterNodeId = text(json, "requester_node_id");
    r.lenderNodeId = text(json, "lender_node_id");
    r.isbn = text(json, "isbn");
    r.bookTitle = optText(json, "book_title").value_or(std::string());
    r.status = text(json, "status");
    r.createdAt = text(json, "created_at");
    r.resolvedAt = optText(json, "resolved_at");
    r.requesterDisplayName = optText(json, "requester_display_name");
    r.lenderDisplayName = optText(json, "lender_display_name");
    return r;
}

} // namespace vellumora::core::hub
