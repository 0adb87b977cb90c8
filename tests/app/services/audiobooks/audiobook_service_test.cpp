// The audiobook search against a loopback stand-in of the three services: the catalogue's
// attempts, the order of the services, the 7-day memory of a search that found nothing, the search
// over several languages and what a failure leaves behind.

#include "services/audiobooks/audiobook_service.h"

#include "app/services/closed_port.h"
#include "app/support/audiobook_services.h"
#include "support/await_task.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;
using Json = nlohmann::ordered_json;
using Query = std::vector<std::pair<std::string, std::string>>;

namespace {

class AudiobookServiceTest : public ::testing::Test
{
protected:
    AudiobookServiceTest() : service([this] { return now; }, [this] { return allowed; }) {}

    // The catalogue's queries in order, each without the fixed "format" and "extended".
    std::vector<Query> catalogueQueries() const
    {
        // The two fixed parameters are checked here for each request and then left out, so the
        // expected lists of a test hold only what differs from one attempt to the next.
        std::vector<Query> out;
        for (const auto& request : services.requestsTo("librivox")) {
            EXPECT_EQ(request.param("format"), "json");
            EXPECT_EQ(request.param("extended"), "1");
            Query q;
            for (const auto& [k, v] : request.query)
                if (k != "format" && k != "extended")
                    q.emplace_back(k, v);
            out.push_back(q);
        }
        return out;
    }

    // The catalogue answers this book to any query, its chapters from the feed.
    void catalogueHolds(const Json& book, std::string feed = {})
    {
        // The handler runs later, when a request arrives, so it holds its own copy of the book:
        // the parameters of this helper are gone by then.
        services.librivox = [book](const httplib::Request&, httplib::Response& res) {
            res.set_content(AudiobookServices::librivoxAnswer(Json::array({book})),
                            "application/json");
        };
        // With no feed given, a feed handler set earlier stays in place. The redirect test relies
        // on this when it sets its own handler first.
        if (!feed.empty()) {
            services.feed = [feed](const httplib::Request&, httplib::Response& res) {
                res.set_content(feed, "application/rss+xml");
            };
        }
    }

    AudiobookServices services;
    QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(10, 0));
    bool allowed = true;
    AudiobookService service;
};

// The catalogue is asked with ever looser queries until one answers with a fitting book. Here none
// does, so the whole series of attempts shows.
TEST_F(AudiobookServiceTest, CatalogueAttempts)
{
    struct Case
    {
        const char* title;
        // No author and an author without a usable last name are separate cases, but both lead to
        // queries by title alone.
        std::optional<const char*> author;
        std::vector<Query> expected;
    };
    // With an author, the first query has the last name and the title without its article. A title
    // with accents is tried again without them, and the author is dropped last. With no author, a
    // long first word gives one more try, "^Grand". In the last row the trailing space leaves an
    // empty last name, so the only query is the title. The four titles have to differ, as a
    // repeated one would be answered from the memory of searches that found nothing.
    const Case cases[] = {
        {"Les Châteaux",
         "Given Family",
         {{{"author", "Family"}, {"title", "Châteaux"}},
          {{"author", "Family"}, {"title", "Chateaux"}},
          {{"title", "Chateaux"}}}},
        {"Le Grand Voyage", std::nullopt, {{{"title", "Grand Voyage"}}, {{"title", "^Grand"}}}},
        {"The Odd Tale",
         "Family, Given",
         {{{"author", "Given"}, {"title", "Odd Tale"}}, {{"title", "Odd Tale"}}}},
        {"Dune", "Frank Herbert ", {{{"title", "Dune"}}}},
    };
    for (const Case& c : cases) {
        // The recorded requests add up over the whole test, so they are cleared before each row is
        // compared.
        services.clearRequests();
        const auto found = awaitTask(service.searchByTitleAndAuthor(
            1, QString::fromUtf8(c.title),
            c.author ? std::optional(QString::fromUtf8(*c.author)) : std::nullopt,
            QStringLiteral("en")));
        EXPECT_FALSE(found.resource);
        // An empty result is still complete, because each service that was asked gave a proper
        // answer.
        EXPECT_TRUE(found.complete);
        EXPECT_EQ(catalogueQueries(), c.expected) << c.title;
        // English: the French site is not asked, the archive is.
        EXPECT_TRUE(services.requestsTo("litteratureaudio").empty());
        EXPECT_EQ(services.requestsTo("archive").size(), 1u);
    }
}

TEST_F(AudiobookServiceTest, CatalogueHitWithItsChapters)
{
    const std::string feedUrl = services.base().toStdString() + "/lv/rss/52";
    catalogueHolds(AudiobookServices::librivoxBook("52", "The Time Machine", "English", feedUrl),
                   AudiobookServices::feedXml({{"Chapter 1", "http://h/01.mp3", "0:12:05"},
                                               {"Chapter 2", "http://h/02.mp3", "0:10:00"}}));
    LogCapture log;
    const auto found = awaitTask(service.searchByTitleAndAuthor(
        3, "The Time Machine", QStringLiteral("H. G. Wells"), QStringLiteral("en")));
    ASSERT_TRUE(found.resource);
    const AudioResource& r = *found.resource;
    EXPECT_EQ(r.bookId, 3);
    EXPECT_EQ(r.source, AudioSource::librivox);
    EXPECT_EQ(r.sourceId, "52");
    EXPECT_EQ(r.language, "English");
    // This is the total given with the book, not the sum of its chapters, which would be 725 + 600
    // = 1325.
    EXPECT_EQ(r.durationSeconds, 4821);
    EXPECT_EQ(r.rssUrl, QString::fromStdString(feedUrl));
    ASSERT_EQ(r.chapterCount(), 2);
    EXPECT_EQ(r.chapters->at(0).durationSeconds, 725);
    // The catalogue names no audio address for the book, so the first chapter's one serves as the
    // stream.
    EXPECT_EQ(r.streamUrl, "http://h/01.mp3");
    EXPECT_EQ(r.createdAt, now);
    // The first attempt fits, so neither a looser query nor the next service follows.
    EXPECT_EQ(services.requestsTo("librivox").size(), 1u);
    EXPECT_TRUE(services.requestsTo("archive").empty());
    EXPECT_EQ(log.count("[AudiobookService] Found on LibriVox: The Time Machine"), 1);
}

// An answer may not send this machine into its own network: a feed or chapter address on a
// loopback, link-local or private host other than the service's own is dropped, before anything
// is fetched from it.
TEST_F(AudiobookServiceTest, AddressesIntoThisMachinesNetworkAreDropped)
{
    catalogueHolds(AudiobookServices::librivoxBook("52", "The Time Machine", "English",
                                                   "http://192.168.1.1/router/feed"));
    auto found = awaitTask(
        service.searchByTitleAndAuthor(3, "The Time Machine", std::nullopt, QStringLiteral("en")));
    ASSERT_TRUE(found.resource);
    // Only the address is lost. The book itself is still a find, though without a feed it has no
    // chapters and so no stream.
    EXPECT_FALSE(found.resource->rssUrl);
    EXPECT_FALSE(found.resource->hasChapters());
    EXPECT_FALSE(found.resource->streamUrl);

    const std::string feedUrl = services.base().toStdString() + "/lv/rss/53";
    // The rows are a link-local address, a private IPv6 one, a private IPv4 one, a public host and
    // the service's own host. The last is a loopback address and is kept all the same.
    catalogueHolds(AudiobookServices::librivoxBook("53", "The Invisible Man", "English", feedUrl),
                   AudiobookServices::feedXml(
                       {{"Metadata", "http://169.254.169.254/latest/meta-data", ""},
                        {"Router", "http://[fd00::1]/admin.mp3", ""},
                        {"Printer", "http://10.0.0.7/x.mp3", ""},
                        {"Chapter 1", "https://archive.org/download/b/01.mp3", ""},
                        {"Mirror", services.base().toStdString() + "/files/02.mp3", ""}}));
    found = awaitTask(
        service.searchByTitleAndAuthor(4, "The Invisible Man", std::nullopt, QStringLiteral("en")));
    ASSERT_TRUE(found.resource);
    // A chapter with a forbidden address stays in the list with its address blanked, so the others
    // keep their places. The feed reader alone would leave out an item without an address, so the
    // blanking must come after the reading.
    ASSERT_EQ(found.resource->chapterCount(), 5);
    QStringList playable;
    for (const AudioChapter& chapter : *found.resource->chapters)
        playable << chapter.url;
    EXPECT_EQ(playable, (QStringList{"", "", "", "https://archive.org/download/b/01.mp3",
                                     services.base() + "/files/02.mp3"}));
}

TEST_F(AudiobookServiceTest, ServicesInTurnForFrenchOrAnyLanguage)
{
    services.litterature = [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            Json::array({AudiobookServices::litteraturePost(
                            77, "Le Horla",
                            Json{{"stream", "https://h/horla.mp3"}, {"duration", 1500000}})})
                .dump(),
            "application/json");
    };
    const auto french = awaitTask(service.searchByTitleAndAuthor(
        5, "Le Horla", QStringLiteral("Guy de Maupassant"), QStringLiteral("fr")));
    ASSERT_TRUE(french.resource);
    EXPECT_EQ(french.resource->source, AudioSource::litteratureaudio);
    // This site gives milliseconds, here as a number: 1500000 / 1000 = 1500 s.
    EXPECT_EQ(french.resource->durationSeconds, 1500);
    const auto asked = services.requestsTo("litteratureaudio");
    ASSERT_EQ(asked.size(), 1u);
    // The French site gets the full title with its article and the full author, unlike the
    // catalogue, which gets a trimmed title and a last name.
    EXPECT_EQ(asked[0].param("search"), "Le Horla Guy de Maupassant");
    EXPECT_EQ(asked[0].param("per_page"), "5");
    // The French site's hit ends the search before the archive is reached.
    EXPECT_TRUE(services.requestsTo("archive").empty());

    // No language: the French site too; a German search goes from the catalogue to the archive.
    services.clearRequests();
    awaitTask(service.searchByTitleAndAuthor(6, "Faust", std::nullopt, QStringLiteral("de")));
    EXPECT_TRUE(services.requestsTo("litteratureaudio").empty());
    // The same title was just searched in German without success. That memory holds for German
    // only, or this search would send nothing.
    awaitTask(service.searchByTitleAndAuthor(6, "Faust", std::nullopt, std::nullopt));
    EXPECT_EQ(services.requestsTo("litteratureaudio").size(), 1u);
    EXPECT_EQ(services.requestsTo("litteratureaudio")[0].param("search"), "Faust");
}

TEST_F(AudiobookServiceTest, ArchiveQueryKeepsTitleAndAuthorAsTerms)
{
    services.archive = [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(AudiobookServices::archiveAnswer(
                            req, Json::array({Json{{"identifier", "odyssey_butler_librivox"},
                                                   {"title", "The Odyssey"},
                                                   {"runtime", "12:01:30"},
                                                   {"language", "English"}}}))
                            .dump(),
                        "application/json");
    };
    // The title tries to close its group and add a filter, and the author ends in a wildcard. Both
    // must arrive as plain terms.
    const auto found = awaitTask(service.searchAllLanguages(
        8, "Odyssey) OR (mediatype:texts", QStringLiteral("Homer*"), {"en", "eo"}));
    ASSERT_EQ(found.resources.size(), 1u);
    // 12 × 3600 + 1 × 60 + 30 = 43290.
    EXPECT_EQ(found.resources[0]->durationSeconds, 43290);
    EXPECT_EQ(*found.resources[0]->streamUrl,
              services.base() + "/ia/details/odyssey_butler_librivox");
    const auto asked = services.requestsTo("archive");
    // One request covers both languages: their names are joined with OR inside a single group.
    // "eo" has no known name and goes in as the code.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].param("q"), "title:(Odyssey\\) OR \\(mediatype\\:texts) AND mediatype:audio "
                                   "AND creator:(Homer\\*) AND language:(English OR eo)");
    EXPECT_EQ(asked[0].param("output"), "json");
    EXPECT_EQ(asked[0].param("rows"), "5");
    EXPECT_EQ(asked[0].param("fl[]"), "identifier,title,creator,runtime,language");
}

TEST_F(AudiobookServiceTest, NothingFoundIsRememberedForSevenDays)
{
    LogCapture log;
    awaitTask(service.searchByTitleAndAuthor(1, "Unheard Of", std::nullopt, QStringLiteral("en")));
    const size_t first = services.requests().size();
    EXPECT_EQ(first, 3u); // two catalogue attempts (the title has a long first word), the archive

    now = now.addDays(6);
    // Title and language differ from the first search in case only, and the remembered answer is
    // found again, so neither counts in the key. The log line keeps the text as it was typed.
    const auto again = awaitTask(
        service.searchByTitleAndAuthor(1, "UNHEARD OF", std::nullopt, QStringLiteral("EN")));
    EXPECT_FALSE(again.resource);
    EXPECT_EQ(services.requests().size(), first);
    EXPECT_EQ(log.count("[AudiobookService] Cached not-found for: UNHEARD OF (lang: EN)"), 1);

    // Now exactly seven days have passed, and the entry no longer holds at that very moment: the
    // same three requests go out again.
    now = now.addDays(1);
    awaitTask(service.searchByTitleAndAuthor(1, "Unheard Of", std::nullopt, QStringLiteral("en")));
    EXPECT_EQ(services.requests().size(), 2 * first);
}

TEST_F(AudiobookServiceTest, AFailureIsNotRemembered)
{
    // The archive refuses to answer properly: the search is incomplete.
    services.archive = [](const httplib::Request&, httplib::Response& res) { res.status = 503; };
    const auto found =
        awaitTask(service.searchByTitleAndAuthor(1, "Gone", std::nullopt, QStringLiteral("en")));
    EXPECT_FALSE(found.complete);
    EXPECT_FALSE(service.remembersNotFound(AudiobookService::memoryKey("Gone", {}, "en")));

    // Nothing listens at all.
    AudiobookServices::pointHostsAt(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    const auto refused =
        awaitTask(service.searchByTitleAndAuthor(1, "Gone", std::nullopt, QStringLiteral("en")));
    EXPECT_FALSE(refused.resource);
    EXPECT_FALSE(refused.complete);
    EXPECT_FALSE(service.remembersNotFound(AudiobookService::memoryKey("Gone", {}, "en")));
}

TEST_F(AudiobookServiceTest, OversizedFeedIsDroppedAndRedirectsAreCapped)
{
    const std::string feedUrl = services.base().toStdString() + "/lv/rss/9";
    std::vector<AudiobookServices::FeedItem> items;
    const std::string padding(1000, 'x');
    // 6500 titles of more than 1000 characters each make a feed of over 6.5 million bytes, which
    // is past what the service accepts.
    for (int i = 0; i < 6500; ++i)
        items.push_back({"Chapter " + padding, "http://h/" + std::to_string(i) + ".mp3", "1:00"});
    catalogueHolds(AudiobookServices::librivoxBook("9", "Big Book", "English", feedUrl),
                   AudiobookServices::feedXml(items));
    LogCapture log;
    const auto found = awaitTask(
        service.searchByTitleAndAuthor(1, "Big Book", std::nullopt, QStringLiteral("en")));
    ASSERT_TRUE(found.resource);
    // The book survives the loss of its feed. Its chapter list is set but empty, which differs
    // from the unset list of a book whose feed address was dropped.
    EXPECT_EQ(found.resource->chapterCount(), 0);
    ASSERT_TRUE(found.resource->chapters); // read, and empty
    EXPECT_FALSE(found.resource->streamUrl);
    EXPECT_EQ(log.startingWith("[AudiobookService] RSS parsing error: ").size(), 1);

    // A feed behind six redirects is not followed to its end.
    std::atomic<int> hops{0};
    services.feed = [&hops, base = services.base().toStdString()](const httplib::Request& req,
                                                                  httplib::Response& res) {
        ++hops;
        // Each redirect leads to the next number, so no address comes twice and only a limit on
        // the number of redirects can end the chain.
        const int n = std::stoi(req.matches[1]);
        res.set_redirect(base + "/lv/rss/" + std::to_string(n + 1));
    };
    catalogueHolds(AudiobookServices::librivoxBook("1", "Loop Book", "English",
                                                   services.base().toStdString() + "/lv/rss/1"));
    const auto looped = awaitTask(
        service.searchByTitleAndAuthor(2, "Loop Book", std::nullopt, QStringLiteral("en")));
    ASSERT_TRUE(looped.resource);
    EXPECT_EQ(looped.resource->chapterCount(), 0);
    // Requests go to numbers 1 to 6. The sixth answer points to 7, which is not asked for.
    EXPECT_EQ(hops, 6); // the request and five redirects
}

TEST_F(AudiobookServiceTest, SearchOverSeveralLanguages)
{
    // The catalogue has the book in English and French; the French site has it too, with the
    // same id text as the English recording (kept once), the archive has another.
    services.librivox = [](const httplib::Request& req, httplib::Response& res) {
        // The same two books come back for any query, so the language of each search picks its
        // own: "en" takes 100, "fr" takes 200 and "de" finds nothing.
        res.set_content(AudiobookServices::librivoxAnswer(Json::array(
                            {AudiobookServices::librivoxBook("100", "Candide", "English", ""),
                             AudiobookServices::librivoxBook("200", "Candide", "French", "")})),
                        "application/json");
        (void)req;
    };
    services.litterature = [](const httplib::Request&, httplib::Response& res) {
        res.set_content(Json::array({AudiobookServices::litteraturePost(
                                        100, "Candide", Json{{"stream", "https://h/c.mp3"}})})
                            .dump(),
                        "application/json");
    };
    services.archive = [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(
            AudiobookServices::archiveAnswer(req, Json::array({Json{{"identifier", "candide_ia"}}}))
                .dump(),
            "application/json");
    };
    LogCapture log;
    const auto found =
        awaitTask(service.searchAllLanguages(4, "Candide", std::nullopt, {"en", "fr", "de"}));
    // Four recordings are found and three remain. Duplicates are recognised by the id text alone,
    // even across services, and the earlier one stays: the French site's 100 gives way to the
    // catalogue's English 100.
    ASSERT_EQ(found.resources.size(), 3u);
    EXPECT_EQ(found.resources[0]->sourceId, "100");
    EXPECT_EQ(found.resources[0]->language, "English");
    EXPECT_EQ(found.resources[1]->sourceId, "200");
    EXPECT_EQ(found.resources[2]->sourceId, "candide_ia");
    EXPECT_EQ(found.resources[2]->title, "Candide"); // the archive gave none
    EXPECT_TRUE(found.complete);
    // This search does not stop at a hit, so the French site is asked although the catalogue
    // already had the book in French. It is asked once, not once per language.
    EXPECT_EQ(services.requestsTo("litteratureaudio").size(), 1u);
    EXPECT_EQ(log.count("[AudiobookService] searchAllLanguages: found 3 result(s) for \"Candide\" "
                        "in languages [en, fr, de]"),
              1);
    // Nothing is remembered by this search.
    EXPECT_FALSE(service.remembersNotFound(AudiobookService::memoryKey("Candide", {}, {})));
}

TEST_F(AudiobookServiceTest, SeveralLanguagesKeepAtMostFourRequestsOpen)
{
    // The delay keeps requests open long enough to overlap. Without it they could end before the
    // next ones start, and the count of open requests would prove nothing.
    services.delayMs = 60;
    const QStringList languages{"en", "fr", "de", "es", "it", "pt", "nl", "ru"};
    const auto found =
        awaitTask(service.searchAllLanguages(4, "Nowhere Found", std::nullopt, languages));
    EXPECT_TRUE(found.resources.isEmpty());
    EXPECT_TRUE(found.complete);
    // Eight languages could open more than four requests at once, so reaching exactly 4 shows both
    // that the searches run side by side and that the limit holds.
    EXPECT_EQ(services.mostOpenAtOnce(), 4);
    // Two attempts per language, then the French site and the archive.
    EXPECT_EQ(services.requestsTo("librivox").size(), 16u);
    // 8 × 2 = 16 catalogue requests, one to the French site and one to the archive.
    EXPECT_EQ(services.requests().size(), 18u);
}

TEST_F(AudiobookServiceTest, SwitchedOffNothingLeaves)
{
    allowed = false;
    const auto found =
        awaitTask(service.searchByTitleAndAuthor(1, "Emma", std::nullopt, QStringLiteral("en")));
    EXPECT_FALSE(found.resource);
    // A search that was not allowed to run says nothing about the book, so it reports itself as
    // incomplete, like a failed one.
    EXPECT_FALSE(found.complete);
    EXPECT_TRUE(services.requests().empty());
}

} // namespace
