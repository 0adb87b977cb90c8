// Shelves (tags), the ISBN look-up, the online search of the outside catalogues, and the
// metadata and cover searches that only the core's bridge offers.

#include "services/api/api_service.h"

#include "services/api/api_service_support.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service.h"
#include "utils/json/json_object_reader.h"

namespace vellumora {

using namespace api_support;
using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

QString tagPath(std::int64_t tagId)
{
    return QStringLiteral("/api/tags/%1").arg(tagId);
}

// One body serves both creation and update. The parent_id key is present even without a parent,
// where it carries a JSON null instead of being left out.
ordered_json tagBody(const QString& name, std::optional<std::int64_t> parentId)
{
    return {{"name", utf8(name)},
            {"parent_id", parentId ? ordered_json(*parentId) : ordered_json()}};
}

// The outside catalogues may take long: a client of their own with generous time-outs, without
// the token or port discovery of the main client.
HttpClient catalogueClient(bool bridge, const QString& mainBase)
{
    return bridge ? ApiService::localServerClient(ApiService::LocalHost::Loopback, 10s, 20s)
                  : HttpClient(mainBase, 10s, 20s);
}

// The authors of a look-up joined for the form: texts as they are, objects by their "name";
// the catalogues' placeholders for "no author" are dropped.
ordered_json joinedAuthors(const ordered_json& authors)
{
    // A null input stays null, so the form can tell "no author field" from a list whose entries
    // were all dropped, which ends as an empty string.
    if (authors.is_null())
        return nullptr;
    QStringList names;
    const auto add = [&](const ordered_json& author) {
        // An entry whose name comes out null is skipped, so it leaves no empty piece between two
        // commas.
        const ordered_json name = author.is_string() ? author : valueOf(author, "name");
        if (name.is_null())
            return;
        const QString text = JsonObjectReader::textForm(name);
        const QString lower = text.toLower();
        // The whole text is compared, ignoring case: "Unknown Author" is dropped, while a longer
        // name that merely starts with "Unknown" is kept.
        if (lower != QLatin1String("unknown author") && lower != QLatin1String("unknown"))
            names.append(text);
    };
    if (authors.is_array()) {
        for (const auto& author : authors)
            add(author);
    } else {
        // A single value outside a list is handled as a list of one.
        add(authors);
    }
    // For example, ["Ann Lee", {"name": "Bo Tan"}, "unknown"] gives "Ann Lee, Bo Tan".
    return utf8(names.join(QStringLiteral(", ")));
}

// Gives the year as a number, whether it came as a number or as text, and null when it can't be
// read as one. " 1998 " gives 1998, while "1998-05" and "c. 1998" give null, because the
// conversion accepts only a text that is a whole number from end to end.
ordered_json yearOf(const ordered_json& year)
{
    if (year.is_null())
        return nullptr;
    bool ok = false;
    const qint64 value = JsonObjectReader::textForm(year).trimmed().toLongLong(&ok);
    return ok ? ordered_json(value) : ordered_json();
}

} // namespace

// In HTTP mode a failure inside the try, the status check included, leaves as one AppException
// with the same prefix. Bridge mode returns before the try, so its failures reach the caller
// unchanged.
QCoro::Task<QList<Tag>> ApiService::getTags()
{
    if (useFfi_)
        co_return co_await FfiService::instance().getTags();

    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await main_.get(QStringLiteral("/api/books/tags"));
        if (response.statusCode != 200)
            throw AppException(QStringLiteral("Failed to load tags"));
        // Checked before the loop because iterating over a JSON null runs zero times: such a reply
        // would otherwise pass for an empty tag list.
        if (!response.data.is_array())
            JsonObjectReader::failKind("tag list", {}, "a list", response.data.type_name());
        QList<Tag> tags;
        tags.reserve(static_cast<qsizetype>(response.data.size()));
        for (const auto& tag : response.data)
            tags.append(Tag::fromJson(tag));
        co_return tags;
    } catch (...) {
        failure = std::current_exception();
    }
    throw AppException(QStringLiteral("Failed to load tags: ") + errorText(failure));
}

// Failures are not caught here in either mode; the caller has to handle them. Over HTTP the new
// tag is read from the "tag" member of the reply, not from its top level.
QCoro::Task<Tag> ApiService::createTag(QString name, std::optional<std::int64_t> parentId)
{
    if (useFfi_)
        co_return co_await FfiService::instance().createTag(name, parentId);
    const HttpResponse response =
        co_await main_.post(QStringLiteral("/api/tags"), tagBody(name, parentId));
    co_return Tag::fromJson(valueOf(response.data, "tag"));
}

QCoro::Task<Tag> ApiService::updateTag(std::int64_t tagId, QString name,
                                       std::optional<std::int64_t> parentId)
{
    if (useFfi_)
        co_return co_await FfiService::instance().updateTag(tagId, name, parentId);
    const HttpResponse response = co_await main_.put(tagPath(tagId), tagBody(name, parentId));
    co_return Tag::fromJson(valueOf(response.data, "tag"));
}

// The reply's content is not used: returning without an exception is the only sign of success.
QCoro::Task<void> ApiService::deleteTag(std::int64_t tagId)
{
    if (useFfi_) {
        co_await FfiService::instance().deleteTag(tagId);
        co_return;
    }
    co_await main_.deleteResource(tagPath(tagId));
}

// An empty result covers a server that could not be started, a status other than 200, a null body
// and any exception raised in the try. The caller can't tell these apart; only the first and the
// last leave a line in the log.
QCoro::Task<std::optional<ordered_json>> ApiService::lookupBook(QString isbn,
                                                                std::optional<AppLocale> locale)
{
    // Bridge mode also makes this look-up over HTTP, against the core's own server, so that server
    // has to be running first. In HTTP mode the || stops early and ensureServerRunning is not
    // called.
    const bool serverReady = !useFfi_ || co_await ensureServerRunning();
    if (!serverReady) {
        log(QStringLiteral("❌ Lookup failed: embedded HTTP server not available"));
        co_return std::nullopt;
    }
    try {
        const HttpClient client = catalogueClient(useFfi_, main_.baseUrl());
        const QString language = locale ? locale->languageCode : QStringLiteral("en");
        // The ISBN may come from a scanner: it stays one path segment whatever it holds.
        const QString path =
            QStringLiteral("/api/lookup/") + QString::fromLatin1(QUrl::toPercentEncoding(isbn));
        QList<std::pair<QString, QString>> query{{QStringLiteral("lang"), language}};
        const HttpResponse response = co_await client.get(path, std::move(query));
        const ordered_json& body = response.data;
        if (response.statusCode != 200 || body.is_null())
            co_return std::nullopt;
        // The reply's fields are renamed for the form: "publication_year" becomes "year", and
        // "authors" is given twice, as joined text in "author" and untouched in "authors_data".
        co_return ordered_json{{"title", valueOf(body, "title")},
                               {"author", joinedAuthors(valueOf(body, "authors"))},
                               {"authors_data", valueOf(body, "authors")},
                               {"publisher", valueOf(body, "publisher")},
                               {"year", yearOf(valueOf(body, "publication_year"))},
                               {"cover_url", valueOf(body, "cover_url")},
                               {"summary", valueOf(body, "summary")}};
    } catch (...) {
        log(QStringLiteral("Lookup API Error: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// Failures in the try are logged and become an empty list, so to the caller they look like a
// search without hits.
QCoro::Task<QList<ordered_json>> ApiService::searchBooks(std::optional<QString> language,
                                                         BookSearch search)
{
    const bool serverReady = !useFfi_ || co_await ensureServerRunning();
    if (!serverReady) {
        log(QStringLiteral("❌ Search failed: embedded HTTP server not available"));
        co_return {};
    }
    QList<std::pair<QString, QString>> query;
    // Empty terms are not sent: a search with only the title "Dune" and no language asks for
    // title=Dune alone. An absent language becomes an empty string here and is dropped too,
    // whereas lookupBook falls back to "en".
    const std::pair<const char*, QString> terms[] = {{"q", search.query},
                                                     {"title", search.title},
                                                     {"author", search.author},
                                                     {"subject", search.subject},
                                                     {"lang", language.value_or(QString())},
                                                     {"source", search.source}};
    for (const auto& [key, value] : terms)
        if (!value.isEmpty())
            query.append({QString::fromLatin1(key), value});
    if (search.autocomplete)
        query.append({QStringLiteral("autocomplete"), QStringLiteral("true")});

    try {
        const HttpClient client = catalogueClient(useFfi_, main_.baseUrl());
        const HttpResponse response =
            co_await client.get(QStringLiteral("/api/integrations/search_unified"), query);
        QList<ordered_json> results;
        if (response.statusCode != 200 || response.data.is_null())
            co_return results;
        if (!response.data.is_array())
            JsonObjectReader::failKind("search results", {}, "a list", response.data.type_name());
        for (const auto& result : response.data) {
            // One element of the wrong type fails the whole answer: the handlers below return an
            // empty list, and the results gathered so far are lost.
            if (!result.is_object())
                JsonObjectReader::failKind("search result", {}, "an object", result.type_name());
            results.append(result);
        }
        co_return results;
    } catch (const ApiRequestError& error) {
        using Kind = ApiRequestError::Kind;
        // Only a failure to connect counts against the server's health. Other kinds, such as a bad
        // response, are just logged.
        if (error.kind() == Kind::ConnectionError || error.kind() == Kind::ConnectionTimeout)
            markServerUnhealthy();
        log(QStringLiteral("Search API Error (") + ApiRequestError::kindName(error.kind()) +
            QStringLiteral("): ") + error.message());
    } catch (...) {
        log(QStringLiteral("Search API Error: ") + errorText(std::current_exception()));
    }
    co_return {};
}

// Bridge only: HTTP mode returns nothing without sending a request. Bridge failures pass through
// to the caller.
QCoro::Task<std::optional<ordered_json>> ApiService::lookupBookMetadata(QString isbn,
                                                                        QString language)
{
    if (!useFfi_)
        co_return std::nullopt;
    co_return co_await FfiService::instance().lookupBookMetadata(isbn, language);
}

// In HTTP mode the list is empty because no search was made, which the caller can't tell from a
// search that found no cover. The same holds for searchAllCoversForBook.
QCoro::Task<QList<CoverCandidate>>
ApiService::searchAllCoversByTitle(QString title, std::optional<QString> author, bool extraSource)
{
    if (!useFfi_)
        co_return {};
    co_return co_await FfiService::instance().searchAllCoversByTitle(title, author, extraSource);
}

QCoro::Task<QList<CoverCandidate>> ApiService::searchAllCoversForBook(QString isbn)
{
    if (!useFfi_)
        co_return {};
    co_return co_await FfiService::instance().searchAllCoversForBook(isbn);
}

} // namespace vellumora
