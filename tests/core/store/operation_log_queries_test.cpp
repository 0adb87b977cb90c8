// Reading the operation log: filters combined, search, pages, entity types, counters, and the
// argument bytes the log viewer sends.

#include "store/operation_log_fixture.h"

#include "core/core_context.h"
#include "core/store/sql/sql_values.h"
#include "protocol/call_args.h"

#include <gmock/gmock.h>

#include <limits>

using namespace vellumora;
using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The expectations speak of positions in the sample, so they hold whatever ids the database
// assigns.
class OperationLogQueries : public vellumora::testing::OperationLogFixture
{
protected:
    // Six entries; the ids below are their positions (1 = oldest).
    void addSample()
    {
        // The rows are made for the filters: accents in the first, capitals in the second's error,
        // a percent sign in the third, an underscore in the fifth. Values left out take the
        // defaults of Row, so the first and last entries are "applied". Three entries concern the
        // same book, which lets type, operation and status be told apart.
        first_ = insert({
            {"book", 1, "INSERT", R"({"title":"Émile et les autres"})"},
            {"book", 1, "UPDATE", R"({"title":"Nana"})", "failed", "Disk FULL"},
            {"note", 3, "INSERT", R"({"content":"100% sure"})", "pending"},
            {"tag", 4, "DELETE", std::nullopt, "skipped"},
            {"contact", 0, "INSERT", R"({"_str_id":"abcdef123456"})", "failed", "Peer refused"},
            {"book", 1, "DELETE", R"({"id":1})"},
        });
    }
    // Positions of the entries, as ids relative to the sample.
    std::vector<std::int32_t> at(std::initializer_list<int> positions) const
    {
        // Relies on the sample's ids being consecutive: if it starts at id 7, position 5 is id 11.
        // addSample() has to run first.
        std::vector<std::int32_t> ids;
        for (int p : positions)
            ids.push_back(first_ + p - 1);
        return ids;
    }

    // Id of the sample's oldest entry, 0 until addSample() has run.
    std::int32_t first_ = 0;
};

} // namespace

TEST_F(OperationLogQueries, FiltersCombineAndSearchIgnoresCase)
{
    addSample();
    struct Case
    {
        const char* what;
        Query query;
        std::vector<int> positions; // newest first
    };
    // The lists run from the highest position down because the log answers the newest first. Type,
    // operation and status must match exactly, whereas the search looks for a part of the text in
    // the payload, the error message or the entity type. In "search and status" the word occurs in
    // entry 5, but that one is "failed", so nothing is left.
    const std::vector<Case> cases = {
        {"no filter", {}, {6, 5, 4, 3, 2, 1}},
        {"entity type", {.entityType = "book"}, {6, 2, 1}},
        {"type and operation", {.entityType = "book", .operation = "UPDATE"}, {2}},
        {"status", {.status = "failed"}, {5, 2}},
        {"type and status", {.entityType = "book", .status = "failed"}, {2}},
        {"operation and status", {.operation = "INSERT", .status = "pending"}, {3}},
        {"all four",
         {.entityType = "book", .operation = "UPDATE", .status = "failed", .search = "nana"},
         {2}},
        {"all four, one off",
         {.entityType = "book", .operation = "UPDATE", .status = "applied", .search = "nana"},
         {}},
        {"unknown type", {.entityType = "loan"}, {}},
        {"operation is exact", {.operation = "insert"}, {}},
        {"search in the payload, accents folded", {.search = "ÉMILE"}, {1}},
        {"search in the error message", {.search = "disk full"}, {2}},
        {"search in the entity type", {.search = "CONTACT"}, {5}},
        {"search is a substring", {.search = "efuse"}, {5}},
        {"search of a wildcard character is literal", {.search = "%"}, {3}},
        {"search of an underscore is literal", {.search = "_str"}, {5}},
        {"search and status", {.status = "applied", .search = "refused"}, {}},
        {"empty search does not filter", {.search = ""}, {6, 5, 4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        // Names the case in a failure, since the loop checks them all at the same line.
        SCOPED_TRACE(c.what);
        std::vector<std::int32_t> expected;
        for (int p : c.positions)
            expected.push_back(first_ + p - 1);
        EXPECT_EQ(idsOf(list(c.query)), expected);
    }
}

TEST_F(OperationLogQueries, EntriesComeBackWithEveryField)
{
    addSample();
    const auto failed = list({.entityType = "contact"});
    ASSERT_EQ(failed.size(), 1u);
    // The entity id is 0 here and the payload carries a text id; both must come back untouched.
    // The creation time was set while inserting and is not known to the test, so it is taken from
    // the entry itself.
    EXPECT_EQ(failed[0],
              (protocol::CoreOperationLogEntry{
                  at({5})[0], "contact", 0, "INSERT", std::string(R"({"_str_id":"abcdef123456"})"),
                  "failed", std::string("Peer refused"), false, failed[0].createdAt}));
    const auto skipped = list({.status = "skipped"});
    ASSERT_EQ(skipped.size(), 1u);
    // Values stored as NULL come back absent and not as empty texts.
    EXPECT_FALSE(skipped[0].payload.has_value());
    EXPECT_FALSE(skipped[0].errorMessage.has_value());
}

TEST_F(OperationLogQueries, PagesFollowTheFilteredLog)
{
    auto db = core::CoreContext::instance().database();
    // One statement writes 620 entries, odd numbers as books and even ones as notes, 310 of each.
    // They share one creation time, so the time cannot decide their order and the ids have to.
    db->write([](SQLite::Database& conn) {
        conn.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 620) "
                  "INSERT INTO operation_log (entity_type, entity_id, operation, payload, status, "
                  "created_at) SELECT CASE WHEN i % 2 THEN 'book' ELSE 'note' END, i, 'INSERT', "
                  "'{}', 'applied', '2024-01-01T00:00:00.000Z' FROM n");
    });
    const auto newest = all();
    // More than 500 entries, so all() itself has to go on to a second page.
    ASSERT_EQ(newest.size(), 620u);
    const auto newestId = newest.front().id;

    const auto page0 = list({.pageIndex = 0, .pageSize = 50});
    ASSERT_EQ(page0.size(), 50u);
    // Ids are consecutive, so page p of 50 starts at newestId - 50 * p: page 2 begins 100 below
    // the newest.
    EXPECT_EQ(page0.front().id, newestId);
    EXPECT_EQ(page0.back().id, newestId - 49);
    const auto page2 = list({.pageIndex = 2, .pageSize = 50});
    ASSERT_EQ(page2.size(), 50u);
    EXPECT_EQ(page2.front().id, newestId - 100);
    // 620 is 12 times 50 plus 20, so page 12 is the last with entries and the next one is empty
    // without an error.
    EXPECT_EQ(list({.pageIndex = 12, .pageSize = 50}).size(), 20u);
    EXPECT_THAT(list({.pageIndex = 13, .pageSize = 50}), IsEmpty());

    // Absent index: the first page; absent size: 50; a size past the cap gives the cap.
    EXPECT_EQ(list({.pageIndex = std::nullopt, .pageSize = 50}), page0);
    EXPECT_EQ(list({.pageIndex = 0, .pageSize = std::nullopt}), page0);
    EXPECT_EQ(list({.pageIndex = 0, .pageSize = 100000}).size(), 500u);
    // A size of 0 is taken literally, unlike an absent one.
    EXPECT_THAT(list({.pageIndex = 0, .pageSize = 0}), IsEmpty());
    // Index times size does not fit into 64 bits here. A product that wrapped would lead back to
    // the start of the log: 2^62 times 500 is a multiple of 2^64 and becomes 0, the offset of the
    // first page. The answer must be empty instead.
    EXPECT_THAT(list({.pageIndex = std::numeric_limits<std::uint64_t>::max(), .pageSize = 50}),
                IsEmpty());
    EXPECT_THAT(list({.pageIndex = std::uint64_t{1} << 62, .pageSize = 500}), IsEmpty());

    // A filter pages through its own entries: 310 notes, the last page holds 10.
    const auto notes = list({.entityType = "note", .pageIndex = 6, .pageSize = 50});
    ASSERT_EQ(notes.size(), 10u);
    for (const auto& e : notes)
        EXPECT_EQ(e.entityType, "note");
}

TEST_F(OperationLogQueries, EntityTypesAreDistinctAndSorted)
{
    // A fresh core has logged nothing, and the answer is an empty list.
    EXPECT_THAT(core.call<protocol::OperationLogEntityTypes>(), IsEmpty());
    addSample();
    // The three book entries give one name, and the order is alphabetical, not that of insertion,
    // where "note" came before "contact".
    EXPECT_THAT(core.call<protocol::OperationLogEntityTypes>(),
                ElementsAre("book", "contact", "note", "tag"));
}

TEST_F(OperationLogQueries, StatsCountTheWholeLogAndTodayFromMidnightUtc)
{
    EXPECT_EQ(core.call<protocol::OperationLogStats>(), protocol::CoreOperationLogStats{});
    // system_clock counts from midnight UTC on 1 January 1970, so rounding down to days gives
    // today's midnight in UTC whatever the local time zone.
    const auto midnight = floor<days>(system_clock::now());
    insert({
        {"book", 1, "INSERT", "{}", "applied", std::nullopt, core::store::utcText(midnight)},
        {"book", 2, "INSERT", "{}", "pending", std::nullopt,
         core::store::utcText(midnight - milliseconds(1))},
        {"book", 3, "INSERT", "{}", "failed", "x", "2001-02-03T04:05:06.000Z"},
        {"book", 4, "INSERT", "{}", "failed", "y"},
        {"book", 5, "INSERT", "{}", "skipped"},
    });
    // Five entries in total. Three are of today: the one exactly at midnight and the two stamped
    // on insertion; one millisecond before midnight is already yesterday. One is pending and two
    // are failed, the old one included, because these counters are not limited to today. Applied
    // and skipped entries count in the first two numbers only.
    EXPECT_EQ(core.call<protocol::OperationLogStats>(),
              (protocol::CoreOperationLogStats{5, 3, 1, 2}));
    // The counters ignore every filter of the list.
    EXPECT_EQ(list({.status = "failed"}).size(), 2u);
}

// An absent value is a single 0 byte. A present one is a 1 followed by the value: a number as
// eight bytes, lowest first, so 50 is 0x32 and seven zeros; a text as a four-byte length and its
// characters, so "failed" is 6, 0, 0, 0 and six bytes.
TEST(OperationLogWire, ArgumentBytesOfTheLogViewer)
{
    using protocol::OperationLogList;
    const std::optional<std::string> none;
    // No filter, first page of 50: four absent texts, then both numbers present.
    EXPECT_EQ(
        vellumora::testing::callArgs<OperationLogList>(none, none, none, none,
                                                       std::optional<std::uint64_t>(0),
                                                       std::optional<std::uint64_t>(50)),
        (protocol::Bytes{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x32, 0, 0, 0, 0, 0, 0, 0}));
    // Status "failed" only, page index 2.
    EXPECT_EQ(vellumora::testing::callArgs<OperationLogList>(
                  none, none, std::optional<std::string>("failed"), none,
                  std::optional<std::uint64_t>(2), std::optional<std::uint64_t>(50)),
              (protocol::Bytes{0, 0, 1, 6, 0, 0, 0, 0x66, 0x61, 0x69, 0x6c, 0x65, 0x64, 0, 1, 2,
                               0, 0, 0, 0, 0, 0, 0, 1,    0x32, 0,    0,    0,    0,    0, 0, 0}));
    // Calls without arguments send no bytes at all, not even a count.
    EXPECT_TRUE(vellumora::testing::callArgs<protocol::OperationLogStats>().empty());
    EXPECT_TRUE(vellumora::testing::callArgs<protocol::OperationLogEntityTypes>().empty());

    // Adding or removing a field changes what both sides must read, so the numbers of fields are
    // pinned here.
    EXPECT_EQ(protocol::CoreOperationLogEntry::fieldCount, 9u);
    EXPECT_EQ(protocol::CoreOperationLogStats::fieldCount, 4u);
    // The counters are four unsigned 64-bit numbers.
    wire::VectorWriter w(8);
    // The last counter has all its bits set, so passing it through a narrower type would show.
    protocol::encode(w, protocol::CoreOperationLogStats{1, 2, 3, 0xFFFFFFFFFFFFFFFFull});
    const auto bytes = w.take();
    // Four times eight bytes, with no header or presence byte in between.
    ASSERT_EQ(bytes.size(), 32u);
    wire::Reader r(bytes);
    // The counter read here is the last one, so the three before it must take up exactly 24 bytes
    // for it to come out right.
    EXPECT_EQ(protocol::decode<protocol::CoreOperationLogStats>(r).failed, 0xFFFFFFFFFFFFFFFFull);
}
