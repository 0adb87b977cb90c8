/*
 * Builds the book search's source switches from built-in defaults, then lays the stored setting
 * over them, so a source the setting does not mention keeps its default.
 */
#include "core/store/library/search_settings.h"

#include "core/store/library/settings_repository.h"

#include <nlohmann/json.hpp>

namespace vellumora::core::store {

protocol::CoreSearchSettings readSearchSettings(Database& db)
{
    protocol::CoreSearchSettings settings;
    settings.enabledSources = {
        {"inventaire", true}, {"openlibrary", true}, {"bnf", true}, {"google_books", false}};
    if (const auto stored = SettingsRepository(db).get("search_sources")) {
        // The false turns parse exceptions off: broken JSON gives a discarded value, which is no
        // object, so the defaults stand.
        const auto parsed = nlohmann::json::parse(*stored, nullptr, false);
        if (parsed.is_object())
            for (const auto& [source, enabled] : parsed.items())
                if (enabled.is_boolean())
                    settings.enabledSources.set(source, enabled.get<bool>());
    }
    return settings;
}

} // namespace vellumora::core::store
