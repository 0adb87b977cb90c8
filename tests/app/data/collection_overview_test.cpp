// The two calls that give the collection screens everything at once, over the real core: every
// collection's members, and every collection with its counts and first stored covers. Both must
// answer what reading each collection in turn answers.

#include "app/data/core_modes_fixture.h"

#include "data/repositories_impl/collection_repository_impl.h"

#include <sqlite3.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class CollectionOverviewTest : public CoreModesTest
{
protected:
    void SetUp() override
    {
        CoreModesTest::SetUp();
        collections = std::make_unique<CollectionRepositoryImpl>(FfiService::instance());
    }
    void TearDown() override
    {
        collections.reset();
        CoreModesTest::TearDown();
    }

    std::int64_t bookWithCover(const std::string& title, const std::string& cover, bool owned)
    {
        nlohmann::ordered_json book = {{"title", title}, {"owned", owned}};
        if (!cover.empty())
            book["cover_url"] = cover;
        const HttpResponse created = awaitTask(server.post("/api/books", book));
        return created.data["id"].get<std::int64_t>();
    }
    // What the API refuses to store: a cover of no characters, written beside the core.
    void emptyCover(std::int64_t bookId)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path("vellumora.db").toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        const std::string sql =
            "UPDATE books SET cover_url = '' WHERE id = " + std::to_string(bookId);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    std::unique_ptr<CollectionRepository> collections;
};

INSTANTIATE_TEST_SUITE_P(Bridge, CollectionOverviewTest, ::testing::Values(true), modeName);

} // namespace

TEST_P(CollectionOverviewTest, BothCallsAnswerWhatReadingEachCollectionAnswers)
{
    std::vector<std::int64_t> ids;
    // Books 1, 4 and 7 have no cover, book 3 an empty one; the even ones are owned.
    for (int i = 0; i < 9; ++i) {
        const std::string cover = "https://covers.example/" + std::to_string(i) + ".jpg";
        ids.push_back(
            bookWithCover("Book " + std::to_string(i), i % 3 == 1 ? "" : cover, i % 2 == 0));
    }
    emptyCover(ids[3]);
    const Collection first = awaitTask(collections->createCollection("Été", std::nullopt));
    const Collection none = awaitTask(collections->createCollection("Empty", std::nullopt));
    const Collection second = awaitTask(collections->createCollection("Polars", "cold"));
    // Members join out of id order, some in both collections.
    for (const std::size_t i : {6u, 1u, 3u, 0u, 2u, 4u, 8u, 7u, 5u})
        awaitTask(api->addBookToCollection(first.id(), ids[i]));
    for (const std::size_t i : {1u, 2u, 6u})
        awaitTask(api->addBookToCollection(second.id(), ids[i]));

    const QList<CollectionMembers> members = awaitTask(collections->getCollectionMemberships());
    const QList<CollectionSummary> summaries = awaitTask(collections->getCollectionSummaries());

    // The loops of the screens: the collections, then the books of each.
    const QList<Collection> listed = awaitTask(collections->getCollections());
    ASSERT_EQ(listed.size(), 3);
    ASSERT_EQ(members.size(), listed.size());
    ASSERT_EQ(summaries.size(), listed.size());
    for (qsizetype c = 0; c < listed.size(); ++c) {
        const QList<CollectionBook> books =
            awaitTask(collections->getCollectionBooks(listed[c].id()));
        QList<std::int64_t> bookIds;
        QStringList covers;
        for (const CollectionBook& book : books) {
            bookIds << book.bookId();
            if (book.coverUrl() && !book.coverUrl()->isEmpty() && covers.size() < 4)
                covers << *book.coverUrl();
        }
        EXPECT_EQ(members[c], (CollectionMembers{listed[c].id(), bookIds})) << c;
        const Collection& summary = summaries[c].collection;
        EXPECT_EQ(summary.id(), listed[c].id());
        EXPECT_EQ(summary.name(), listed[c].name());
        EXPECT_EQ(summary.description(), listed[c].description());
        EXPECT_EQ(summary.createdAt(), listed[c].createdAt());
        EXPECT_EQ(summary.totalBooks(), listed[c].totalBooks());
        EXPECT_EQ(summary.ownedBooks(), listed[c].ownedBooks());
        EXPECT_EQ(summaries[c].covers, covers) << c;
    }
    // What that fixture holds, spelled out: the joining order, the empty and absent covers
    // skipped, four covers at most, and the counts.
    EXPECT_EQ(members[0].bookIds, (QList<std::int64_t>{ids[6], ids[1], ids[3], ids[0], ids[2],
                                                       ids[4], ids[8], ids[7], ids[5]}));
    EXPECT_EQ(summaries[0].covers,
              (QStringList{"https://covers.example/6.jpg", "https://covers.example/0.jpg",
                           "https://covers.example/2.jpg", "https://covers.example/8.jpg"}));
    EXPECT_EQ(summaries[0].collection.totalBooks(), 9);
    EXPECT_EQ(summaries[0].collection.ownedBooks(), 5);
    EXPECT_TRUE(members[1].bookIds.isEmpty());
    EXPECT_TRUE(summaries[1].covers.isEmpty());
    EXPECT_EQ(summaries[2].collection.description(), QString("cold"));
}
