#include "core/catalogues/book_catalogues.h"

#include "core/catalogues/bnf_client.h"
#include "core/catalogues/bounded_tasks.h"
#include "core/catalogues/catalogue_http.h"
#include "core/catalogues/catalogue_json.h"
#include "core/catalogues/google_books_client.h"
#include "core/catalogues/inventaire_client.h"
#include "core/catalogues/open_library_client.h"

#include <algorithm>
#include <memory>
#include <set>

namespace vellumora::core::catalogues {

namespace {

using Metadata = protocol::CoreBookMetadata;
using Covers = std::vector<protocol::CoreCoverCandidate>;

template <class T> void fillMissing(std::optional<T>& field, const std::optional<T>& other)
{
    if (!field && other)
        field = other;
}

// The services' lists in order, each address once, those that may be fetched only.
Covers mergeCovers(const std::vector<std::optional<Covers>>& lists,
                   const CatalogueSettings& settings)
{
    Covers merged;
    std::set<std::string> seen;
    for (const auto& list : lists) {
        if (!list)
            continue;
        for (const auto& cover : *list)
            if (settings.mayFetchFromAnswer(cover.url) && seen.insert(cover.url).second)
                merged.push_back(cover);
    }
    return merged;
}

std::optional<std::string> trimmed(const std::optional<std::string>& text)
{
    return text ? nonBlank(*text) : std::nullopt;
}

} // namespace

BookCatalogues::BookCatalogues(CatalogueSettings settings, SearchSources sources)
    : settings_(std::move(settings)), sources_(std::move(sources))
{
}

BookCatalogues::BookCatalogues()
    : BookCatalogues(CatalogueSettings::current(), SearchSources::current())
{
}

std::optional<protocol::CoreBookMetadata>
BookCatalogues::lookupMetadata(const std::string& rawIsbn,
                               const std::optional<std::string>& lang) const
{
    const std::string isbn = cleanIsbn(rawIsbn);
    if (isbn.empty())
        return std::nullopt;
    const std::string language = trimmed(lang).value_or("en");
    const auto deadline = CatalogueHttp::Clock::now() + settings_.lookupBudget;
    // Shared with the jobs: a job that outlives the budget must still find its client alive.
    const auto http = std::make_shared<const CatalogueHttp>(settings_, deadline);

    std::vector<std::function<std::optional<Metadata>()>> jobs;
    if (sources_.openLibrary)
        jobs.push_back([http, isbn] { return OpenLibraryClient(*http).lookup(isbn); });
    if (sources_.googleBooks)
        jobs.push_back([http, isbn, key = sources_.googleBooksApiKey] {
            return GoogleBooksClient(*http, key).lookup(isbn);
        });
    if (sources_.inventaire)
        jobs.push_back(
            [http, isbn, language] { return InventaireClient(*http).lookup(isbn, language); });
    if (sources_.bnf)
        jobs.push_back([http, isbn] { return BnfClient(*http).lookup(isbn); });

    std::optional<Metadata> merged;
    for (auto& found : BoundedTasks::run(std::move(jobs), deadline)) {
        if (!found)
            continue;
        // An answer may not send this machine to fetch from its own network.
        if (found->coverUrl && !settings_.mayFetchFromAnswer(*found->coverUrl))
            found->coverUrl.reset();
        if (!merged) {
            merged = found;
            continue;
        }
        fillMissing(merged->author, found->author);
        fillMissing(merged->publisher, found->publisher);
        fillMissing(merged->publicationYear, found->publicationYear);
        fillMissing(merged->coverUrl, found->coverUrl);
        fillMissing(merged->summary, found->summary);
        fillMissing(merged->pageCount, found->pageCount);
    }
    return merged;
}

std::vector<protocol::CoreCoverCandidate>
BookCatalogues::coversForIsbn(const std::string& rawIsbn) const
{
    const std::string isbn = cleanIsbn(rawIsbn);
    if (isbn.empty())
        return {};
    const auto deadline = CatalogueHttp::Clock::now() + settings_.lookupBudget;
    const auto http = std::make_shared<const CatalogueHttp>(settings_, deadline);

    std::vector<std::function<std::optional<Covers>()>> jobs;
    if (sources_.openLibrary)
        jobs.push_back([http, isbn] { return OpenLibraryClient(*http).coversForIsbn(isbn); });
    if (sources_.inventaire)
        jobs.push_back([http, isbn] { return InventaireClient(*http).coversForIsbn(isbn); });
    if (sources_.googleBooks)
        jobs.push_back([http, isbn, key = sources_.googleBooksApiKey] {
            return GoogleBooksClient(*http, key).coversForIsbn(isbn);
        });
    return mergeCovers(BoundedTasks::run(std::move(jobs), deadline), settings_);
}

std::vector<protocol::CoreCoverCandidate>
BookCatalogues::coversByTitle(const std::string& rawTitle,
                              const std::optional<std::string>& rawAuthor, bool extraSource) const
{
    const auto title = trimmed(rawTitle);
    if (!title)
        return {};
    const auto author = trimmed(rawAuthor);
    const auto deadline = CatalogueHttp::Clock::now() + settings_.lookupBudget;
    const auto http = std::make_shared<const CatalogueHttp>(settings_, deadline);

    std::vector<std::function<std::optional<Covers>()>> jobs;
    if (sources_.openLibrary)
        jobs.push_back([http, title, author] {
            return OpenLibraryClient(*http).coversByTitle(*title, author);
        });
    if (sources_.inventaire)
        jobs.push_back([http, title, author] {
            return InventaireClient(*http).coversByTitle(*title, author);
        });
    if (extraSource || sources_.googleBooks)
        jobs.push_back([http, title, author, key = sources_.googleBooksApiKey] {
            return GoogleBooksClient(*http, key).coversByTitle(*title, author);
        });
    return mergeCovers(BoundedTasks::run(std::move(jobs), deadline), settings_);
}

} // namespace vellumora::core::catalogues
