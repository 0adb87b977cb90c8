// The rows that device sync made one, as a sync exchange tells them to a device that did not see
// them matched: it takes the lesser identity for its own row, finds the row by either, and makes
// a row sent with the greater one under the lesser.

#include "devices/received_operations.h"

#include "core/base/core_error.h"
#include "core/devices/sync/matched_rows.h"
#include "core/devices/sync/sync_review.h"
#include "support/core_fixture.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::core::devices;
using namespace vellumora::testing;
using MatchList = nlohmann::ordered_json;

namespace {

class MatchedRowsTaken : public ::testing::Test
{
protected:
    std::string query(const std::string& sql) { return rowsText(*db, sql); }
    void take(const MatchList& matched)
    {
        db->write([&](SQLite::Database& c) { MatchedRows::take(c, matched); });
    }
    // The device sends `operation` of the shelf `uid` and it is approved; answers how many applied.
    std::uint32_t receive(const std::string& operation, char uid, const SentRow& row,
                          const std::optional<SentRow>& before = {})
    {
        queue.receive(device, {sentOperation(next++, "tag", 1, operation,
                                             payloadOf(*db, "tag", uidOf(uid), row, before))});
        return SyncReview(*db).approveAll();
    }

    TempDir dir;
    std::shared_ptr<core::store::Database> db =
        core::store::Database::open(dir.path() / "vellumora.db");
    SyncQueue queue{*db};
    std::int32_t device = linkedDevice(*db, "Laptop", 1);
    std::int64_t next = 1;
    const SentRow fiction{{{"name", "Fiction"}, {"created_at", "c"}, {"updated_at", "u"}}};
};

} // namespace

TEST_F(MatchedRowsTaken, TheRowTakesTheLesserIdentityAndIsFoundByEither)
{
    ASSERT_EQ(receive("INSERT", 'b', fiction), 1u);
    take(MatchList::parse(R"([[")" + uidOf('b') + R"(", ")" + uidOf('a') + R"("]])"));
    EXPECT_EQ(query("SELECT uid FROM tags"), uidOf('a') + ";");

    // What the device sent with the identity it knew, and what it sends with the lesser one.
    SentRow novels = fiction;
    novels.values["name"] = "Novels";
    EXPECT_EQ(receive("UPDATE", 'b', novels, fiction), 1u);
    EXPECT_EQ(
        receive("INSERT", 'e',
                {{{"name", "Crime"}, {"parent_id", 9}, {"created_at", "c"}, {"updated_at", "u"}},
                 {{"parent_id", uidOf('a')}}}),
        1u);
    EXPECT_EQ(query("SELECT t.name, ifnull(p.name, '-') FROM tags t LEFT JOIN tags p ON p.id = "
                    "t.parent_id ORDER BY t.id"),
              "Novels|-;Crime|Novels;");

    // A match leads to the lesser identity, and matches of matches to the least: one that leads
    // up is passed over, and a row made with a greater one is made with the least.
    take(MatchList::parse(R"([[")" + uidOf('a') + R"(", ")" + uidOf('0') + R"("], [")" +
                          uidOf('d') + R"(", ")" + uidOf('c') + R"("], [")" + uidOf('c') +
                          R"(", ")" + uidOf('1') + R"("]])"));
    EXPECT_EQ(query("SELECT count(*) FROM tags WHERE uid = '" + uidOf('0') + "'"), "1;");
    take(MatchList::parse(R"([[")" + uidOf('2') + R"(", ")" + uidOf('f') + R"("]])"));
    SentRow poetry = fiction;
    poetry.values["name"] = "Poetry";
    EXPECT_EQ(receive("INSERT", 'd', poetry), 1u);
    EXPECT_EQ(query("SELECT name FROM tags WHERE uid = '" + uidOf('1') + "'"), "Poetry;");
    EXPECT_EQ(query("SELECT count(*) FROM device_sync_matched WHERE uid = '" + uidOf('2') + "'"),
              "0;");

    // What this device tells the next one.
    const auto offered = db->read([](SQLite::Database& c) { return MatchedRows::offer(c); });
    EXPECT_EQ(offered.size(), 4u) << offered.dump();
    EXPECT_THAT(offered.dump(), ::testing::HasSubstr(R"([")" + uidOf('b') + R"(",")"));
}

TEST_F(MatchedRowsTaken, AMalformedListIsRefusedWhole)
{
    const std::string a = uidOf('a');
    std::vector<std::string> cases = {
        R"({"b": "a"})",
        R"([["b"]])",
        R"([[1, 2]])",
        "[[\"" + uidOf('b') + "\", \"" + std::string(32, 'G') + "\"]]",
        "[[\"" + std::string(65, 'b') + "\", \"" + a + "\"]]",
        "[[\"" + uidOf('b') + "\", \"" + a + "\"], \"x\"]",
    };
    MatchList many = MatchList::array();
    for (std::size_t i = 0; i <= MatchedRows::kMaxMatches; ++i)
        many.push_back(MatchList::array({uidOf('b'), a}));
    cases.push_back(many.dump());
    for (const auto& matched : cases) {
        SCOPED_TRACE(matched.substr(0, 80));
        EXPECT_THROW(take(MatchList::parse(matched)), core::CoreError);
    }
    EXPECT_EQ(query("SELECT count(*) FROM device_sync_matched"), "0;");
}
