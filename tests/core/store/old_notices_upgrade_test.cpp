// Loan and follow notifications an earlier build stored as English sentences, upgraded: each gets
// the book in its title and the other library in its body, and the ends of loans the event types
// the notification centre words and opens.

#include "core/store/database.h"
#include "core/store/schema_migrations.h"
#include "core/store/sql/log_json.h"
#include "support/core_fixture.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::core;

namespace {

// The last schema version whose notifications could hold sentences.
constexpr int kSentenceNoticesSchema = 26;

// Two peers, requests on both sides (one of them deleted since), and the notices that earlier
// build wrote about them; a connection notice already stored in fields stays as it is.
constexpr const char* kSentenceNotices = R"SQL(
INSERT INTO peers (id, name, display_name, created_at, updated_at) VALUES
    (1, 'lib-a', 'Library A', 'c', 'c'), (2, 'Anna has books', NULL, 'c', 'c');
INSERT INTO peer_borrow_requests (id, direction, peer_id, book_title, status, created_at,
    updated_at) VALUES
    (10, 'outgoing', 1, 'Dune', 'accepted', 'c', 'c'),
    (11, 'outgoing', 2, 'Emma', 'returned', 'c', 'c'),
    (12, 'incoming', 2, 'Walden', 'returned', 'c', 'c');
INSERT INTO notifications (id, event_type, category, title, body, entity_type, entity_id,
    dedupe_key, created_at) VALUES
    (1, 'borrow_accepted', 'loans', 'Library A accepted your request for Dune', NULL,
        'peer_request', '10', 'borrow_accepted:10', 'c'),
    (2, 'loan_closed', 'loans', 'Anna has books has Emma back', NULL, 'peer_request', '11',
        'loan_closed:11', 'c'),
    (3, 'loan_handed_back', 'loans', 'Anna has books gave back Walden', NULL, 'peer_request',
        '12', 'loan_handed_back:12', 'c'),
    (4, 'borrow_rejected', 'loans', 'Library C declined your request for The Hobbit', NULL,
        'peer_request', '99', 'borrow_rejected:99', 'c'),
    (5, 'follow_request', 'connections', 'Atelier Noir asks to follow you', NULL, 'hub_node',
        'atelier', 'follow_request:3', 'c'),
    (6, 'new_follower', 'connections', 'Reader follows you', NULL, 'hub_node', 'reader',
        'new_follower:4', 'c'),
    (7, 'connection_accepted', 'connections', 'Library A', NULL, 'peer', '1',
        'connection_accepted:1', 'c'),
    (8, 'borrow_request', 'loans', 'Walden', 'Anna has books', 'peer_request', '12',
        'borrow_request:12', 'c');
)SQL";

} // namespace

TEST(OldNoticesUpgrade, SentencesBecomeTheBookAndTheLibraryOfTheirEvent)
{
    vellumora::testing::TempDir dir;
    const auto file = dir.path() / "vellumora.db";
    {
        SQLite::Database old(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        old.exec("PRAGMA foreign_keys = ON");
        store::addLogJsonObject(old.getHandle());
        store::migrateSchemaTo(old, kSentenceNoticesSchema);
        old.exec(kSentenceNotices);
    }
    auto db = store::Database::open(file);
    struct Row
    {
        std::string eventType;
        std::string title;
        std::optional<std::string> body;
    };
    const auto rows = db->read([](SQLite::Database& c) {
        std::vector<Row> out;
        SQLite::Statement s(c, "SELECT event_type, title, body FROM notifications ORDER BY id");
        while (s.executeStep())
            out.push_back({s.getColumn(0).getString(), s.getColumn(1).getString(),
                           s.getColumn(2).isNull() ? std::nullopt
                                                   : std::optional(s.getColumn(2).getString())});
        return out;
    });
    const std::vector<Row> expected{
        {"borrow_accepted", "Dune", "Library A"},
        // The request names the library, however its name reads.
        {"book_reclaimed", "Emma", "Anna has books"},
        {"book_returned", "Walden", "Anna has books"},
        // A request deleted since: the sentence, whose wording was fixed, names both.
        {"borrow_rejected", "The Hobbit", "Library C"},
        {"follow_request", "Atelier Noir", std::nullopt},
        {"new_follower", "Reader", std::nullopt},
        {"connection_accepted", "Library A", std::nullopt},
        {"borrow_request", "Walden", "Anna has books"},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].eventType, expected[i].eventType) << i;
        EXPECT_EQ(rows[i].title, expected[i].title) << i;
        EXPECT_EQ(rows[i].body, expected[i].body) << i;
    }
}
