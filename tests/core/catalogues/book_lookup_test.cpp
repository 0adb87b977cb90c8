// Book metadata and cover look-ups through the C exports, against loopback stand-ins that answer
// in the services' own shapes (JSON, and the national library's SRU XML).

#include "catalogues/bnf_answers.h"
#include "catalogues/fake_catalogues.h"
#include "core/catalogues/catalogue_settings.h"
#include "core/catalogues/search_sources.h"
#include "protocol/calls/book_calls.h"
#include "support/core_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vellumora;
namespace vt = vellumora::testing;
using core::catalogues::CatalogueSettings;
using core::catalogues::SearchSources;
using vt::closedPort;
using vt::FakeCatalogues;
using Clock = std::chrono::steady_clock;

namespace {

// Passed to fake.settings as the time a look-up may take. Together with kSlack, one bounded call
// must be back within 1500 ms.
constexpr auto kBudget = std::chrono::milliseconds(800);
// What a bounded call may take beyond its budget (thread start-up, reply delivery).
constexpr auto kSlack = std::chrono::milliseconds(700);

// The scripted Open Library and Inventaire answers are keyed by this number, so it cannot be
// changed without changing them too.
const char* kIsbn = "9782070368228";

// The year has to be taken out of "March 1972", and of the two covers the tests expect the large
// one. There is no summary, which leaves a gap for another service to fill.
const char* kOpenLibraryEdition = R"({"ISBN:9782070368228": {
    "key": "/books/OL1M", "title": "L'Étranger",
    "authors": [{"url": "https://openlibrary.org/authors/OL1A", "name": "Albert Camus"}],
    "publishers": [{"name": "Gallimard"}], "publish_date": "March 1972",
    "number_of_pages": 186,
    "cover": {"small": "https://covers.example/b/id/7-S.jpg",
              "large": "https://covers.example/b/id/7-L.jpg"}}})";

// Publisher, year and page count differ from Open Library's on purpose for the checks: "Folio",
// 1990 or 184 in a result shows that Google Books supplied it. Both items share one thumbnail, so
// their covers must come out as a single one.
const char* kGoogleVolume = R"({"kind": "books#volumes", "totalItems": 2, "items": [
    {"kind": "books#volume", "id": "gb1", "volumeInfo": {
        "title": "L'étranger", "authors": ["Albert Camus"], "publisher": "Folio",
        "publishedDate": "1990-05-01", "description": "Meursault, un employé de bureau.",
        "pageCount": 184,
        "imageLinks": {
            "smallThumbnail": "http://books.google.com/books/content?id=gb1&printsec=frontcover&img=1&zoom=5&edge=curl&source=gbs_api",
            "thumbnail": "http://books.google.com/books/content?id=gb1&printsec=frontcover&img=1&zoom=1&edge=curl&source=gbs_api"}}},
    {"kind": "books#volume", "id": "gb1", "volumeInfo": {
        "title": "L'étranger",
        "imageLinks": {"thumbnail": "http://books.google.com/books/content?id=gb1&printsec=frontcover&img=1&zoom=1&edge=curl&source=gbs_api"}}}]})";

// The author is two steps from the edition: P629 leads to the work Q184008, whose P50 leads to
// Q34670. The publisher is one step away, through P123. Its French and English labels differ,
// which lets a test see the language chosen, while the author has a French label only.
const char* kInventaireEdition = R"({"entities": {
    "isbn:9782070368228": {"uri": "isbn:9782070368228", "type": "edition",
        "labels": {"fromclaims": "L'Étranger"},
        "claims": {"wdt:P212": ["978-2-07-036822-8"], "wdt:P1476": ["L'Étranger"],
                   "wdt:P629": ["wd:Q184008"], "wdt:P123": ["wd:Q3283111"],
                   "wdt:P577": ["1972-01-01"], "wdt:P1104": [186],
                   "invp:P2": ["aa11"]},
        "image": {"url": "/img/entities/aa11"}},
    "wd:Q184008": {"uri": "wd:Q184008", "type": "work",
        "labels": {"fr": "L'Étranger", "en": "The Stranger"},
        "claims": {"wdt:P50": ["wd:Q34670"]}},
    "wd:Q34670": {"uri": "wd:Q34670", "type": "human", "labels": {"fr": "Albert Camus"}},
    "wd:Q3283111": {"uri": "wd:Q3283111", "type": "publisher",
        "labels": {"fr": "Éditions Gallimard", "en": "Gallimard"}}},
    "redirects": {}})";

// The second work has no cover_i, so three results give two covers.
const char* kOpenLibrarySearch = R"({"numFound": 3, "start": 0, "docs": [
    {"key": "/works/OL1W", "title": "L'Étranger", "author_name": ["Albert Camus"], "cover_i": 101},
    {"key": "/works/OL2W", "title": "L'Étranger, annoté"},
    {"key": "/works/OL3W", "title": "The Stranger", "cover_i": 102}]})";

// Only the first result has an image; the second must add no cover.
const char* kInventaireSearch = R"({"results": [
    {"id": "Q184008", "type": "works", "uri": "wd:Q184008", "label": "L'Étranger",
     "image": "/img/entities/bb22", "_score": 10},
    {"id": "Q1", "type": "works", "uri": "wd:Q1", "label": "Other"}], "total": 2})";

class BookLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Also undoes the limits or addresses that an earlier test of this fixture may have left
        // behind.
        CatalogueSettings::set(fake.settings(kBudget));
        useSources(true, true, true);
    }

    void TearDown() override { SearchSources::setProvider(nullptr); }

    // The national library is off unless asked for, so tests of the other three services see no
    // requests or fields from it.
    static void useSources(bool openLibrary, bool inventaire, bool google, bool bnf = false)
    {
        SearchSources sources;
        sources.openLibrary = openLibrary;
        sources.inventaire = inventaire;
        sources.googleBooks = google;
        sources.bnf = bnf;
        sources.googleBooksApiKey = "test-key";
        // The provider keeps its own copy of sources, because it is called after this function has
        // returned.
        SearchSources::setProvider([sources] { return sources; });
    }

    // Scripts the three JSON services but not the SRU one. A test that wants one path to differ
    // calls fake.on for it again afterwards.
    void scriptEverything()
    {
        fake.on("/ol/api/books", kOpenLibraryEdition);
        fake.on("/gb/books/v1/volumes", kGoogleVolume);
        fake.on("/inv/api/entities", kInventaireEdition);
        fake.on("/ol/search.json", kOpenLibrarySearch);
        fake.on("/inv/api/search", kInventaireSearch);
    }

    // Gives nullopt when no record is found, but throws CoreReplyError when the core replies with
    // an error. Passing nullopt as lang tests a request without a language.
    std::optional<protocol::CoreBookMetadata> lookup(const std::string& isbn,
                                                     std::optional<std::string> lang = "en")
    {
        return core.call<protocol::LookupBookMetadata>(isbn, std::move(lang));
    }

    FakeCatalogues fake;
    vt::CoreHarness core;
};

// The marker "<absent>" keeps a parameter that was not sent apart from one sent empty.
std::string param(const FakeCatalogues::Seen& seen, const std::string& key)
{
    const auto it = seen.params.find(key);
    return it == seen.params.end() ? "<absent>" : it->second;
}

namespace bnf = vellumora::testing::bnf;
const char* kSru = "/bnf/api/SRU";

} // namespace

TEST_F(BookLookup, MetadataComesFromTheFirstServiceThatKnowsTheIsbnCompletedByTheOthers)
{
    scriptEverything();
    // The hyphens are only in the input: the requests checked below carry the 13 bare digits.
    const auto m = lookup("978-2-07-036822-8");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title, "L'Étranger");
    EXPECT_EQ(m->author, "Albert Camus");
    EXPECT_EQ(m->publisher, "Gallimard");
    EXPECT_EQ(m->publicationYear, "1972");
    EXPECT_EQ(m->coverUrl, "https://covers.example/b/id/7-L.jpg");
    // Google Books says 184. A field the first service filled is not overwritten by a later one;
    // only gaps are filled.
    EXPECT_EQ(m->pageCount, 186u);
    // Open Library has no summary for this edition; Google Books has one.
    EXPECT_EQ(m->summary, "Meursault, un employé de bureau.");

    const auto ol = fake.seen("/ol/");
    ASSERT_EQ(ol.size(), 1u);
    EXPECT_EQ(param(ol[0], "bibkeys"), "ISBN:9782070368228");
    EXPECT_EQ(param(ol[0], "jscmd"), "data");
    const auto gb = fake.seen("/gb/");
    ASSERT_EQ(gb.size(), 1u);
    EXPECT_EQ(param(gb[0], "q"), "isbn:9782070368228");
    // The user's key goes to Google Books and nowhere else.
    EXPECT_EQ(param(gb[0], "key"), "test-key");
    for (const auto& other : {ol[0], fake.seen("/inv/").at(0)})
        EXPECT_EQ(param(other, "key"), "<absent>");
}

TEST_F(BookLookup, InventaireNamesAuthorAndPublisherInTheAskedLanguage)
{
    scriptEverything();
    // With Inventaire alone, no other service can supply a field that it failed to resolve.
    useSources(false, true, false);
    const auto fr = lookup(kIsbn, "fr");
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->title, "L'Étranger");
    EXPECT_EQ(fr->author, "Albert Camus");
    EXPECT_EQ(fr->publisher, "Éditions Gallimard");
    EXPECT_EQ(fr->publicationYear, "1972");
    EXPECT_EQ(fr->pageCount, 186u);
    // The answer holds only the path /img/entities/aa11, so the service's own base address has to
    // be put in front.
    EXPECT_EQ(fr->coverUrl, fake.base("/inv") + "/img/entities/aa11");
    EXPECT_EQ(lookup(kIsbn, "en")->publisher, "Gallimard");
    // Without a language the English label is used, and an unknown one falls back the same way.
    EXPECT_EQ(lookup(kIsbn, std::nullopt)->publisher, "Gallimard");
    // This author has neither an "xx" nor an English label, so the French one is used rather than
    // leaving the author out.
    EXPECT_EQ(lookup(kIsbn, "xx")->author, "Albert Camus");

    const auto inv = fake.seen("/inv/");
    ASSERT_FALSE(inv.empty());
    EXPECT_EQ(param(inv[0], "uris"), "isbn:9782070368228");
    // The work, the author and the publisher are asked for along with the edition, so that one
    // answer can hold the whole chain.
    EXPECT_EQ(param(inv[0], "relatives"), "wdt:P629|wdt:P50|wdt:P123");
}

TEST_F(BookLookup, UnknownIsbnIsAnAbsentRecord)
{
    fake.on("/ol/api/books", "{}");
    fake.on("/gb/books/v1/volumes", R"({"kind": "books#volumes", "totalItems": 0})");
    fake.on("/inv/api/entities",
            R"({"entities": {}, "redirects": {}, "notFound": ["isbn:9780000000002"]})");
    // The raw call fixes the exact bytes of an absent record, which the typed look-up would hide
    // behind nullopt.
    const auto reply = core.callRaw(protocol::LookupBookMetadata::functionId, [] {
        wire::VectorWriter w(8);
        protocol::encodeAll(w, std::string("9780000000002"), std::optional<std::string>("en"));
        return w.take();
    }());
    EXPECT_EQ(reply, (std::vector<std::uint8_t>{0x00, 0x00}));
    // Nothing that looks like an ISBN is not sent anywhere.
    EXPECT_FALSE(lookup("not an isbn"));
    // One request to each of the three services, all from the raw call above. The second look-up
    // must add none.
    EXPECT_EQ(fake.seen("/").size(), 3u);
}

TEST_F(BookLookup, FailingOrSlowServicesGiveNothingWithinTheBudget)
{
    struct Case
    {
        const char* name;
        FakeCatalogues::Mode mode;
    };
    for (const Case c : {Case{"status 500", FakeCatalogues::Mode::ServerError},
                         Case{"not JSON", FakeCatalogues::Mode::Garbage},
                         Case{"slow", FakeCatalogues::Mode::Slow}}) {
        SCOPED_TRACE(c.name);
        // Covers the ISBN paths and the title search paths, since the three calls below use both
        // kinds.
        for (const char* path : {"/ol/api/books", "/gb/books/v1/volumes", "/inv/api/entities",
                                 "/ol/search.json", "/inv/api/search"})
            fake.on(path, "{}", c.mode);

        auto started = Clock::now();
        // A service that answers badly or too slowly still leads to an absent record. An error
        // reply would throw here and fail the test; that is kept for catalogues that cannot be
        // reached.
        EXPECT_FALSE(lookup(kIsbn));
        EXPECT_TRUE(core.call<protocol::SearchAllCoversForBook>(std::string(kIsbn)).empty());
        EXPECT_TRUE(core.call<protocol::SearchAllCoversByTitle>(std::string("L'Étranger"),
                                                                std::optional<std::string>(),
                                                                std::optional<bool>(true))
                        .empty());
        // Three calls run one after another, each allowed 1500 ms, so the whole must stay under
        // 4500 ms.
        EXPECT_LT(Clock::now() - started, 3 * (kBudget + kSlack));
    }
}

TEST_F(BookLookup, AServiceThatFailsLeavesTheOthersAnswer)
{
    struct Case
    {
        const char* name;
        // Gets both the fake and a copy of the settings, because some failures are scripted in the
        // answer and others come from a limit or an address.
        std::function<void(FakeCatalogues&, CatalogueSettings&)> breakOpenLibrary;
    };
    const std::vector<Case> cases = {
        {"status 500",
         [](FakeCatalogues& f, CatalogueSettings&) {
             f.on("/ol/api/books", kOpenLibraryEdition, FakeCatalogues::Mode::ServerError);
         }},
        {"not JSON",
         [](FakeCatalogues& f, CatalogueSettings&) {
             f.on("/ol/api/books", "", FakeCatalogues::Mode::Garbage);
         }},
        {"answer too large",
         [](FakeCatalogues& f, CatalogueSettings& s) {
             // The limit applies to the settings as a whole, so it has to stay above the size of
             // the Google Books answer, which must still get through. The body below has over 8000
             // characters and exceeds it.
             s.maxResponseBytes = 4000;
             f.on("/ol/api/books", R"({"ISBN:9782070368228": {"title": "L'Étranger", "notes": ")" +
                                       std::string(8000, 'x') + R"("}})");
         }},
        {"slow",
         [](FakeCatalogues& f, CatalogueSettings&) {
             f.on("/ol/api/books", kOpenLibraryEdition, FakeCatalogues::Mode::Slow);
         }},
        {"unreachable",
         [](FakeCatalogues&, CatalogueSettings& s) {
             s.openLibraryUrl = "http://127.0.0.1:" + std::to_string(closedPort());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptEverything();
        // Inventaire knows nothing here, so with Open Library broken the book can only come from
        // Google Books.
        fake.on("/inv/api/entities", R"({"entities": {}})");
        auto settings = CatalogueSettings::current();
        // Put back at the end of each round; otherwise the small size limit or the closed port
        // would carry over into the next case.
        const auto saved = settings;
        c.breakOpenLibrary(fake, settings);
        CatalogueSettings::set(settings);

        const auto started = Clock::now();
        const auto m = lookup(kIsbn);
        // Holds for the slow case too: waiting for Open Library must not use up the time in which
        // the Google Books answer is returned.
        EXPECT_LT(Clock::now() - started, kBudget + kSlack);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->publisher, "Folio"); // Google Books' edition
        EXPECT_EQ(m->publicationYear, "1990");
        CatalogueSettings::set(saved);
    }
}

TEST_F(BookLookup, NoCatalogueReachedIsAnErrorNotAnAbsentRecord)
{
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort());
    fake.on("/gb/books/v1/volumes", R"({"kind": "books#volumes", "totalItems": 0})");
    fake.on("/inv/api/entities", R"({"entities": {}})");
    struct Case
    {
        const char* name;
        bool googleReachable;
        bool anySource;
        bool offline;
    };
    // An error is due only if catalogues were asked and none was reached. One that answers
    // "nothing known" is enough for an absent record, and so is having none switched on, since
    // then nothing was tried.
    for (const Case c : {Case{"every catalogue unreachable", false, true, true},
                         Case{"one answers it knows nothing", true, true, false},
                         Case{"no catalogue switched on", false, false, false}}) {
        SCOPED_TRACE(c.name);
        // Starts from fresh settings each round, so a Google Books address closed in one case is
        // open again in the next.
        auto settings = fake.settings(kBudget);
        settings.openLibraryUrl = closed;
        settings.inventaireUrl = closed;
        if (!c.googleReachable)
            settings.googleBooksUrl = closed;
        CatalogueSettings::set(settings);
        useSources(c.anySource, c.anySource, c.anySource);
        if (!c.offline) {
            EXPECT_FALSE(lookup(kIsbn));
            continue;
        }
        try {
            lookup(kIsbn);
            // Reached only if lookup returned instead of throwing.
            ADD_FAILURE() << "an offline look-up answered";
        } catch (const vt::CoreReplyError& e) {
            EXPECT_EQ(e.action, 1);
            EXPECT_STREQ(e.what(), "You seem to be offline: no catalogue could be reached");
        }
    }
}

TEST_F(BookLookup, CoversForAnIsbnComeInServiceOrderOnceEachWithTheirBadges)
{
    scriptEverything();
    // A 10-digit number may end in X. It is sent to Open Library as 207036822X, without hyphens
    // and not converted to 13 digits.
    const auto covers = core.call<protocol::SearchAllCoversForBook>(std::string("2-07-036822-X"));
    std::vector<std::string> urls;
    std::vector<std::string> badges;
    for (const auto& c : covers) {
        urls.push_back(c.url);
        badges.push_back(vt::badgeOf(c.source));
    }
    // The Google Books address is changed on the way: http becomes https and edge=curl is dropped.
    // Its two items lead to the same address, which is listed once.
    EXPECT_EQ(urls,
              (std::vector<std::string>{
                  "https://covers.example/b/id/7-L.jpg", fake.base("/inv") + "/img/entities/aa11",
                  "https://books.google.com/books/"
                  "content?id=gb1&printsec=frontcover&img=1&zoom=1&source=gbs_api"}));
    EXPECT_EQ(badges, (std::vector<std::string>{"OL", "INV", "GB"}));
    EXPECT_EQ(param(fake.seen("/ol/").at(0), "bibkeys"), "ISBN:207036822X");

    // Google Books off: its covers are not asked for.
    useSources(true, true, false);
    // The fake's record of requests keeps growing, so the count before the call is compared with
    // the count after it.
    const auto before = fake.seen("/gb/").size();
    // One cover from Open Library and one from Inventaire.
    EXPECT_EQ(core.call<protocol::SearchAllCoversForBook>(std::string(kIsbn)).size(), 2u);
    EXPECT_EQ(fake.seen("/gb/").size(), before);
}

// A service's answer may not send this machine into its own network: a cover on a private or
// link-local host is left out, one on the service's own host stays.
TEST_F(BookLookup, CoversIntoThisMachinesNetworkAreLeftOut)
{
    scriptEverything();
    std::string edition = kOpenLibraryEdition;
    edition.replace(edition.find("https://covers.example/b/id/7-L.jpg"),
                    std::string("https://covers.example/b/id/7-L.jpg").size(),
                    "http://192.168.1.1/cgi-bin/reboot");
    fake.on("/ol/api/books", edition);
    std::string volume = kGoogleVolume;
    // Ends because the replacement does not contain the searched text. Each thumbnail address must
    // change, or one ordinary Google Books cover would remain in the list.
    for (auto at = volume.find("http://books.google.com"); at != std::string::npos;
         at = volume.find("http://books.google.com"))
        volume.replace(at, std::string("http://books.google.com").size(), "http://169.254.169.254");
    fake.on("/gb/books/v1/volumes", volume);

    std::vector<std::string> urls;
    for (const auto& c : core.call<protocol::SearchAllCoversForBook>(std::string(kIsbn)))
        urls.push_back(c.url);
    EXPECT_EQ(urls, std::vector<std::string>{fake.base("/inv") + "/img/entities/aa11"});
    const auto found = lookup(kIsbn);
    ASSERT_TRUE(found);
    // A refused cover counts as missing: the book takes the next service's cover instead of ending
    // up without one.
    EXPECT_EQ(found->coverUrl, fake.base("/inv") + "/img/entities/aa11");
}

TEST_F(BookLookup, CoversByTitleAskGoogleBooksOnlyWhenTheExtraSourceIsWanted)
{
    scriptEverything();
    // Google Books stays off for the whole test, so the call with true further down shows that the
    // extra flag asks it despite the switch.
    useSources(true, true, false);
    const auto title = std::string("L'Étranger");
    const auto author = std::optional<std::string>("Albert Camus");

    const auto plain =
        core.call<protocol::SearchAllCoversByTitle>(title, author, std::optional<bool>(false));
    std::vector<std::string> urls;
    for (const auto& c : plain)
        urls.push_back(c.url);
    // Open Library's cover numbers 101 and 102 are made into large-size addresses on the covers
    // host. Results without a cover number or image are passed over.
    EXPECT_EQ(urls, (std::vector<std::string>{fake.base("/covers") + "/b/id/101-L.jpg",
                                              fake.base("/covers") + "/b/id/102-L.jpg",
                                              fake.base("/inv") + "/img/entities/bb22"}));
    EXPECT_TRUE(fake.seen("/gb/").empty());
    const auto ol = fake.seen("/ol/").at(0);
    EXPECT_EQ(param(ol, "title"), title);
    EXPECT_EQ(param(ol, "author"), "Albert Camus");

    const auto extra =
        core.call<protocol::SearchAllCoversByTitle>(title, author, std::optional<bool>(true));
    // The three covers from before plus one from Google Books, whose two volumes share a
    // thumbnail.
    ASSERT_EQ(extra.size(), 4u);
    EXPECT_EQ(vt::badgeOf(extra.back().source), "GB");
    const auto gb = fake.seen("/gb/");
    ASSERT_EQ(gb.size(), 1u);
    EXPECT_EQ(param(gb[0], "q"), "intitle:L'Étranger inauthor:Albert Camus");

    // A blank title asks nobody.
    const auto asked = fake.seen("/").size();
    EXPECT_TRUE(core.call<protocol::SearchAllCoversByTitle>(std::string("  "), author,
                                                            std::optional<bool>(true))
                    .empty());
    EXPECT_EQ(fake.seen("/").size(), asked);
}

TEST_F(BookLookup, BnfIsbnIsAskedOfTheSruServiceAndItsRecordFillsTheBook)
{
    useSources(false, false, false, true);
    fake.on(kSru, bnf::answer(bnf::record("ark:/12148/cb35000001a", bnf::kNovelFields), 1));
    const auto m = lookup("978-2-07-036822-8");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title, "L'Étranger");
    // A record with several authors gives them joined by a comma, in the record's order.
    EXPECT_EQ(m->author, "Albert Camus, Jean Grenier");
    EXPECT_EQ(m->publisher, "Gallimard");
    EXPECT_EQ(m->publicationYear, "1972");
    EXPECT_EQ(m->pageCount, 186u);
    EXPECT_EQ(m->summary, "Meursault, employé de bureau à Alger, & le soleil.");
    // The record supplies no cover, and with the other services off nothing else can.
    EXPECT_FALSE(m->coverUrl);

    const auto asked = fake.seen("/bnf/").at(0);
    EXPECT_EQ(param(asked, "operation"), "searchRetrieve");
    EXPECT_EQ(param(asked, "version"), "1.2");
    EXPECT_EQ(param(asked, "query"), R"(bib.isbn all "9782070368228")");
    EXPECT_EQ(param(asked, "recordSchema"), "unimarcxchange");

    // Switched off, the service is not asked.
    useSources(false, false, false, false);
    EXPECT_FALSE(lookup("9782070368228"));
    // Still the single request from the first look-up.
    EXPECT_EQ(fake.seen("/bnf/").size(), 1u);
}

TEST_F(BookLookup, BnfTheRecordCarryingTheIsbnWinsOverTheFirst)
{
    useSources(false, false, false, true);
    // Both records are usable and the novel comes first. The asked number is the second ISBN of
    // the second record, so choosing by position, or by a record's first ISBN alone, would give
    // the wrong book.
    fake.on(kSru, bnf::answer(bnf::record("ark:/12148/cb1", bnf::kNovelFields, 1) +
                                  bnf::record("ark:/12148/cb2", bnf::kSeveralIsbnFields, 2),
                              2));
    const auto m = lookup("9782253000027");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title, "Contes du lundi");
    EXPECT_EQ(m->publisher, "Le Livre de poche");
    EXPECT_EQ(m->pageCount, 345u);
}

TEST_F(BookLookup, BnfFieldsOtherServicesLackAreCompletedFromTheRecord)
{
    useSources(true, false, false, true);
    // Publisher and page count are left out here, so those two can only come from the library's
    // record. The author is present and must stay as it is, without the record's second name.
    fake.on("/ol/api/books", R"({"ISBN:9782070368228": {"title": "L'Étranger",
        "authors": [{"name": "Albert Camus"}], "cover": {"large": "https://covers.example/7-L.jpg"}}})");
    fake.on(kSru, bnf::answer(bnf::record("ark:/12148/cb35000001a", bnf::kNovelFields), 1));
    const auto m = lookup("9782070368228");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->author, "Albert Camus"); // Open Library answers first
    EXPECT_EQ(m->coverUrl, "https://covers.example/7-L.jpg");
    EXPECT_EQ(m->publisher, "Gallimard");
    EXPECT_EQ(m->pageCount, 186u);
}

TEST_F(BookLookup, BnfUnusableAnswersGiveNothingWithinTheBudget)
{
    useSources(false, false, false, true);
    struct Case
    {
        const char* name;
        std::string body;
        FakeCatalogues::Mode mode;
        std::size_t maxBytes;
    };
    // A good answer, reused in several cases so that only the status, the size limit or the delay
    // can make the look-up fail.
    const auto novel = bnf::answer(bnf::record("ark:/12148/cb35000001a", bnf::kNovelFields), 1);
    const std::vector<Case> cases = {
        {"no record", bnf::noRecord(), FakeCatalogues::Mode::Json, 4u << 20},
        {"status 500", novel, FakeCatalogues::Mode::ServerError, 4u << 20},
        {"malformed", "", FakeCatalogues::Mode::Garbage, 4u << 20},
        {"oversized", novel, FakeCatalogues::Mode::Json, novel.size() / 2},
        {"slow", novel, FakeCatalogues::Mode::Slow, 4u << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so the small limit of the oversized answer does not reach the
        // slow one.
        auto settings = fake.settings(kBudget);
        settings.maxResponseBytes = c.maxBytes;
        settings.readTimeout = std::chrono::seconds(10); // only the budget cuts a slow answer
        CatalogueSettings::set(settings);
        fake.on(kSru, c.body, c.mode);
        const auto started = Clock::now();
        EXPECT_FALSE(lookup("9782070368228"));
        EXPECT_LT(Clock::now() - started, kBudget + kSlack);
    }
}

TEST(CatalogueSettings, EnvironmentOverridesTheServiceAddressesAndTimeOuts)
{
    // The environment is the whole program's: what this test sets goes again when it ends.
    struct Unset
    {
        // A destructor, so the variables are removed however the test is left.
        ~Unset()
        {
            for (const char* name : {"VELLUMORA_OPENLIBRARY_URL", "VELLUMORA_CATALOGUE_BUDGET_MS",
                                     "VELLUMORA_CATALOGUE_READ_TIMEOUT_MS", "VELLUMORA_BNF_URL"})
                ::unsetenv(name);
        }
    } unset;
    ::setenv("VELLUMORA_OPENLIBRARY_URL", "http://127.0.0.1:9/ol", 1);
    ::setenv("VELLUMORA_CATALOGUE_BUDGET_MS", "250", 1);
    ::setenv("VELLUMORA_CATALOGUE_READ_TIMEOUT_MS", "soon", 1);
    ::setenv("VELLUMORA_BNF_URL", "http://127.0.0.1:9/bnf", 1);
    const auto s = CatalogueSettings::fromEnvironment();
    EXPECT_EQ(s.openLibraryUrl, "http://127.0.0.1:9/ol");
    EXPECT_EQ(s.bnfUrl, "http://127.0.0.1:9/bnf");
    EXPECT_EQ(s.lookupBudget, std::chrono::milliseconds(250));
    // "soon" is no number, so the variable is ignored and the default stays. The value is compared
    // with a default-built CatalogueSettings, which keeps this check right if the default changes.
    EXPECT_EQ(s.readTimeout, CatalogueSettings{}.readTimeout);
    // No variable was set for Google Books here, so its built-in address must remain.
    EXPECT_EQ(s.googleBooksUrl, "https://www.googleapis.com");
}
