// The local API's look-up by ISBN and unified search over loopback stand-ins for the outside
// catalogues. Nothing here reaches the internet.

#include "catalogues/bnf_answers.h"
#include "catalogues/fake_catalogues.h"
#include "core/catalogues/catalogue_settings.h"
#include "core/catalogues/search_sources.h"
#include "http/catalogue_api_fixture.h"

#include <thread>

using namespace vellumora;
using core::catalogues::CatalogueSettings;
using core::catalogues::SearchSources;
using nlohmann::ordered_json;
using vellumora::testing::FakeCatalogues;

namespace {

// Answer to a look-up by ISBN, keyed by "ISBN:" and the number without hyphens. The date is free
// text, from which the look-up has to take the year 1972.
const char* kEdition = R"({"ISBN:9782070368228": {
    "key": "/books/OL1M", "title": "L'Étranger",
    "authors": [{"name": "Albert Camus"}], "publishers": [{"name": "Gallimard"}],
    "publish_date": "March 1972", "number_of_pages": 186,
    "cover": {"large": "https://covers.example/b/id/7-L.jpg"}}})";

// The better match stands second on purpose: the first record is the English title without ISBN or
// cover, so a search that kept the service's order would fail. The second lists its ISBN-10 before
// its ISBN-13, and the third has no key to refer to it by.
const char* kOpenLibraryReply = R"({"numFound": 2, "docs": [
    {"key": "/works/OL2W", "title": "The Stranger", "author_name": ["Albert Camus"],
     "language": ["eng"], "first_publish_year": 1946},
    {"key": "/works/OL1W", "title": "L'Étranger", "author_name": ["Albert Camus"],
     "isbn": ["2070360024", "9782070360024"], "cover_i": 101, "publisher": ["Gallimard"],
     "first_publish_year": 1942, "language": ["fre", "eng"]},
    {"title": "No key, skipped"}]})";

const char* kInventaireReply = R"({"results": [
    {"id": "Q184008", "type": "works", "uri": "wd:Q184008", "label": "L'Étranger",
     "description": "roman d'Albert Camus", "image": "/img/entities/bb22"}]})";

// Carries the same book under both ISBN forms and a full date; the tests expect the 13-digit form
// and the year 1990 from it.
const char* kGoogleSearch = R"({"items": [
    {"id": "gb1", "volumeInfo": {"title": "L'étranger", "authors": ["Albert Camus"],
      "publishedDate": "1990-05-01", "language": "fr",
      "industryIdentifiers": [{"type": "ISBN_10", "identifier": "2070360024"},
                              {"type": "ISBN_13", "identifier": "9782070360024"}]}}]})";

class OnlineCatalogueRoutes : public vellumora::testing::CatalogueApiFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and, in `TearDown`, taken down last, so the catalogue
        // settings and provider are changed only while it stands.
        CatalogueApiFixture::SetUp();
        CatalogueSettings::set(fake.settings(std::chrono::milliseconds(2000)));
        SearchSources sources; // Open Library and Inventaire on, Google Books off
        // The lambda holds its own copy of `sources`, because the provider is called long after
        // this function has returned.
        SearchSources::setProvider([sources] { return sources; });
        fake.on("/ol/api/books", kEdition);
        fake.on("/ol/search.json", kOpenLibraryReply);
        fake.on("/inv/api/search", kInventaireReply);
        // Google Books has an answer ready although it is off, so its absence from a result shows
        // that it was not used, not that it had nothing to say.
        fake.on("/gb/books/v1/volumes", kGoogleSearch);
    }
    void TearDown() override
    {
        // The provider is static and would carry over into later tests. Null removes it, and the
        // installation's stored choice counts again.
        SearchSources::setProvider(nullptr);
        CatalogueApiFixture::TearDown();
    }

    std::string param(const std::string& prefix, const std::string& key)
    {
        // Looks at the latest request whose path begins with `prefix`. The two markers keep apart
        // a service that was not asked and one that was asked without this parameter, so a test
        // can check for either.
        const auto seen = fake.seen(prefix);
        if (seen.empty())
            return "<no request>";
        const auto it = seen.back().params.find(key);
        return it == seen.back().params.end() ? "<absent>" : it->second;
    }

    FakeCatalogues fake;
};

} // namespace

TEST_F(OnlineCatalogueRoutes, LookupAnswersTheFieldsTheAddFlowReads)
{
    // The hyphens are part of the test: the catalogue must be asked for 9782070368228, as the
    // `bibkeys` check below shows.
    const auto found = get("/api/lookup/978-2-07-036822-8?lang=fr");
    ASSERT_EQ(found.status, 200) << found.text;
    EXPECT_EQ(found.body["title"], "L'Étranger");
    EXPECT_EQ(found.body["authors"], ordered_json({"Albert Camus"}));
    EXPECT_EQ(found.body["publisher"], "Gallimard");
    EXPECT_EQ(found.body["publication_year"], 1972);
    EXPECT_EQ(found.body["cover_url"], "https://covers.example/b/id/7-L.jpg");
    EXPECT_EQ(found.body["page_count"], 186);
    // Only the presence of the key is checked, since the canned edition has no summary to compare
    // with.
    EXPECT_TRUE(found.body.contains("summary"));
    EXPECT_EQ(param("/ol/", "bibkeys"), "ISBN:9782070368228");

    fake.on("/ol/api/books", "{}"); // no catalogue knows the ISBN
    // The check digit is right (9 + 3 × 7 + 8 = 38, and 2 more make 40), so this counts as an ISBN
    // nobody knows and gives 404. The malformed ones below give 400.
    EXPECT_EQ(get("/api/lookup/9780000000002").status, 404);
    for (const char* bad : {"/api/lookup/hello", "/api/lookup/12345"})
        EXPECT_EQ(get(bad).status, 400) << bad;
}

TEST_F(OnlineCatalogueRoutes, SearchMergesTheCataloguesBestFirstWithTheirIdentifiers)
{
    // The title is "L'Étranger" in percent-encoded UTF-8; the request seen by Open Library is
    // later compared with the decoded text.
    const auto found = get("/api/integrations/search_unified?title=L%27%C3%89tranger&author=Camus"
                           "&lang=fr,en");
    ASSERT_EQ(found.status, 200) << found.text;
    ASSERT_TRUE(found.body.is_array());
    // Two records from Open Library and one from Inventaire.
    ASSERT_EQ(found.body.size(), 3u); // Google Books is off; the record without a key is skipped

    // The French edition that matches the title and has a cover and an ISBN ranks first, ahead
    // of the service's own first answer.
    const auto& best = found.body[0];
    EXPECT_EQ(best["title"], "L'Étranger");
    EXPECT_EQ(best["source"], "Open Library");
    EXPECT_EQ(best["source_data"],
              ordered_json({{"source", "openlibrary"}, {"key", "/works/OL1W"}}));
    // The 13-digit form is chosen although the record lists 2070360024 first.
    EXPECT_EQ(best["isbn"], "9782070360024");
    EXPECT_EQ(best["publication_year"], 1942);
    EXPECT_EQ(best["cover_url"], fake.base("/covers") + "/b/id/101-M.jpg");
    // Starts above any score expected here, so the first item passes. Equal scores in a row are
    // allowed; only a rise is an error.
    double previous = 1e9;
    for (const auto& item : found.body) {
        EXPECT_LE(item["relevance_score"].get<double>(), previous);
        previous = item["relevance_score"].get<double>();
    }
    // Looked up by source, because the test fixes the place of the best result only, not the rank
    // of this one.
    const auto inventaire =
        std::find_if(found.body.begin(), found.body.end(),
                     [](const auto& item) { return item["source"] == "Inventaire"; });
    ASSERT_NE(inventaire, found.body.end());
    EXPECT_EQ((*inventaire)["source_data"],
              ordered_json({{"source", "inventaire"}, {"uri", "wd:Q184008"}}));

    // What the services were asked.
    EXPECT_EQ(param("/ol/", "title"), "L'Étranger");
    EXPECT_EQ(param("/ol/", "author"), "Camus");
    EXPECT_EQ(param("/ol/", "limit"), "20");
    // Of the two languages given as "fr,en", the first is what Inventaire is asked for.
    EXPECT_EQ(param("/inv/", "lang"), "fr");
    EXPECT_EQ(param("/gb/", "q"), "<no request>");
}

TEST_F(OnlineCatalogueRoutes, SourceAndCompletionNarrowTheSearch)
{
    // A chosen source is asked alone, even one switched off.
    const auto google = get("/api/integrations/search_unified?title=x&source=google_books");
    ASSERT_EQ(google.status, 200);
    ASSERT_EQ(google.body.size(), 1u);
    EXPECT_EQ(google.body[0]["source_data"],
              ordered_json({{"source", "google_books"}, {"id", "gb1"}}));
    EXPECT_EQ(google.body[0]["isbn"], "9782070360024");
    EXPECT_EQ(google.body[0]["publication_year"], 1990);
    // The fake keeps what it has seen, so this covers the whole test so far: no request has gone
    // to Open Library.
    EXPECT_EQ(param("/ol/", "title"), "<no request>");

    // A catalogue that answers nothing usable gives an empty list.
    EXPECT_EQ(get("/api/integrations/search_unified?title=x&source=bnf").body,
              ordered_json::array());
    // An unknown source is treated like one without results, not as a bad request.
    EXPECT_EQ(get("/api/integrations/search_unified?title=x&source=elsewhere").body,
              ordered_json::array());
    EXPECT_EQ(get("/api/integrations/search_unified?q=camus&autocomplete=true").status, 200);
    // `param` reads the latest request, which is the completion just made. It asks for 5 records
    // where a full search asks for 20.
    EXPECT_EQ(param("/ol/", "limit"), "5");
    EXPECT_EQ(param("/ol/", "q"), "camus");

    // Without a title or free text there is nothing to search for. The second request shows that a
    // language and the completion flag do not make up for that.
    EXPECT_EQ(get("/api/integrations/search_unified").status, 400);
    EXPECT_EQ(get("/api/integrations/search_unified?autocomplete=true&lang=fr").status, 400);
}

TEST_F(OnlineCatalogueRoutes, CataloguesThatFailGiveAnEmptyList)
{
    // The two sources that are switched on fail in different ways, one with an error status and
    // one with an unreadable body. Neither may turn the search itself into an error.
    fake.on("/ol/search.json", "", FakeCatalogues::Mode::ServerError);
    fake.on("/inv/api/search", "", FakeCatalogues::Mode::Garbage);
    const auto found = get("/api/integrations/search_unified?q=camus");
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.body, ordered_json::array());
}

TEST_F(OnlineCatalogueRoutes, NationalLibrarySearchGivesItsRecordsWithTheirPages)
{
    namespace bnf = vellumora::testing::bnf;
    fake.on("/bnf/api/SRU",
            bnf::answer(bnf::record("ark:/12148/cb35000001a", bnf::kNovelFields, 1) +
                            bnf::record("ark:/12148/cb35000002b", bnf::kSeveralIsbnFields, 2),
                        2));
    const auto found = get("/api/integrations/search_unified?title=%C3%A9tranger&author=camus"
                           "&lang=fr&source=bnf&autocomplete=true");
    ASSERT_EQ(found.status, 200) << found.text;
    ASSERT_EQ(found.body.size(), 2u);
    const auto& novel = found.body[0];
    EXPECT_EQ(novel["title"], "L'Étranger");
    // Several authors are joined into one string here, whereas the look-up answers them as a list.
    EXPECT_EQ(novel["author"], "Albert Camus, Jean Grenier");
    EXPECT_EQ(novel["isbn"], "9782070368228");
    EXPECT_EQ(novel["publisher"], "Gallimard");
    EXPECT_EQ(novel["publication_year"], 1972);
    EXPECT_EQ(novel["language"], "fre");
    EXPECT_EQ(novel["source"], "BNF");
    EXPECT_FALSE(novel.contains("cover_url"));
    EXPECT_EQ(novel["source_data"],
              ordered_json({{"source", "bnf"},
                            {"bnf_uri", "http://catalogue.bnf.fr/ark:/12148/cb35000001a"}}));
    // A record without a permalink links to its identifier on the catalogue.
    EXPECT_EQ(found.body[1]["source_data"]["bnf_uri"],
              fake.base("/bnf") + "/ark:/12148/cb35000002b");
    EXPECT_EQ(found.body[1]["isbn"], "9782253000027");

    // Title and author become two quoted conditions joined with "and", the title already decoded
    // from its percent-encoded form.
    EXPECT_EQ(param("/bnf/", "query"), R"(bib.title all "étranger" and bib.author all "camus")");
    EXPECT_EQ(param("/bnf/", "maximumRecords"), "5");
    EXPECT_EQ(param("/ol/", "title"), "<no request>");

    // Switched off (the fixture's sources), it is not asked when no source is chosen.
    const auto asked = fake.seen("/bnf/").size();
    EXPECT_EQ(get("/api/integrations/search_unified?q=camus").status, 200);
    // The earlier search is still among the recorded requests, so the count is compared with its
    // value before the call instead of with zero.
    EXPECT_EQ(fake.seen("/bnf/").size(), asked);
}

TEST_F(OnlineCatalogueRoutes, IsbnKnownOnlyToTheNationalLibraryIsFoundOnceItIsSwitchedOn)
{
    namespace bnf = vellumora::testing::bnf;
    // The installation's own choice, as the settings page stores it.
    SearchSources::setProvider(nullptr);
    // Open Library now knows nothing, so a hit can come only from the national library.
    fake.on("/ol/api/books", "{}");
    fake.on("/bnf/api/SRU",
            bnf::answer(bnf::record("ark:/12148/cb35000002b", bnf::kSeveralIsbnFields), 1));
    // Saves the choice through the API, as a client would. The assertion leaves only the lambda
    // when it fails; the test itself goes on.
    const auto switchBnf = [this](bool on) {
        const auto saved =
            send("PUT", "/api/profile", ordered_json{{"fallback_preferences", {{"bnf", on}}}});
        ASSERT_EQ(saved.status, 200) << saved.text;
    };

    switchBnf(false);
    EXPECT_EQ(get("/api/lookup/978-2-253-00002-7?lang=fr").status, 404);
    // The 404 alone could also mean that the library was asked and its record ignored. This rules
    // that out.
    EXPECT_TRUE(fake.seen("/bnf/").empty());

    // The same look-up now succeeds in the same run, so the stored choice has to be read anew for
    // later look-ups and not once at start.
    switchBnf(true);
    const auto found = get("/api/lookup/978-2-253-00002-7?lang=fr");
    ASSERT_EQ(found.status, 200) << found.text;
    EXPECT_EQ(found.body["isbn"], "9782253000027");
    EXPECT_EQ(found.body["title"], "Contes du lundi");
    EXPECT_EQ(found.body["authors"], ordered_json({"Alphonse Daudet"}));
    EXPECT_EQ(found.body["publisher"], "Le Livre de poche");
    EXPECT_EQ(found.body["publication_year"], 2019);
    EXPECT_EQ(found.body["page_count"], 345);
    // The look-up keeps the key and sets it to null when there is no cover, unlike the search,
    // which leaves `cover_url` out.
    EXPECT_EQ(found.body["cover_url"], nullptr);
    EXPECT_EQ(param("/bnf/", "query"), R"(bib.isbn all "9782253000027")");
}
