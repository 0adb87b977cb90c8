/*
 * Decides which outside catalogues the online search offers and whether a Google Books key is
 * stored. loadSearchSources starts from the defaults for the interface language and overlays the
 * settings from one of two places: the core through FFI, or the user status over HTTP. Failures of
 * either call are logged and not passed on, so the caller still gets a choice, which sourceOptions
 * turns into entries for the interface.
 */
#include "ui/catalogue/search/external_search_sources.h"

#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "utils/debug_log.h"

#include <QDebug>

namespace vellumora::external_search {

using nlohmann::ordered_json;

namespace {

using vellumora::logging::log;

// Gives null for a missing key and also when the value is no object, so lookups can be chained.
// The pointer refers into object and is valid only as long as that is.
const ordered_json* member(const ordered_json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Looks for the name anywhere inside an entry, so a longer text containing it counts too.
bool mentionsGoogleModule(const ordered_json* modules)
{
    if (!modules || !modules->is_array())
        return false;
    for (const ordered_json& entry : *modules)
        if (entry.is_string() &&
            entry.get<std::string>().find("enable_google_books") != std::string::npos)
            return true;
    return false;
}

} // namespace

SearchSourceChoice SearchSourceChoice::defaults(bool frenchInterface)
{
    SearchSourceChoice choice;
    choice.bnf = frenchInterface;
    return choice;
}

void SearchSourceChoice::apply(const protocol::CoreSearchSettings& settings)
{
    const std::pair<const char*, bool*> flags[] = {{"inventaire", &inventaire},
                                                   {"openlibrary", &openLibrary},
                                                   {"bnf", &bnf},
                                                   {"google_books", &googleBooks}};
    // A source the settings do not mention keeps the value it had, normally its default.
    for (const auto& [name, flag] : flags)
        if (const bool* stored = settings.enabledSources.find(name))
            *flag = *stored;
    const bool* stored = settings.apiKeysStored.find("google_books");
    googleKeyPresent = stored && *stored;
}

void SearchSourceChoice::applyUserStatus(const ordered_json& body)
{
    const ordered_json* config = member(body, "config");
    // Static so that cfg can refer to it for the rest of the method when the reply has no usable
    // config.
    static const ordered_json none = ordered_json::object();
    const ordered_json& cfg = config && config->is_object() ? *config : none;
    const ordered_json* fallback = member(cfg, "fallback_preferences");
    const std::pair<const char*, bool*> flags[] = {
        {"inventaire", &inventaire}, {"openlibrary", &openLibrary}, {"bnf", &bnf}};
    // A present value that is not a boolean, null included, switches the source off; an absent one
    // leaves it unchanged.
    for (const auto& [name, flag] : flags)
        if (const ordered_json* value = fallback ? member(*fallback, name) : nullptr)
            *flag = value->is_boolean() && value->get<bool>();
    // An explicit preference wins over the module list. With neither, Google Books ends up off,
    // whatever the default was.
    if (const ordered_json* value = fallback ? member(*fallback, "google_books") : nullptr)
        googleBooks = value->is_boolean() && value->get<bool>();
    else
        googleBooks = mentionsGoogleModule(member(cfg, "enabled_modules"));
    const ordered_json* keys = member(cfg, "api_keys");
    const ordered_json* google = keys ? member(*keys, "google_books") : nullptr;
    // The core reports a stored key as true, never the key; a text is a key some other server
    // reported.
    if (!google || google->is_null())
        googleKeyPresent = false;
    else if (google->is_boolean())
        googleKeyPresent = google->get<bool>();
    else
        googleKeyPresent =
            !(google->is_string() ? google->get<std::string>() : google->dump()).empty();
}

QVariantList sourceOptions(const SearchSourceChoice& choice, const QString& allLabel)
{
    QVariantList options;
    const auto add = [&](QVariant value, const QString& label) {
        options.append(
            QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}});
    };
    // The null value stands for no particular source; this entry comes first and is present even
    // when every source is off.
    add(QVariant(), allLabel);
    if (choice.inventaire)
        add(QStringLiteral("inventaire"), QStringLiteral("Inventaire.io"));
    if (choice.openLibrary)
        add(QStringLiteral("openlibrary"), QStringLiteral("Open Library"));
    if (choice.bnf)
        add(QStringLiteral("bnf"), QStringLiteral("BNF"));
    if (choice.googleBooks)
        add(QStringLiteral("google_books"), QStringLiteral("Google Books"));
    return options;
}

QCoro::Task<SearchSourceChoice> loadSearchSources(ApiService& api, bool frenchInterface)
{
    SearchSourceChoice choice = SearchSourceChoice::defaults(frenchInterface);
    if (api.useFfi()) {
        try {
            const protocol::CoreSearchSettings settings =
                co_await FfiService::instance().getSearchSettings();
            choice.apply(settings);
        } catch (...) {
            log(QStringLiteral("FFI getSearchSettings failed (using defaults): ") +
                ffi_policy::errorText(std::current_exception()));
        }
        co_return choice;
    }
    try {
        const ApiResponse reply = co_await api.getUserStatus();
        // Any other status, or an empty body, keeps the defaults without a log entry.
        if (reply.hasStatus(200) && !reply.data.is_null())
            choice.applyUserStatus(reply.data);
    } catch (...) {
        log(QStringLiteral("HTTP getUserStatus failed (using defaults): ") +
            ffi_policy::errorText(std::current_exception()));
    }
    co_return choice;
}

} // namespace vellumora::external_search
