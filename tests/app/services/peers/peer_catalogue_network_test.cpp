// Peers' catalogues between real installations: A is the application with its core loaded
// through the bridge, B a vellumora-core process with its peer listener on 127.0.0.2, and a
// vellumora-hub process carries the relay mailboxes.

#include "app/services/peers/two_libraries_fixture.h"

#include "services/peers/peer_catalog_cache.h"

#include <gmock/gmock.h>

#include <sqlite3.h>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

std::vector<std::string> titlesIn(const ApiResponse& answer)
{
    std::vector<std::string> out;
    // Without a book list the result stays empty, so a check for titles fails on the comparison
    // and not on a null list.
    if (const auto books = PeerCatalogCache::booksOf(answer)) {
        for (std::size_t i = 0; i < books->size(); ++i)
            out.push_back(books->bookJson(i)["title"]);
    }
    return out;
}

class PeerCatalogue : public TwoLibraries
{
protected:
    // Changes B's database file from the test's process while B is running. B may hold a lock at
    // that moment, so SQLite is told to retry for up to 5 seconds before it reports the file as
    // busy.
    void execOnB(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(bDatabase.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
        sqlite3_free(error);
        sqlite3_close(db);
    }
};

// The TEST_P cases need an instantiation to run; with one value each runs once.
INSTANTIATE_TEST_SUITE_P(Bridge, PeerCatalogue, ::testing::Values(true));

} // namespace

TEST_P(PeerCatalogue, CacheFollowsTheListenerWithNotModifiedAndDeltas)
{
    const auto first = addOnB("First");
    const auto edited = addOnB("Second");
    const auto deleted = addOnB("Third");
    const auto hidden = addOnB("Fourth");
    // A private book: B's listener must leave it out, so A sees four of the five.
    addOnB("Secret", true);

    ApiResponse answer = awaitTask(api->getPeerBooksDelta(urlB));
    ASSERT_EQ(answer.statusCode, 200);
    EXPECT_THAT(titlesIn(answer), ::testing::ElementsAre("First", "Second", "Third", "Fourth"));
    const QString key = urlB + "/api/books?owned_only=true";
    // Kept as it was after the first fetch, for comparing cursors further down. Without a stored
    // cursor the later call couldn't ask for a delta.
    const auto stored = api->peerCatalogCache().find(key);
    ASSERT_TRUE(stored && stored->latestCursor);

    // Unchanged: the peer answers "not modified" and the cache serves the books.
    answer = awaitTask(api->getPeerBooksDelta(urlB));
    EXPECT_EQ(answer.statusCode, 200);
    EXPECT_EQ(answer.data["total"], 4);

    awaitTask(onB.put(QStringLiteral("/api/books/%1").arg(edited),
                      ordered_json{{"title", "Second, revised"}}));
    awaitTask(onB.deleteResource(QStringLiteral("/api/books/%1").arg(deleted)));
    // Making a book private has to reach A as a removal, although B still has it.
    awaitTask(
        onB.put(QStringLiteral("/api/books/%1").arg(hidden), ordered_json{{"private", true}}));
    addOnB("Fifth");
    addOnB("Sixth");
    answer = awaitTask(api->getPeerBooksDelta(urlB));
    EXPECT_THAT(answer.requestPath.toStdString(), ::testing::HasSubstr("since="))
        << "a delta, not the whole catalogue";
    // Of four books one was deleted and one hidden, and two were added, so there are four again.
    // The edited book keeps its place and the new ones come last.
    EXPECT_THAT(titlesIn(answer),
                ::testing::ElementsAre("First", "Second, revised", "Fifth", "Sixth"));
    EXPECT_EQ(answer.data["total"], 4);
    EXPECT_GT(*api->peerCatalogCache().find(key)->latestCursor, *stored->latestCursor);

    // B's journal pruned past A's cursor: the delta is refused and a full fetch follows at once.
    execOnB("DELETE FROM catalog_journal");
    awaitTask(onB.put(QStringLiteral("/api/books/%1").arg(first), ordered_json{{"title", "One"}}));
    execOnB("DELETE FROM catalog_journal");
    answer = awaitTask(api->getPeerBooksDelta(urlB));
    EXPECT_EQ(answer.statusCode, 200);
    EXPECT_THAT(answer.requestPath.toStdString(), ::testing::Not(::testing::HasSubstr("since=")));
    EXPECT_THAT(titlesIn(answer),
                ::testing::ElementsAre("One", "Second, revised", "Fifth", "Sixth"));
}

TEST_P(PeerCatalogue, RelayOnlyPeerGivesManifestAndPagesAndReportsAStoppedHub)
{
    for (int i = 0; i < 120; ++i)
        addOnB("Book " + std::to_string(i));
    const auto peerB = connectByRelayOnly();

    const auto manifest = awaitTask(api->requestPeerManifest(peerB));
    ASSERT_TRUE(manifest);
    EXPECT_EQ((*manifest)["library_uuid"], "library-b");
    EXPECT_EQ((*manifest)["total_books"], 120);

    std::vector<std::size_t> sizes;
    std::optional<std::int64_t> cursor;
    // The first request has no cursor, and each later one passes on the page's next_cursor. A
    // missing or non-numeric one ends the loop, and the limit of five pages stops a peer that
    // would hand out cursors without end.
    do {
        const auto page = awaitTask(api->requestPeerPage(peerB, cursor));
        ASSERT_TRUE(page);
        sizes.push_back((*page)["books"].size());
        cursor.reset();
        if (page->contains("next_cursor") && (*page)["next_cursor"].is_number())
            cursor = (*page)["next_cursor"].get<std::int64_t>();
    } while (cursor && sizes.size() < 5);
    // 120 books in pages of 50 give 50, 50 and 20.
    EXPECT_THAT(sizes, ::testing::ElementsAre(50u, 50u, 20u));

    hub->stop();
    // A stopped hub gives a value that holds an error, unlike a peer that stays silent, where the
    // result is empty.
    const auto unreachable = awaitTask(api->requestPeerManifest(peerB));
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(*unreachable, (ordered_json{{"error", "peer_unreachable"}}));
}

TEST_P(PeerCatalogue, RequestSignedByAnUnknownLibraryGetsNoAnswer)
{
    const auto peerB = connectByRelayOnly();
    // B forgets A: A's requests are no longer signed by an active peer of B.
    const auto theirs = awaitTask(onB.get("/api/peers")).data["data"];
    // Only B's row is deleted. A still believes in the connection and sends its requests as
    // before.
    awaitTask(onB.deleteResource(QStringLiteral("/api/peers/%1").arg(theirs[0]["id"].get<int>())));
    // No reply will come, so both requests wait their full time; this sets it to 4 seconds.
    qputenv("VELLUMORA_RELAY_REPLY_WAIT_MS", "4000");
    EXPECT_EQ(awaitTask(api->requestPeerManifest(peerB)), std::nullopt);
    EXPECT_EQ(awaitTask(api->requestPeerPage(peerB)), std::nullopt);
}
