// The facts a peer library page reads of each book without decoding it again, the table that
// grows by chunks, and the hub's copy merged into the books on screen.

#include "models/network/peer_book_table.h"
#include "providers/network/peer_hub_merge.h"
#include "services/peers/peer_catalog_cache.h"
#include "utils/covers/cover_url_resolver.h"

#include <gmock/gmock.h>

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

PeerBookChunk chunkOf(const char* json)
{
    return PeerBookChunk::fromJson(ordered_json::parse(json));
}

// The books with their texts as a peer sent them (escapes and all).
PeerBookChunk chunkAsSent(const char* json)
{
    return PeerBookChunk::fromList(*PeerCatalogCache::parseBody(QByteArray(json)).bookList);
}

std::vector<std::string> titlesOf(const PeerBookChunk& books)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < books.size(); ++i)
        out.push_back(books.book(i) ? books.book(i)->title().toStdString() : "?");
    return out;
}

protocol::CoreCatalogEntry entry(std::string isbn, std::string title,
                                 std::optional<std::string> author = std::nullopt,
                                 std::optional<std::string> cover = std::nullopt)
{
    return {std::move(isbn), std::move(title), std::move(author), std::move(cover), std::nullopt};
}

} // namespace

TEST(PeerBookTable, ReadsEachBooksKeysOnceAndLeavesOutWhatIsNoBook)
{
    const PeerBookChunk books = chunkOf(R"([
        {"id": 7, "title": "L'Étranger", "author": "  Albert   CAMUS ", "isbn": "978207036002X",
         "available_copies": 0, "owned": false, "added_at": "2025-02-27T10:00:00+01:00"},
        {"id": 8, "title": "Emma", "available_copies": -1},
        {"title": 12},
        "not a book",
        {"id": 9, "title": "Ulysses", "author": null, "isbn": null, "owned": "yes"}
    ])");
    ASSERT_EQ(books.size(), 3u);
    EXPECT_EQ(books.received(), 5u);

    EXPECT_EQ(books.titleKey(0), "l'étranger");
    EXPECT_EQ(books.authorKey(0), "  albert   camus ");
    EXPECT_EQ(books.surnameKey(0), "camus");
    EXPECT_EQ(books.isbn(0), "978207036002X") << "sent as it is";
    EXPECT_EQ(books.isbnKey(0), "978207036002x");
    EXPECT_FALSE(books.facts(0).owned);
    EXPECT_EQ(books.availableCopies(0), 0);
    EXPECT_EQ(books.seed(0), 7);
    EXPECT_EQ(books.availableCopies(1), -1);
    EXPECT_EQ(books.availableCopies(2), std::nullopt);
    EXPECT_TRUE(books.facts(2).owned) << "a flag of another kind counts as absent";
    EXPECT_EQ(books.surnameKey(2), "");
    EXPECT_EQ(books.isbnKey(2), "");
    EXPECT_TRUE(books.typedSearchFinds(2, "ulysses\x1f\x1f")) << "as if the keys were one text";

    const QDateTime now(QDate(2025, 3, 6), QTime(8, 59), Qt::UTC); // 6 days 23 h after
    EXPECT_TRUE(books.isNew(0, now));
    EXPECT_FALSE(books.isNew(0, now.addSecs(3600)));
    EXPECT_FALSE(books.isNew(1, now)) << "no date: not new";
}

// A book without an id takes its colour from its ISBN, else its title and author, wherever it
// sits in the table.
TEST(PeerBookTable, ABookWithoutAnIdHasASeedOfItsTexts)
{
    const PeerBookChunk alone = chunkOf(R"([
        {"title": "Emma", "author": "Austen", "isbn": "9780141439587"},
        {"title": "Emma", "author": "Austen"},
        {"title": "Emma", "author": "Austen", "id": 0},
        {"title": "Persuasion", "author": "Austen"}
    ])");
    ASSERT_EQ(alone.size(), 4u);
    EXPECT_NE(alone.seed(0), alone.seed(1)) << "the ISBN decides";
    EXPECT_EQ(alone.seed(1), alone.seed(2)) << "an id of 0 is no id";
    EXPECT_NE(alone.seed(1), alone.seed(3));
    PeerBookChunk table = chunkOf(R"([{"id": 3, "title": "Ulysses"}])");
    table.append(chunkOf(R"([
        {"title": "Emma", "author": "Austen", "isbn": "9780141439587"},
        {"title": "Emma", "author": "Austen"}
    ])"));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.seed(0), 3);
    EXPECT_EQ(table.seed(1), alone.seed(0));
    EXPECT_EQ(table.seed(2), alone.seed(1));
}

TEST(PeerBookTable, ReadsIsoDatesWithAndWithoutTimesAndOffsets)
{
    const std::int32_t day = 20'000 * 1440; // 2024-10-04
    EXPECT_EQ(isoMinutes("2024-10-04"), day);
    EXPECT_EQ(isoMinutes("2024-10-04T01:30:00Z"), day + 90);
    EXPECT_EQ(isoMinutes("2024-10-04T01:30:59.123Z"), day + 90);
    EXPECT_EQ(isoMinutes("2024-10-04T01:30:00+01:00"), day + 30);
    EXPECT_EQ(isoMinutes("2024-10-04 01:30-0030"), day + 120);
    for (const char* text : {"", "2024", "2024-13-01", "04/10/2024", "2024-10-04T25:00"})
        EXPECT_EQ(isoMinutes(text), std::nullopt) << text;
}

TEST(PeerBookTable, GrowsByChunksAndSortsBySurnameAuthorAndTitle)
{
    PeerBookTable table;
    table.replace(chunkOf(R"([{"id": 1, "title": "Persuasion", "author": "Jane Austen"},
                             {"id": 2, "title": "Dubliners", "author": "James Joyce"}])"));
    table.append(chunkOf(R"([{"id": 3, "title": "Emma", "author": "Jane Austen"},
                            {"id": 4, "title": "Anonymous tales"},
                            {"id": 5, "title": "Ulysses", "author": "James Joyce"}])"));
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table.authorKey(4), "james joyce") << "keys of appended books point into the pool";
    std::vector<std::size_t> order{0, 1, 2, 3, 4};
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return peerBookSortsBefore(table, a, b); });
    EXPECT_THAT(order, ::testing::ElementsAre(3, 2, 0, 1, 4));

    EXPECT_TRUE(table.sameBooks(PeerBookChunk(table)));
    EXPECT_FALSE(table.sameBooks(chunkOf(R"([{"id": 1, "title": "Persuasion"}])")));
    EXPECT_EQ(table.snapshot()->size(), 5u);
}

// An ISBN the text holds as its own key is read there, any other one is kept beside the title
// and author keys; typed search finds the same books either way, wherever the table got them.
TEST(PeerBookTable, TypedSearchFindsTitleAuthorAndIsbnWhereverTheIsbnIsKept)
{
    const char* const first = R"([
        {"id": 1, "title": "Dune", "author": "Frank Herbert", "isbn": "9780441013593"},
        {"id": 2, "title": "Emma", "author": "Jane Austen", "isbn": "048628473X"}])";
    const char* const rest = R"([
        {"id": 3, "title": "Ulysses", "isbn": "978\u002d0"},
        {"id": 4, "title": "Odd", "isbn": "ÅB12"},
        {"id": 5, "title": "No ISBN", "author": "Nobody"},
        {"isbn": "978-1", "id": 6, "title": "Late", "summary": "an ISBN before the title"}])";
    PeerBookTable table;
    table.replace(chunkAsSent(first));
    table.append(chunkAsSent(rest));
    // The same books taken one by one, as the hub merge builds its table.
    PeerBookChunk picked;
    picked.shareTextsOf(table);
    for (std::size_t i = 0; i < table.size(); ++i)
        picked.appendFrom(table, i);

    EXPECT_TRUE(table.facts(0).isbnInText);
    EXPECT_FALSE(table.facts(1).isbnInText) << "a capital X differs from its key";
    EXPECT_FALSE(table.facts(2).isbnInText) << "an escape differs from the text it stands for";
    EXPECT_TRUE(table.facts(5).isbnInText);
    // clang-format off
    const struct { const char* typed; std::vector<std::size_t> found; } cases[] = {
        {"0441", {0}},
        {"628473x", {1}},
        {"978-0", {2}},
        {"åb1", {3}},
        {"978", {0, 2, 5}},
        {"herbert", {0}},
        {"x", {1}},
        {"dune\x1f" "frank", {0}},
        {"nobody\x1f", {4}},
        {"zz", {}},
    };
    // clang-format on
    for (const PeerBookChunk* books : std::vector<const PeerBookChunk*>{&table, &picked}) {
        ASSERT_EQ(books->size(), 6u);
        EXPECT_EQ(books->isbn(0), "9780441013593");
        EXPECT_EQ(books->isbn(1), "048628473X");
        EXPECT_EQ(books->isbnKey(1), "048628473x");
        EXPECT_EQ(books->isbn(2), "978-0");
        EXPECT_EQ(books->isbn(3), "ÅB12");
        EXPECT_EQ(books->isbnKey(3), "åb12");
        EXPECT_EQ(books->isbn(4), "");
        EXPECT_EQ(books->isbn(5), "978-1");
        EXPECT_EQ(books->titleKey(5), "late");
        for (const auto& c : cases) {
            std::vector<std::size_t> found;
            for (std::size_t i = 0; i < books->size(); ++i)
                if (books->typedSearchFinds(i, c.typed))
                    found.push_back(i);
            EXPECT_EQ(found, c.found) << c.typed;
        }
    }
}

TEST(PeerHubMerge, MatchesByIsbnOrElseByTitleAndKeepsTheMatchedBooksFields)
{
    const PeerBookChunk books = chunkOf(R"([
        {"id": 1, "title": "Dune", "author": "Frank Herbert", "isbn": "111", "available_copies": 0,
         "summary": "Sand."},
        {"id": 2, "title": "Emma", "author": "Jane Austen"},
        {"id": 3, "title": "Ulysses", "isbn": "333", "cover_url": "https://covers.test/u.jpg"}
    ])");
    const auto merged = mergeHubCatalog(
        books, {entry("", ""),                                           // nothing to match by
                entry("111", "Dune Messiah", "Frank Herbert"),           // a new title
                entry("111", "Dune", "F. Herbert"),                      // already replaced
                entry("999", "Emma"),                                    // ISBN matches nothing
                entry("", "EMMA"),                                       // a title written anew
                entry("333", "Ulysses", std::nullopt, "https://x/u2")}); // a cover alone
    ASSERT_TRUE(merged);
    EXPECT_THAT(titlesOf(*merged),
                ::testing::ElementsAre("Dune Messiah", "EMMA", "Ulysses", "Emma"));
    const Book replaced = *merged->book(0);
    EXPECT_EQ(replaced.availableCopies(), 0) << "a book with no free copy stays so";
    EXPECT_EQ(replaced.summary(), QStringLiteral("Sand."));
    EXPECT_EQ(replaced.id(), 1);
    EXPECT_EQ(replaced.storedCoverUrl(),
              CoverUrlResolver::resolveForLocal(std::nullopt, QStringLiteral("111")))
        << "no cover of the entry: the one shown before";
    EXPECT_EQ(merged->book(1)->author(), QStringLiteral("Jane Austen")) << "kept without one";
    EXPECT_EQ(merged->book(2)->storedCoverUrl(), QStringLiteral("https://covers.test/u.jpg"));
    EXPECT_EQ(merged->book(3)->isbn(), QStringLiteral("999"));
    EXPECT_TRUE(merged->book(3)->owned());

    EXPECT_FALSE(
        mergeHubCatalog(books, {entry("333", "Ulysses"), entry("", "Emma", "Jane Austen")}))
        << "nothing changed";
}
