/*
 * Works out which catalogue settings apply. A value stored with set wins as a whole; until there
 * is one, each call to current builds the defaults with the environment's overrides. One mutex
 * guards the stored value, and callers receive copies, so a later set does not change settings
 * already in use.
 */
#include "core/catalogues/catalogue_settings.h"

#include "base/outside_address.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace vellumora::core::catalogues {

namespace {

std::mutex g_catalogueSettingsMutex;
std::optional<CatalogueSettings> g_current;

void overrideText(std::string& value, const char* variable)
{
    // An empty variable counts as unset, so the default stays.
    if (const char* text = std::getenv(variable); text && *text)
        value = text;
}

void overrideMillis(std::chrono::milliseconds& value, const char* variable)
{
    const char* text = std::getenv(variable);
    if (!text || !*text)
        return;
    long long millis = 0;
    const auto end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, millis);
    // Only a whole positive number is taken: "5000" gives five seconds, while "5s", "0" and "-1"
    // leave the value as it was.
    if (ec == std::errc() && ptr == end && millis > 0)
        value = std::chrono::milliseconds(millis);
}

} // namespace

CatalogueSettings CatalogueSettings::fromEnvironment()
{
    CatalogueSettings s;
    overrideText(s.openLibraryUrl, "VELLUMORA_OPENLIBRARY_URL");
    overrideText(s.openLibraryCoversUrl, "VELLUMORA_OPENLIBRARY_COVERS_URL");
    overrideText(s.googleBooksUrl, "VELLUMORA_GOOGLE_BOOKS_URL");
    overrideText(s.inventaireUrl, "VELLUMORA_INVENTAIRE_URL");
    overrideText(s.bnfUrl, "VELLUMORA_BNF_URL");
    overrideText(s.caCertFile, "VELLUMORA_CATALOGUE_CA_FILE");
    overrideMillis(s.connectTimeout, "VELLUMORA_CATALOGUE_CONNECT_TIMEOUT_MS");
    overrideMillis(s.readTimeout, "VELLUMORA_CATALOGUE_READ_TIMEOUT_MS");
    overrideMillis(s.lookupBudget, "VELLUMORA_CATALOGUE_BUDGET_MS");
    return s;
}

CatalogueSettings CatalogueSettings::current()
{
    {
        // The lock covers only the copy and is released before the environment is read.
        std::lock_guard lock(g_catalogueSettingsMutex);
        if (g_current)
            return *g_current;
    }
    // Read afresh each time: a handful of variables, against a look-up over the network.
    return fromEnvironment();
}

void CatalogueSettings::set(const CatalogueSettings& settings)
{
    std::lock_guard lock(g_catalogueSettingsMutex);
    g_current = settings;
}

bool CatalogueSettings::mayFetchFromAnswer(const std::string& url) const
{
    // The check takes one service at a time, so it is repeated for each; a single yes is enough.
    for (const std::string* service :
         {&openLibraryUrl, &openLibraryCoversUrl, &googleBooksUrl, &inventaireUrl, &bnfUrl})
        if (base::isOutsideAddress(url, *service))
            return true;
    return false;
}

} // namespace vellumora::core::catalogues
