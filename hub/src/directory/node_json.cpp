#include "hub/directory/node_json.h"

#include "hub/http/field_reader.h"
#include "hub/http/http_error.h"

#include <cctype>
#include <limits>

namespace vellumora::hub {

namespace {

constexpr std::size_t kMaxNodeIdLength = 64;

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Country codes are stored upper-cased so that the listing filter matches whatever case was sent.
std::optional<std::string> countryCode(const FieldReader& reader)
{
    auto text = reader.optionalText("location_country", 16);
    if (!text)
        return std::nullopt;
    std::string code = trim(*text);
    if (code.empty())
        return std::nullopt;
    if (code.size() < 2 || code.size() > 3)
        throw HttpError::badRequest("field 'location_country' must be a 2 or 3 letter country code",
                                    "invalid_field");
    for (auto& c : code) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            throw HttpError::badRequest(
                "field 'location_country' must be a 2 or 3 letter country code", "invalid_field");
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return code;
}

} // namespace

bool isValidNodeId(std::string_view nodeId)
{
    if (nodeId.empty() || nodeId.size() > kMaxNodeIdLength)
        return false;
    for (const char c : nodeId) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    }
    return true;
}

NodeFields readNodeFields(const Json& body)
{
    const FieldReader reader(body);
    NodeFields fields;
    fields.nodeId = reader.requiredText("node_id", kMaxNodeIdLength);
    if (!isValidNodeId(fields.nodeId))
        throw HttpError::badRequest(
            "field 'node_id' may hold only letters, digits, '-' and '_' (at most 64)",
            "invalid_field");
    fields.displayName = trim(reader.requiredText("display_name", 200));
    if (fields.displayName.empty())
        throw HttpError::badRequest("field 'display_name' must not be blank", "invalid_field");
    fields.description = reader.optionalText("description", 2000);
    fields.bookCount =
        reader.requiredInteger("book_count", 0, std::numeric_limits<std::int32_t>::max());
    fields.isListed = reader.requiredBool("is_listed");
    fields.requiresApproval = reader.requiredBool("requires_approval");
    fields.acceptFrom = reader.requiredText("accept_from", 32);
    fields.allowBorrowing = reader.requiredBool("allow_borrowing");
    fields.locationCountry = countryCode(reader);
    fields.locationCityId = reader.optionalInteger("location_city_id", 1);
    fields.x25519PublicKey = reader.optionalText("x25519_public_key", 128);
    fields.website = reader.optionalText("website", 500);
    fields.deviceModel = reader.optionalText("device_model", 200);
    fields.deviceFingerprint = reader.optionalText("device_fingerprint", 200);
    fields.appVersion = reader.optionalText("app_version", 64);
    fields.relayUrl = reader.optionalText("relay_url", 500);
    fields.relayMailboxId = reader.optionalText("relay_mailbox_id", 128);
    fields.relayWriteToken = reader.optionalText("relay_write_token", 256);
    fields.avatarConfig = reader.optionalText("avatar_config", 8192);
    return fields;
}

Json profileJson(const NodeRow& row)
{
    const auto& f = row.fields;
    Json json;
    json["node_id"] = f.nodeId;
    json["display_name"] = f.displayName;
    json["description"] = jsonOrNull(f.description);
    json["book_count"] = f.bookCount;
    json["location_country"] = jsonOrNull(f.locationCountry);
    json["location_city_id"] = jsonOrNull(f.locationCityId);
    json["requires_approval"] = f.requiresApproval;
    json["allow_borrowing"] = f.allowBorrowing;
    json["last_seen_at"] = row.lastSeenAt;
    json["x25519_public_key"] = jsonOrNull(f.x25519PublicKey);
    json["website"] = jsonOrNull(f.website);
    json["device_model"] = jsonOrNull(f.deviceModel);
    json["app_version"] = jsonOrNull(f.appVersion);
    json["avatar_config"] = jsonOrNull(f.avatarConfig);
    return json;
}

Json ownerProfileJson(const NodeRow& row)
{
    Json json = profileJson(row);
    json["device_fingerprint"] = jsonOrNull(row.fields.deviceFingerprint);
    return json;
}

Json configJson(const NodeRow& row)
{
    const auto& f = row.fields;
    Json json;
    json["node_id"] = f.nodeId;
    json["is_listed"] = f.isListed;
    json["requires_approval"] = f.requiresApproval;
    json["accept_from"] = f.acceptFrom;
    json["allow_borrowing"] = f.allowBorrowing;
    return json;
}

} // namespace vellumora::hub
