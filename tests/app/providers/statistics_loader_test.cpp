// The statistics load against the real core in both modes: the aggregate shelf and collection
// reads answer what one book list per shelf and one member list per collection would, and every
// failure leaves only its own part empty.

#include "app/support/log_capture.h"
#include "app/support/statistics_services_fixture.h"
#include "services/bridge/ffi_service.h"
#include "src/native/api/core_system.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

class StatisticsLoaderTest : public StatisticsServicesTest
{
protected:
    std::optional<StatisticsData> load(StatisticsLoader::Scope scope = StatisticsLoader::Scope::Tab,
                                       ApiService* client = nullptr)
    {
        // The temporary loader lives until the end of this full expression. The task must
        // therefore be awaited here and not handed to the caller, who would resume it on a
        // destroyed loader.
        return awaitTask(StatisticsLoader(services(client)).load(scope));
    }
    // Returns the id so that a shelf can serve as the parent of the next one.
    std::int64_t shelf(const char* name, std::optional<std::int64_t> parent = std::nullopt)
    {
        return awaitTask(tags->createTag(QString::fromUtf8(name), parent)).id();
    }
};

INSTANTIATE_TEST_SUITE_P(BothModes, StatisticsLoaderTest, kBothModes, modeName);

TEST_P(StatisticsLoaderTest, AggregateReadsAnswerWhatTheOneByOneReadsWould)
{
    // Nested shelves, two named alike at different levels, books filed by path or by name.
    const auto fiction = shelf("Fiction");
    shelf("Classics", fiction);
    shelf("Classics");
    shelf("SF", fiction);
    shelf("Poetry");
    // Together the rows cover a full path, a bare name, a name in another case, two shelves at
    // once, a rating of 0 and no rating. Their positions matter, as the collection below picks its
    // books by index.
    const ordered_json filed[] = {
        {{"title", "A"}, {"subjects", {"Fiction > Classics"}}, {"user_rating", 4}},
        {{"title", "B"}, {"subjects", {"classics"}}, {"user_rating", 6}},
        {{"title", "C"}, {"subjects", {"Classics", "SF"}}, {"user_rating", 8}},
        {{"title", "D"}, {"subjects", {"Classics"}}, {"user_rating", 0}},
        {{"title", "E"}, {"subjects", {"Fiction > SF"}}, {"user_rating", 10}},
        {{"title", "F"}, {"subjects", {"SF"}}},
        {{"title", "G"}, {"subjects", {"Fiction"}}, {"user_rating", 2}},
        {{"title", "H"}, {"subjects", {"Poetry"}}, {"user_rating", 7}},
    };
    QList<std::int64_t> ids;
    for (const auto& fields : filed)
        ids << book(fields);

    QStringList names;
    // Two shelves are named Classics, so the name goes in twice. The answer has to keep duplicates
    // and order, since it is matched to the question by position.
    for (const Tag& tag : awaitTask(tags->getTags()))
        names << tag.name();
    // A path in lower case and a name that no shelf has: both still need an entry of their own in
    // the answer.
    names << QStringLiteral("fiction > classics") << QStringLiteral("Nowhere");
    const QList<ShelfRatingSum> sums = awaitTask(statistics_reads::shelfRatingSums(*api, names));
    ASSERT_EQ(sums.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        std::int64_t rated = 0;
        std::int64_t sum = 0;
        // The reference sums come from one filtered book list per name. Books rated 0 are skipped
        // like unrated ones, so they can't raise the count without raising the sum.
        for (const Book& b : awaitTask(api->getBooks(names[i])))
            if (b.userRating() && *b.userRating() > 0) {
                ++rated;
                sum += *b.userRating();
            }
        EXPECT_EQ(sums[i].name, names[i]);
        EXPECT_EQ(sums[i].ratedCount, rated) << names[i].toStdString();
        EXPECT_EQ(sums[i].ratingSum, sum) << names[i].toStdString();
    }

    const Collection first = awaitTask(collections->createCollection("First", std::nullopt));
    const Collection empty = awaitTask(collections->createCollection("Empty", std::nullopt));
    // Books are added as D, A, F and not by rising id, so a difference in order between the two
    // reads would show in the list comparison.
    for (const int i : {3, 0, 5})
        awaitTask(api->addBookToCollection(first.id(), ids[i]));
    const auto members = awaitTask(statistics_reads::collectionMemberIds(*api));
    for (const Collection& c : {first, empty}) {
        QList<std::int64_t> expected;
        for (const CollectionBook& member : awaitTask(collections->getCollectionBooks(c.id())))
            expected << member.bookId();
        EXPECT_EQ(members.value(c.id()), expected) << c.name().toStdString();
    }
    // value() gives an empty list for a missing key too, so the loop above can't tell whether the
    // empty collection has an entry.
    EXPECT_TRUE(members.contains(empty.id()));
}

TEST_P(StatisticsLoaderTest, TheTabAsksOnlyForShelvesOfThreeBooksOrMore)
{
    shelf("Pair");
    shelf("Trio");
    for (const char* title : {"A", "B"})
        book({{"title", title}, {"subjects", {"Pair"}}, {"user_rating", 8}});
    for (const char* title : {"C", "D", "E"})
        book({{"title", title}, {"subjects", {"Trio"}}, {"user_rating", 4 + 2 * (title[0] - 'C')}});
    const auto data = load();
    ASSERT_TRUE(data.has_value());
    ASSERT_EQ(data->shelfRatingSums.size(), 1);
    EXPECT_EQ(data->shelfRatingSums[0].name, "Trio");
    EXPECT_EQ(data->shelfRatingSums[0].ratingSum, 18);
    // The same library loaded for the page, so the missing member lists come from the scope and
    // not from a lack of data.
    EXPECT_FALSE(awaitTask(StatisticsLoader(services()).load(StatisticsLoader::Scope::Page))
                     ->collectionMembers.has_value())
        << "the page reads no members";
}

TEST_P(StatisticsLoaderTest, EachFailureLeavesOnlyItsOwnPart)
{
    book({{"title", "A"}});
    opLogStats = []() -> QCoro::Task<protocol::CoreOperationLogStats> {
        co_return protocol::CoreOperationLogStats{40, 3, 5, 2};
    };
    opLogTypes = []() -> QCoro::Task<std::vector<std::string>> {
        throw std::runtime_error("no types");
        // Not reached, but the co_return makes this lambda a coroutine. The exception is then
        // raised when the task is awaited; without it the call itself would throw.
        co_return std::vector<std::string>{};
    };
    awaitTask(settings->setOperationLogViewerEnabled(true));
    LogCapture log;

    // The loans fail together with the entity types, so one load must get past both failures and
    // still deliver the books.
    loans->fail = true;
    auto data = load();
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->books.size(), 1);
    EXPECT_TRUE(data->loans.isEmpty());
    EXPECT_EQ(log.count("Error fetching loans: "), 1);
    ASSERT_TRUE(data->opLogStats.has_value()) << "the counters stay";
    EXPECT_EQ(data->opLogStats->failed, 2u);
    EXPECT_FALSE(data->opLogEntityTypes.has_value());
    EXPECT_EQ(log.count("Error fetching operation log stats: "), 1);
    EXPECT_FALSE(data->sales.has_value()) << "commerce is off: no request";
    EXPECT_EQ(log.count("sales"), 0);

    // Without the book list there is no partial result: the whole load comes back empty. The loans
    // are still set to fail.
    books->fail = true;
    EXPECT_FALSE(load().has_value());
    EXPECT_EQ(log.count("Error in statistics: "), 1);
    EXPECT_FALSE(load(StatisticsLoader::Scope::Page).has_value());
    // The log is never cleared within this test, so an unchanged count of 1 means that the page
    // load added nothing.
    EXPECT_EQ(log.count("Error in statistics: "), 1) << "the page logs nothing for it";
}

TEST_P(StatisticsLoaderTest, AFinishedCatalogueReadIsReusedUntilTheLibraryChanges)
{
    book({{"title", "A"}});
    // Called again on later reads; an unchanged answer is what lets the repository serve the
    // catalogue it already has.
    const BookRepositoryImpl::Watermark watermark = [] {
        return native::latestUserDataChangeAtFfi();
    };
    // The watermark asked before the read, or read with the catalogue in one call (as the
    // application does in bridge mode).
    const BookRepositoryImpl::CatalogueRead withWatermark = [] {
        return FfiService::instance().getLibraryCatalogue();
    };
    // The second round finds the book the first one added, so the checks compare with titles and
    // before instead of fixed numbers.
    for (const bool oneCall : {false, true}) {
        SCOPED_TRACE(oneCall);
        // A new repository for each round starts without a finished read, so the first getBooks()
        // has to go to the core.
        BookRepositoryImpl shared(*api, nullptr, watermark, oneCall ? withWatermark : nullptr);
        const int before = shared.catalogueReads();
        const auto titles = awaitTask(shared.getBooks()).size();
        EXPECT_EQ(awaitTask(shared.getBooks()).size(), titles);
        // Two calls, one read: the second is served from the first.
        EXPECT_EQ(shared.catalogueReads(), before + 1)
            << "nothing changed: the finished read serves again";

        book({{"title", oneCall ? "C" : "B"}}); // written by another client: only the watermark
        EXPECT_EQ(awaitTask(shared.getBooks()).size(), titles + 1);
        EXPECT_EQ(shared.catalogueReads(), before + 2);
    }

    BookRepositoryImpl plain(*api);
    awaitTask(plain.getBooks());
    awaitTask(plain.getBooks());
    EXPECT_EQ(plain.catalogueReads(), 2) << "without a watermark every read goes to the core";
}

TEST_P(StatisticsLoaderTest, SalesFailuresByMode)
{
    book({{"title", "A"}});
    awaitTask(settings->setCommerceEnabled(true));
    // With commerce on but nothing sold the answer is zeros, not a missing value. An ordered_json
    // object also compares the order of its keys.
    EXPECT_EQ(load()->sales,
              (ordered_json{{"sales_count", 0}, {"total_revenue", 0.0}, {"average_price", 0.0}}));

    LogCapture log;
    std::optional<StatisticsData> data;
    if (bridgeMode()) {
        // The local server is not where the client looks: bridge mode answers zeros.
        ApiService::setHttpPort(closedPort());
        data = load();
        ASSERT_TRUE(data->sales.has_value());
        EXPECT_EQ((*data->sales)["sales_count"], 0);
    } else {
        // The server must outlive the load, which is awaited inside this block. Only the sales
        // route is set to fail here, with status 500.
        LoopbackServer failing([](httplib::Server& s) {
            s.Get("/api/statistics/sales",
                  [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
        });
        ApiService client(AuthService(), failing.base());
        data = load(StatisticsLoader::Scope::Tab, &client);
        EXPECT_FALSE(data->sales.has_value());
        // One hit shows that the request was really made, and that a failure is not tried again.
        EXPECT_EQ(failing.hits("/api/statistics/sales"), 1);
    }
    // In either mode the trouble with the sales leaves the catalogue in place.
    EXPECT_EQ(data->books.size(), 1);
}

} // namespace
