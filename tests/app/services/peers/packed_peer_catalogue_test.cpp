// Catalogues kept packed (their texts deflated a group of books at a time): what they give back,
// how they change, and the search over them.

#include "services/peers/network_search_matching.h"
#include "services/peers/peer_book_list.h"
#include "services/peers/peer_catalog_cache.h"

#include <QThreadPool>

#include <gmock/gmock.h>

using namespace vellumora;
using nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Taken from the class so that the catalogue shapes follow the real group size. The change test
// below writes its ids out instead: 64, 65 and 133 are edge and last books only for groups of 64,
// as 2 * 64 + 5 = 133.
constexpr std::size_t kPackGroup = PeerBookList::kPackedGroupBooks;
const QString kSearchingLibrary = QStringLiteral("Library B");

// Texts that a packed group must give back byte for byte: quotes, backslashes, control
// characters, escaped and plain non-ASCII, a surrogate pair.
const char* const kOddPackedBooks[] = {
    R"({"id":1001,"title":"Le \"Grand\" Meaulnes \\ à Paris","author":"Alain-Fournier"})",
    R"({"id":1002,"title":"ΟΔΥΣΣΕΙΑ","author":"Όμηρος","isbn":"978-0"})",
    R"({"id":1003,"title":"Dune\nMessiah\t\u0001","author":"Frank \u00c9douard Herbert"})",
    R"({"title":"No id: \ud83d\ude00 Dune","author":"Nobody"})",
    R"({"id":1005,"title":"Emma","author":"Jane DUNE Austen"})",
};

// A catalogue of `count` plain books with the odd ones at `at` (in order), as a peer sends it.
std::string packedCatalogueText(std::size_t count, const std::vector<std::size_t>& at)
{
    // The JSON is joined by hand because a JSON library could rewrite the escapes that the odd
    // books are there to test. Positions in `at` must be ascending without repeats: only the next
    // one is compared, so one already passed would block all that follow. A filler book at index i
    // has id i + 1, and an odd book takes that place, so the filler's id is missing.
    std::string body = "[";
    std::size_t odd = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        if (odd < at.size() && at[odd] == i)
            body += kOddPackedBooks[odd++ % std::size(kOddPackedBooks)];
        else
            body += R"({"id":)" + std::to_string(i + 1) + R"(,"title":"Filler )" +
                    std::to_string(i + 1) + R"(","author":"Some Author"})";
    }
    return body + "]";
}

// Called without a second argument, parseBody gives the unpacked list, which these tests use as
// the reference for the packed forms.
std::shared_ptr<const PeerBookList> parsedPeerList(const std::string& body)
{
    return PeerCatalogCache::parseBody(QByteArray::fromStdString(body)).bookList;
}

// Goes through a Reader because that works for both forms, whereas begin() throws on a packed
// list. Each text is copied into a string of its own, so the result does not depend on the reader.
std::vector<std::string> bookTextsOf(const PeerBookList& list)
{
    std::vector<std::string> out;
    PeerBookList::Reader reader(list);
    for (std::size_t i = 0; i < list.size(); ++i)
        out.emplace_back(reader.text(i));
    return out;
}

// Each book's id as the list reads it, and whether it had one.
std::vector<std::pair<std::int64_t, bool>> bookIdsOf(const PeerBookList& list)
{
    std::vector<std::pair<std::int64_t, bool>> out;
    PeerBookList::Reader reader(list);
    for (std::size_t i = 0; i < list.size(); ++i)
        out.emplace_back(reader.book(i).id, reader.book(i).hasId);
    return out;
}

// Keeps the order of the hits, so comparing titles also checks the order in which the search
// returns them.
std::vector<std::string> hitTitlesOf(const std::vector<NetworkSearchHit>& hits)
{
    std::vector<std::string> out;
    for (const auto& hit : hits)
        out.push_back(hit.title.toStdString());
    return out;
}

struct CatalogueShape
{
    const char* name;
    std::size_t books;
    std::vector<std::size_t> odd;
};

// The odd books sit on both sides of group edges, where a wrong offset would show up as a
// neighbour's text. The two large shapes exceed 4096 books, so they also take part in the broken
// answer check, and 8192 leaves no partial run at the end.
std::vector<CatalogueShape> catalogueShapes()
{
    return {
        {"empty", 0, {}},
        {"one book", 1, {0}},
        {"a whole group", kPackGroup, {0, kPackGroup - 1}},
        {"one past a group", kPackGroup + 1, {kPackGroup - 1, kPackGroup}},
        {"a partial last group",
         2 * kPackGroup + 5,
         {kPackGroup - 1, kPackGroup, 2 * kPackGroup, 2 * kPackGroup + 3, 2 * kPackGroup + 4}},
        {"large enough to pack in slices", 9000, {63, 64, 4480, 4481, 8999}},
        {"runs of groups packed while read, the last one full", 8192, {4095, 4096, 8191}},
    };
}

} // namespace

TEST(PackedPeerCatalogues, GiveBackEveryBookAsSentAcrossGroups)
{
    for (const auto& c : catalogueShapes()) {
        SCOPED_TRACE(c.name);
        const std::string text = packedCatalogueText(c.books, c.odd);
        // The unpacked list is the yardstick for everything below: texts, ids and JSON of each
        // packed form are compared with it.
        const auto plain = parsedPeerList(text);
        ASSERT_TRUE(plain);
        const PeerBookList packed = plain->packedCopy();
        EXPECT_TRUE(packed.packed());
        ASSERT_EQ(packed.size(), c.books);
        EXPECT_EQ(packed.idsUnique(), plain->idsUnique());
        EXPECT_EQ(bookTextsOf(packed), bookTextsOf(*plain));
        EXPECT_EQ(bookIdsOf(packed), bookIdsOf(*plain));

        // Packed while the answer is read: the same two lists.
        std::shared_ptr<const PeerBookList> packedAlong;
        // With the second argument, a single parse yields both lists: the unpacked one as the
        // return value and the packed one through the pointer.
        const auto read =
            PeerCatalogCache::parseBody(QByteArray::fromStdString(text), &packedAlong).bookList;
        ASSERT_TRUE(read && packedAlong);
        EXPECT_FALSE(read->packed());
        EXPECT_EQ(bookTextsOf(*read), bookTextsOf(*plain));
        EXPECT_TRUE(packedAlong->packed());
        EXPECT_EQ(packedAlong->idsUnique(), plain->idsUnique());
        EXPECT_EQ(bookTextsOf(*packedAlong), bookTextsOf(*plain));
        EXPECT_EQ(bookIdsOf(*packedAlong), bookIdsOf(*plain));
        EXPECT_EQ(packedAlong->toJson(), plain->toJson());
        // An answer that breaks off after runs were handed to the packers.
        if (c.books > 4096) {
            // Cutting 30 bytes off the end leaves the last book unfinished, so the error appears
            // only after earlier books have been read. The exception must reach the caller, and
            // the pointer must stay null so that nobody receives half a catalogue.
            std::shared_ptr<const PeerBookList> none;
            EXPECT_THROW(PeerCatalogCache::parseBody(
                             QByteArray::fromStdString(text.substr(0, text.size() - 30)), &none),
                         std::runtime_error);
            EXPECT_FALSE(none);
        }
        EXPECT_EQ(packed.toJson(), plain->toJson());
        EXPECT_EQ(bookTextsOf(packed.unpackedCopy()), bookTextsOf(*plain));
        EXPECT_FALSE(packed.unpackedCopy().packed());

        // Read out of order: each read inflates the group it needs.
        PeerBookList::Reader reader(packed);
        // Walks the positions from last to first, so a reader that only moved forward, or kept
        // using the group it inflated before, would return the wrong book.
        for (auto it = c.odd.rbegin(); it != c.odd.rend(); ++it) {
            const PeerCatalogBook book = reader.book(*it);
            EXPECT_EQ(book.json(), (*plain)[*it].json()) << *it;
            EXPECT_EQ(book.hasId, (*plain)[*it].hasId) << *it;
            EXPECT_EQ(book.id, (*plain)[*it].id) << *it;
            EXPECT_EQ(packed.bookJson(*it), plain->bookJson(*it)) << *it;
        }
        // Smaller lists are left out, since the saving of at least half is only expected from one
        // full group upwards.
        if (c.books >= kPackGroup)
            EXPECT_LT(packed.bytes(), plain->bytes() / 2)
                << "what the packed list holds is counted";
        // Reading a packed list as an unpacked one would hand out texts it does not hold.
        EXPECT_THROW(packed.blocks(), std::logic_error);
        EXPECT_THROW((void)packed.begin(), std::logic_error);
    }
}

TEST(PackedPeerCatalogues, ChangeLikeTheSameListUnpacked)
{
    // The expected result is the unpacked list after the same operations, so each case checks that
    // the two forms agree. Id 200 is not in the list and must be added, and the malformed
    // operations must affect both forms alike.
    const struct
    {
        const char* name;
        const char* operations;
    } cases[] = {
        {"none", "[]"},
        {"edits at a group's edges and the last book",
         R"([{"op":"upsert","book":{"id":64,"title":"Sixty-four, new"}},
             {"op":"upsert","book":{"id":65,"title":"Sixty-five, \"new\""}},
             {"op":"upsert","book":{"id":200,"title":"Past the end, ünïcödé"}},
             {"op":"delete","book_id":1}, {"op":"delete","book_id":133}])"},
        {"deleted and added again", R"([{"op":"delete","book_id":70},
             {"op":"upsert","book":{"id":70,"title":"Seventy again"}}])"},
        {"malformed only", R"(["junk", {"op":"upsert","book":{"title":"no id"}}])"},
    };
    // The book at 30 has no id: changes drop it in both forms.
    const auto plain = parsedPeerList(packedCatalogueText(2 * kPackGroup + 5, {3, 10, 20, 30, 40}));
    const PeerBookList packed = plain->packedCopy();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ops = ordered_json::parse(c.operations);
        // Returns a new list and leaves the source alone. The same packed list therefore serves
        // every case, and its texts are compared again at the end of each round.
        const PeerBookList changed = packed.withChanges(ops);
        EXPECT_TRUE(changed.packed());
        EXPECT_EQ(changed.toJson(), plain->withChanges(ops).toJson());
        EXPECT_EQ(bookTextsOf(packed), bookTextsOf(*plain)) << "the packed list itself stays";
    }

    // Editing every other book again and again keeps no dead texts beyond a bound.
    PeerBookList list = parsedPeerList(packedCatalogueText(2000, {}))->packedCopy();
    for (int round = 0; round < 8; ++round) {
        ordered_json ops = ordered_json::array();
        // Rewrites the 1000 books with odd ids in each of the 8 rounds, with a 300-character
        // summary whose letter changes every time, so the texts replaced in one round are of no
        // use in the next.
        for (int id = 1; id <= 2000; id += 2)
            ops.push_back({{"op", "upsert"},
                           {"book",
                            {{"id", id},
                             {"title", "Round " + std::to_string(round)},
                             {"summary", std::string(300, char('a' + round))}}}});
        list = list.withChanges(ops);
    }
    // Index 0 holds id 1, which was edited in every round; index 1 holds id 2, which no operation
    // touched and which must have survived all the repacking.
    EXPECT_EQ(list.bookJson(0)["title"], "Round 7");
    EXPECT_EQ(list.bookJson(1)["title"], "Filler 2");
    // A list packed afresh from the final JSON holds no replaced texts. Staying under twice its
    // size shows that leftovers are cleared away along the way and do not add up over the rounds.
    const auto fresh = parsedPeerList(list.toJson().dump())->packedCopy();
    EXPECT_LT(list.bytes(), 2 * fresh.bytes());
}

TEST(PackedPeerCatalogues, SearchFindsTheSameBooksAsInTheUnpackedList)
{
    const auto plain = parsedPeerList(
        packedCatalogueText(2 * kPackGroup + 5, {kPackGroup - 1, kPackGroup, 2 * kPackGroup,
                                                 2 * kPackGroup + 3, 2 * kPackGroup + 4}));
    const auto packed = std::make_shared<const PeerBookList>(plain->packedCopy());
    // Matching ignores case, also for Greek and accented letters, and works on the decoded text,
    // so quotes and backslashes are typed plainly. "Emma" is found through its author, "Jane DUNE
    // Austen". It alone matches "dune " because the space in the query counts, and the two titles
    // have a line break or nothing after "Dune". The ISBN is not searched, hence no hit for
    // "978-0".
    const struct
    {
        const char* query;
        std::vector<std::string> titles;
    } cases[] = {
        {"DUNE", {"Dune\nMessiah\t\x01", "No id: \xF0\x9F\x98\x80 Dune", "Emma"}},
        {"dune ", {"Emma"}},
        {"\"grand\" meaulnes \\", {"Le \"Grand\" Meaulnes \\ à Paris"}},
        {"οδυσσ", {"ΟΔΥΣΣΕΙΑ"}},
        {"ÉDOUARD", {"Dune\nMessiah\t\x01"}},
        {"978-0", {}},
        {"filler 130", {"Filler 130"}},
    };
    for (const auto& list : {plain, packed}) {
        // The keys are built once per list and reused for all its queries. There must be one for
        // each book, including the one without an id.
        const NetworkMatchKeys keys = network_search::matchKeysOf(*list);
        ASSERT_EQ(keys.size(), list->size());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.query);
            const auto hits = network_search::matchingBooks(*list, keys, QString::fromUtf8(c.query),
                                                            kSearchingLibrary, 7);
            EXPECT_EQ(hitTitlesOf(hits), c.titles) << (list->packed() ? "packed" : "unpacked");
        }
        EXPECT_EQ(
            network_search::matchingBooks(*list, keys, QString(), kSearchingLibrary, 7).size(),
            list->size())
            << "an empty text matches everything";
    }
    // Found by its author this time. The hit also carries the ISBN, although that field is not
    // searched, and the peer id is the 7 passed in by the caller.
    const auto odyssey =
        network_search::matchingBooks(*packed, network_search::matchKeysOf(*packed),
                                      QStringLiteral("όμηρος"), kSearchingLibrary, 7);
    ASSERT_EQ(odyssey.size(), 1u);
    EXPECT_EQ(odyssey[0].author, QString::fromUtf8("Όμηρος"));
    EXPECT_EQ(odyssey[0].isbn, QStringLiteral("978-0"));
    EXPECT_EQ(odyssey[0].peerId, 7);

    // An empty text matches everything, so an empty result here comes from the list having no
    // books and not from the query.
    const auto empty = std::make_shared<const PeerBookList>(parsedPeerList("[]")->packedCopy());
    const auto none = network_search::matchKeysOf(*empty);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_THAT(network_search::matchingBooks(*empty, none, QString(), kSearchingLibrary, 7),
                IsEmpty());
}

TEST(PackedPeerCatalogues, ACatalogueReplacedInTheCacheStaysWholeForTheSearchReadingIt)
{
    const auto entryOf = [](const std::string& body) {
        PeerCatalogCacheEntry entry;
        entry.entityTag = "\"t\"";
        entry.body.bookList =
            std::make_shared<const PeerBookList>(parsedPeerList(body)->packedCopy());
        return entry;
    };
    PeerCatalogCache cache;
    cache.put("peer", entryOf(packedCatalogueText(3 * kPackGroup, {kPackGroup})));
    // Holds shared ownership of the list, as a running search would. This is what keeps it alive
    // once the cache entry is replaced.
    const auto reading = cache.find("peer")->bookList();
    const NetworkMatchKeys keys = network_search::matchKeysOf(*reading);

    const auto replacement = entryOf(packedCatalogueText(10, {}));
    cache.put("peer", replacement);
    // The cache let go of the old list on the thread pool; the search still holds it.
    QThreadPool::globalInstance()->waitForDone();
    // The old list still exists through `reading`, yet it no longer counts. Waiting for the thread
    // pool first matters, because the release runs there and the figure is read only once that
    // work is done.
    EXPECT_EQ(cache.bytes(), replacement.bytes()) << "only what the cache holds is counted";
    EXPECT_THAT(hitTitlesOf(network_search::matchingBooks(*reading, keys, QStringLiteral("grand"),
                                                          kSearchingLibrary, 7)),
                ElementsAre("Le \"Grand\" Meaulnes \\ à Paris"));
    // Of the three groups of books only the odd one at kPackGroup is not a filler, so all but one
    // match. The hits come from every group, which shows that the replaced list can still be read
    // in full.
    EXPECT_EQ(network_search::matchingBooks(*reading, keys, QStringLiteral("filler"),
                                            kSearchingLibrary, 7)
                  .size(),
              3 * kPackGroup - 1);
    // With its only entry removed, the count must return to exactly zero; a remainder would mean
    // that put and remove do not count alike.
    cache.remove("peer");
    EXPECT_EQ(cache.bytes(), 0u);
}
