#include "core/catalogues/search_sources.h"

#include "core/core_context.h"
#include "core/store/search_settings.h"

#include <mutex>

namespace vellumora::core::catalogues {

namespace {
std::mutex g_mutex;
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
    if (const auto* key = settings.apiKeys.find("google_books"))
        sources.googleBooksApiKey = *key;
    return sources;
}

SearchSources SearchSources::current()
{
    std::function<SearchSources()> provider;
    {
        std::lock_guard lock(g_mutex);
        provider = g_provider;
    }
    if (provider)
        return provider();
    // The installation's stored choice once the database is open; the defaults before.
    try {
        return fromSearchSettings(store::readSearchSettings(*CoreContext::instance().database()));
    } catch (const std::exception&) {
        return SearchSources{};
    }
}

void SearchSources::setProvider(std::function<SearchSources()> provider)
{
    std::lock_guard lock(g_mutex);
    g_provider = std::move(provider);
}

} // namespace vellumora::core::catalogues
