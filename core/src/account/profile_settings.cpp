#include "core/account/profile_settings.h"

#include "core/account/sealed_settings.h"
#include "core/store/library/search_settings.h"

namespace vellumora::core::account {

namespace {

constexpr const char* kEnabledModules = "enabled_modules";
constexpr const char* kAvatarConfig = "avatar_config";
constexpr const char* kSearchSources = "search_sources";
constexpr const char* kApiKeys = "api_keys";

using Json = nlohmann::ordered_json;

// A stored JSON object, or an empty one when the setting is absent or not an object.
Json storedObject(const std::optional<std::string>& text)
{
    if (text) {
        auto parsed = Json::parse(*text, nullptr, false);
        if (parsed.is_object())
            return parsed;
    }
    return Json::object();
}

std::string dump(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

void ProfileSettings::apply(const ProfileChange& change)
{
    const SealedSettings sealed(db_);
    db_.write([&](SQLite::Database& db) {
        if (change.enabledModules)
            writeSetting(db, kEnabledModules, dump(Json(*change.enabledModules)));
        if (change.avatarConfig)
            writeSetting(db, kAvatarConfig, dump(*change.avatarConfig));
        if (!change.searchSources.empty()) {
            auto sources = storedObject(readSetting(db, kSearchSources));
            for (const auto& [source, on] : change.searchSources)
                sources[source] = on;
            writeSetting(db, kSearchSources, dump(sources));
        }
        if (!change.apiKeys.empty()) {
            const auto stored = sealed.read(db, kApiKeys);
            auto keys = stored ? storedObject(stored->reveal()) : Json::object();
            for (const auto& [source, key] : change.apiKeys) {
                if (key && !key->empty())
                    keys[source] = *key;
                else
                    keys.erase(source);
            }
            hub::SecretText text(dump(keys));
            for (auto& [source, value] : keys.items()) {
                auto& secret = value.get_ref<std::string&>();
                sodium_memzero(secret.data(), secret.size());
            }
            sealed.write(db, kApiKeys, text);
        }
    });
}

std::vector<std::string> ProfileSettings::enabledModules() const
{
    const auto text =
        db_.read([](SQLite::Database& db) { return readSetting(db, kEnabledModules); });
    std::vector<std::string> modules;
    if (text) {
        const auto parsed = Json::parse(*text, nullptr, false);
        if (parsed.is_array())
            for (const auto& item : parsed)
                if (item.is_string())
                    modules.push_back(item.get<std::string>());
    }
    return modules;
}

std::optional<nlohmann::ordered_json> ProfileSettings::avatarConfig() const
{
    const auto text = db_.read([](SQLite::Database& db) { return readSetting(db, kAvatarConfig); });
    if (!text)
        return std::nullopt;
    auto parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::map<std::string, std::string> ProfileSettings::apiKeys() const
{
    const SealedSettings sealed(db_);
    const auto stored = db_.read([&](SQLite::Database& db) { return sealed.read(db, kApiKeys); });
    std::map<std::string, std::string> keys;
    if (!stored)
        return keys;
    const auto object = storedObject(stored->reveal());
    for (const auto& [source, value] : object.items())
        if (value.is_string())
            keys[source] = value.get<std::string>();
    return keys;
}

protocol::CoreSearchSettings ProfileSettings::searchSettings() const
{
    protocol::CoreSearchSettings settings = store::readSearchSettings(db_);
    auto keys = apiKeys();
    for (auto& [source, key] : keys) {
        if (!key.empty())
            settings.apiKeysStored.set(source, true);
        sodium_memzero(key.data(), key.size());
    }
    return settings;
}

nlohmann::ordered_json ProfileSettings::statusConfig() const
{
    const protocol::CoreSearchSettings settings = searchSettings();
    Json switches = Json::object();
    for (const auto& [source, on] : settings.enabledSources)
        switches[source] = on;
    Json stored = Json::object();
    for (const auto& [source, present] : settings.apiKeysStored)
        stored[source] = present;
    return Json{{"enabled_modules", enabledModules()},
                {"fallback_preferences", std::move(switches)},
                {"api_keys", std::move(stored)}};
}

} // namespace vellumora::core::account
