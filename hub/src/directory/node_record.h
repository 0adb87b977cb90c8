#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::hub {

// A library's registration as its owner sends it: every update carries the whole record.
struct NodeFields
{
    std::string nodeId;
    std::string displayName;
    std::optional<std::string> description;
    std::int64_t bookCount = 0;
    bool isListed = false;
    bool requiresApproval = false;
    std::string acceptFrom;
    bool allowBorrowing = false;
    std::optional<std::string> locationCountry;
    std::optional<std::int64_t> locationCityId;
    std::optional<std::string> x25519PublicKey;
    std::optional<std::string> website;
    std::optional<std::string> deviceModel;
    std::optional<std::string> deviceFingerprint;
    std::optional<std::string> appVersion;
    std::optional<std::string> relayUrl;
    std::optional<std::string> relayMailboxId;
    std::optional<std::string> relayWriteToken;
    std::optional<std::string> avatarConfig;
};

// A stored registration: ref is the row key that the other tables point at.
struct NodeRow
{
    std::int64_t ref = 0;
    NodeFields fields;
    std::string createdAt;
    std::string updatedAt;
    std::string lastSeenAt;
};

} // namespace vellumora::hub
