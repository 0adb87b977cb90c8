#pragma once

#include "core/store/database.h"
#include "protocol/records/system_records.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::account {

// A change of the installation's profile; what a change leaves empty keeps its stored value.
struct ProfileChange
{
    std::optional<std::vector<std::string>> enabledModules;
    std::optional<nlohmann::ordered_json> avatarConfig;
    // Merged into the stored keys: a text sets the key, nothing removes it.
    std::map<std::string, std::optional<std::string>> apiKeys;
    // Merged into the search-source switches (the "search_sources" setting).
    std::map<std::string, bool> searchSources;
};

// The installation's profile in the settings:
//   "enabled_modules"     JSON list of the module names switched on
//   "avatar_config"       JSON object of the avatar
//   "search_sources"      JSON object source name → bool (read by store::readSearchSettings)
//   "api_keys"            sealed JSON object source name → API key (SealedSettings)
class ProfileSettings
{
public:
    explicit ProfileSettings(store::Database& db) : db_(db) {}

    // Every part of the change in one transaction.
    void apply(const ProfileChange& change);

    std::vector<std::string> enabledModules() const;
    std::optional<nlohmann::ordered_json> avatarConfig() const;
    // The stored keys in clear: for the core's own requests to the outside services only, never
    // for a reply or a log line.
    std::map<std::string, std::string> apiKeys() const;

    // The search-source switches and which sources have a key stored (not the keys).
    protocol::CoreSearchSettings searchSettings() const;
    // The same for the local API's user status: "enabled_modules", "fallback_preferences" (the
    // switches) and "api_keys" (source name → true for each key stored).
    nlohmann::ordered_json statusConfig() const;

private:
    store::Database& db_;
};

} // namespace vellumora::core::account
