/*
 * Works out which outside catalogues to consult, from the stored search settings and the profile's
 * API keys. A provider left by setProvider takes precedence over both; it is shared state, guarded
 * by the mutex.
 */
#include "core/catalogues/search_sources.h"

#include "core/account/profile_settings.h"
#include "core/core_context.h"
#include "core/store/library/search_settings.h"

#include <sodium.h>

#include <mutex>

namespace vellumora::core::catalogues {

namespace {
std::mutex g_searchSourcesMutex;
std::function<SearchSources()> g_provider;
} // namespace

SearchSources SearchSources::fromSearchSettings(const protocol::CoreSearchSettings& settings)
{
    SearchSources sources;
    const auto flag = [&](const char* key, bool& value) {
        if (const bool* on = settings.enabledSources.find(key))
            value = *on;
    };
    flag("openlibrary", sources.openLibrary);
    flag("inventaire", sources.inventaire);
    flag("google_books", sources.googleBooks);
    flag("bnf", sources.bnf);
    return sources;
}

SearchSources SearchSources::current()
{
    // The provider is copied under the lock and called after its release, so a provider that
    // itself calls setProvider does not deadlock.
    std::function<SearchSources()> provider;
    {
        std::lock_guard lock(g_searchSourcesMutex);
        provider = g_provider;
    }
    if (provider)
        return provider();
    try {
        const auto db = CoreContext::instance().database();
        SearchSources sources = fromSearchSettings(store::readSearchSettings(*db));
        auto keys = account::ProfileSettings(*db).apiKeys();
        // Bound by reference so that the wipe below reaches the strings in keys themselves, not
        // copies of them.
        for (auto& [source, key] : keys) {
            if (source == "google_books")
                sources.googleBooksApiKey = key;
            sodium_memzero(key.data(), key.size());
        }
        return sources;
    } catch (const std::exception&) {
        // Any failure above, such as unreadable settings, discards partial results and gives the
        // plain defaults.
        return SearchSources{};
    }
}

void SearchSources::setProvider(std::function<SearchSources()> provider)
{
    std::lock_guard lock(g_searchSourcesMutex);
    g_provider = std::move(provider);
}

} // namespace vellumora::core::catalogues
