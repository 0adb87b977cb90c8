/*
 * Turns a search result into the web address of its record page. getUrl() unwraps the source data,
 * reads which catalogue it names and then builds or passes on an address from that catalogue's
 * field. The base addresses sit in function-local statics that start from the header's defaults,
 * so setSiteAddresses() affects later getUrl() calls.
 */
#include "rules/book_url_helper.h"

#include "platform/connectivity/connectivity.h"

namespace vellumora {

namespace {

using nlohmann::ordered_json;

QString& inventaireSite()
{
    static QString site = QString::fromLatin1(BookUrlHelper::kDefaultInventaireSite);
    return site;
}

QString& openLibrarySite()
{
    static QString site = QString::fromLatin1(BookUrlHelper::kDefaultOpenLibrarySite);
    return site;
}

std::optional<QString> textAt(const ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<QString> BookUrlHelper::getUrl(const ordered_json& result)
{
    if (!result.is_object())
        return std::nullopt;
    const auto found = result.find("source_data");
    if (found == result.end())
        return std::nullopt;
    ordered_json data;
    if (found->is_string()) {
        // With exceptions off, malformed JSON gives a discarded value instead of throwing.
        data = ordered_json::parse(found->get<std::string>(), nullptr, false);
        if (data.is_discarded())
            return std::nullopt;
    } else {
        data = *found;
    }
    if (!data.is_object())
        return std::nullopt;

    const auto sourceIt = data.find("source");
    // A source of another type, such as 5, must stop here, because textAt() reports it like a
    // missing one and it would then pass as Open Library.
    if (sourceIt != data.end() && !sourceIt->is_null() && !sourceIt->is_string())
        return std::nullopt;
    const auto source = textAt(data, "source");
    if (source == QStringLiteral("inventaire")) {
        const auto uri = textAt(data, "uri");
        if (!uri || uri->isEmpty())
            return std::nullopt;
        if (uri->startsWith(QLatin1String("http")))
            return uri;
        return inventaireSite() + QStringLiteral("/entity/") + *uri;
    }
    if (source == QStringLiteral("bnf"))
        return textAt(data, "bnf_uri");
    if (!source || source == QStringLiteral("openlibrary")) {
        const auto key = textAt(data, "key");
        if (!key || key->isEmpty())
            return std::nullopt;
        // The key is appended as it is, with no separator added, so "/works/OL1W" brings its own
        // slash.
        return openLibrarySite() + *key;
    }
    return std::nullopt;
}

QCoro::Task<bool> BookUrlHelper::isOnline()
{
    co_return co_await Connectivity::instance().hasNetwork();
}

void BookUrlHelper::setSiteAddresses(QString inventaire, QString openLibrary)
{
    inventaireSite() = std::move(inventaire);
    openLibrarySite() = std::move(openLibrary);
}

} // namespace vellumora
