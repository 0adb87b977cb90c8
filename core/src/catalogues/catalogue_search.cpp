/*
 * Puts one set of terms to several catalogues and merges their books into a single ranked JSON
 * array. search builds a job for each wanted catalogue, and the jobs share one HTTP object and one
 * deadline. The hits that come back lose any cover address the settings refuse, are scored by
 * relevance and sorted with the highest score first. Scoring depends only on the hit and the
 * terms, and compares words after case folding.
 */
#include "core/catalogues/catalogue_search.h"

#include "core/catalogues/bnf_client.h"
#include "core/catalogues/bounded_tasks.h"
#include "core/catalogues/catalogue_http.h"
#include "core/catalogues/google_books_client.h"
#include "core/catalogues/inventaire_client.h"
#include "core/catalogues/open_library_client.h"
#include "core/store/sql/text_fold.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace vellumora::core::catalogues {

namespace {

using Hits = std::vector<SearchHit>;

constexpr std::size_t kResultsPerSource = 20;
constexpr std::size_t kCompletionsPerSource = 5;

// Relevance weights. A service's own order counts most; matching the words asked for, the
// reader's language and having a cover and an ISBN (what adding a book needs) refine it.
constexpr double kRankBase = 60;
// Each place down a service's list costs two points: rank 0 starts at 60, rank 10 at 40, and from
// rank 30 on nothing is left.
constexpr double kRankStep = 2;
constexpr double kTitleWords = 30;
constexpr double kExactTitle = 20;
constexpr double kAuthorWords = 20;
constexpr double kLanguage = 15;
constexpr double kCover = 5;
constexpr double kIsbn = 5;

// Folds case before splitting at blanks, so word lists from the terms and from a hit can be
// compared directly. Blank text gives an empty list.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream in(store::foldCase(text));
    for (std::string word; in >> word;)
        found.push_back(word);
    return found;
}

bool containsAll(const std::optional<std::string>& text, const std::vector<std::string>& wanted)
{
    // all_of is true for an empty list, so without this test a search naming no author would give
    // every hit the author points.
    if (!text || wanted.empty())
        return false;
    const auto folded = store::foldCase(*text);
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& word) {
        // This is a substring match, so "art" is also found in "party".
        return folded.find(word) != std::string::npos;
    });
}

// The two-letter code of a catalogue's language code ("fre", "fra" and "fr" are all French).
std::string languageCode(const std::string& code)
{
    static const std::pair<const char*, const char*> bibliographic[] = {
        {"fre", "fr"}, {"fra", "fr"}, {"eng", "en"}, {"ger", "de"}, {"deu", "de"},
        {"spa", "es"}, {"ita", "it"}, {"por", "pt"}, {"tur", "tr"}, {"bul", "bg"}};
    auto folded = store::foldCase(code);
    // A region is cut off before the table is consulted: "pt-BR" becomes "pt". Codes the table
    // lacks come back folded, so two equal ones still match.
    if (const auto dash = folded.find_first_of("-_"); dash != std::string::npos)
        folded.resize(dash);
    for (const auto& [three, two] : bibliographic)
        if (folded == three)
            return two;
    return folded;
}

// Leaves the key out when there is no value, instead of writing a null.
template <class T>
void putIf(nlohmann::ordered_json& json, const char* key, const std::optional<T>& v)
{
    if (v)
        json[key] = *v;
}

nlohmann::ordered_json toJson(const SearchHit& hit, double relevance)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    putIf(json, "title", hit.title);
    putIf(json, "author", hit.author);
    putIf(json, "isbn", hit.isbn);
    putIf(json, "cover_url", hit.coverUrl);
    putIf(json, "publisher", hit.publisher);
    putIf(json, "summary", hit.summary);
    putIf(json, "publication_year", hit.publicationYear);
    putIf(json, "language", hit.language);
    json["source"] = hit.source;
    json["relevance_score"] = relevance;
    json["source_data"] = hit.sourceData;
    return json;
}

} // namespace

CatalogueSearch::CatalogueSearch(CatalogueSettings settings, SearchSources sources)
    : settings_(std::move(settings)), sources_(std::move(sources))
{
}

// The settings are copied here once; a later CatalogueSettings::set does not reach a search object
// already built.
CatalogueSearch::CatalogueSearch()
    : CatalogueSearch(CatalogueSettings::current(), SearchSources::current())
{
}

double CatalogueSearch::relevance(const SearchHit& hit, const SearchTerms& terms)
{
    // A hit at rank 3 starts with 54; matching title words and a cover bring it to 54 + 30 + 5 =
    // 89. The floor keeps a very late rank from going below zero.
    double score = std::max(0.0, kRankBase - kRankStep * static_cast<double>(hit.rank));
    // Without a title, the free query is held against the hit's title instead.
    const auto titleWords = words(terms.title.empty() ? terms.query : terms.title);
    if (containsAll(hit.title, titleWords)) {
        score += kTitleWords;
        // Exact means the same words in the same order; differences in case and spacing do not
        // count.
        if (hit.title && words(*hit.title) == titleWords)
            score += kExactTitle;
    }
    if (containsAll(hit.author, words(terms.author)))
        score += kAuthorWords;
    if (hit.language) {
        const auto code = languageCode(*hit.language);
        // The points are given once, however many of the wanted languages match.
        if (std::any_of(terms.languages.begin(), terms.languages.end(),
                        [&](const std::string& wanted) { return languageCode(wanted) == code; }))
            score += kLanguage;
    }
    if (hit.coverUrl)
        score += kCover;
    if (hit.isbn)
        score += kIsbn;
    return score;
}

nlohmann::ordered_json CatalogueSearch::search(const SearchTerms& terms,
                                               const std::optional<std::string>& source,
                                               bool autocomplete) const
{
    // A named source overrides the switches both ways: it is asked even when switched off, and the
    // others are left out. A name matching none of the four adds no job.
    const auto wants = [&](const char* name, bool switchedOn) {
        return source ? *source == name : switchedOn;
    };
    const std::size_t limit = autocomplete ? kCompletionsPerSource : kResultsPerSource;
    // A fixed point in time rather than a duration, so the HTTP object and the task runner count
    // down to the same end.
    const auto deadline = CatalogueHttp::Clock::now() + settings_.lookupBudget;
    // Shared with the jobs: a job that outlives the budget must still find its client alive.
    const auto http = std::make_shared<const CatalogueHttp>(settings_, deadline);

    // Each job copies what it uses and builds its client inside the call. The client keeps only a
    // reference to the HTTP object, which the captured shared pointer holds alive.
    std::vector<std::function<std::optional<Hits>()>> jobs;
    if (wants("openlibrary", sources_.openLibrary))
        jobs.push_back(
            [http, terms, limit] { return OpenLibraryClient(*http).search(terms, limit); });
    if (wants("inventaire", sources_.inventaire))
        jobs.push_back(
            [http, terms, limit] { return InventaireClient(*http).search(terms, limit); });
    if (wants("google_books", sources_.googleBooks))
        jobs.push_back([http, terms, limit, key = sources_.googleBooksApiKey] {
            return GoogleBooksClient(*http, key).search(terms, limit);
        });
    if (wants("bnf", sources_.bnf))
        jobs.push_back([http, terms, limit] { return BnfClient(*http).search(terms, limit); });

    std::vector<std::pair<double, SearchHit>> ranked;
    for (auto& found : BoundedTasks::run(std::move(jobs), deadline))
        if (found)
            for (auto& hit : *found) {
                // An answer may not send this machine to fetch from its own network.
                if (hit.coverUrl && !settings_.mayFetchFromAnswer(*hit.coverUrl))
                    hit.coverUrl.reset();
                // The cover check has to come first, or a refused cover would still earn its
                // points. Moving the hit in the same call is fine: relevance has returned its
                // number before the pair is built from the hit.
                ranked.emplace_back(relevance(hit, terms), std::move(hit));
            }
    // Stable, so hits with equal scores keep the order in which they were gathered.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    auto results = nlohmann::ordered_json::array();
    for (const auto& [score, hit] : ranked)
        results.push_back(toJson(hit, score));
    return results;
}

} // namespace vellumora::core::catalogues
