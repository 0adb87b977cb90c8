// The rules of the rows against every way rows come into a library: the local API's repositories,
// device sync, a merge restore, a clone and a catalogue import. Whichever way another library's
// rows come, no shelf ends as its own ancestor, no two siblings bear one name, and every copy and
// loan belongs to this installation's library row, never to the number the other library gave
// its own.

#include "devices/received_operations.h"

#include "core/backup/library_merge.h"
#include "core/backup/sqlite_copy.h"
#include "core/devices/sync/cloned_rows.h"
#include "core/devices/sync/sync_review.h"
#include "core/store/books/book_repository.h"
#include "core/store/books/copy_repository.h"
#include "core/store/circulation/loan_repository.h"
#include "core/store/collections/shelf_repository.h"
#include "core/store/row_rules.h"
#include "core/transfer/catalogue_export.h"
#include "core/transfer/catalogue_import.h"
#include "support/core_fixture.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

#include <functional>

using namespace vellumora;
using namespace vellumora::testing;
using core::store::RowRules;
using RuleJson = nlohmann::ordered_json;

namespace {

namespace fs = std::filesystem;

// Another library's rows: its own library row 42, a copy and a loan of it, and its shelves
// "fiction" at the top with "SF" below it. `cycle` makes the two each other's parent.
std::string otherLibrarySql(bool cycle)
{
    return std::string(R"SQL(
INSERT INTO libraries (id, name, created_at, updated_at) VALUES (42, 'Theirs', 'a', 'a');
INSERT INTO books (id, title, shelf_position, created_at, updated_at, uid)
    VALUES (1, 'Dune', 1, 't1', 't1', 'b0000000000000000000000000000001');
INSERT INTO copies (id, book_id, library_id, status, created_at, updated_at, uid)
    VALUES (1, 1, 42, 'loaned', 'c1', 'c1', 'c0000000000000000000000000000001');
INSERT INTO contacts (id, name, created_at, updated_at, uid)
    VALUES (1, 'Ana', 'a1', 'a1', 'a0000000000000000000000000000001');
INSERT INTO loans (id, copy_id, contact_id, library_id, loan_date, due_date, created_at,
                   updated_at, uid)
    VALUES (1, 1, 1, 42, '2024-05-01', '2024-05-15', 'l1', 'l1',
            'd0000000000000000000000000000001');
INSERT INTO tags (id, name, name_key, parent_id, created_at, updated_at, uid)
    VALUES (1, 'fiction', 'fiction', NULL, 's1', 's1', 'e0000000000000000000000000000001');
INSERT INTO tags (id, name, name_key, parent_id, created_at, updated_at, uid)
    VALUES (2, 'SF', 'sf', 1, 's2', 's2', 'e0000000000000000000000000000002');
)SQL") + (cycle ? "UPDATE tags SET parent_id = 2 WHERE id = 1;" : "");
}

class RowRulesEveryWayIn : public ::testing::Test
{
protected:
    fs::path file(const std::string& name) const { return dir.path() / (name + ".db"); }

    // This installation, set up with its library row and a shelf "Fiction" of its own.
    std::shared_ptr<core::store::Database> here(const std::string& name = "here")
    {
        auto db = core::store::Database::open(file(name));
        db->write([](SQLite::Database& c) { RowRules::libraryRow(c); });
        core::store::ShelfRepository(*db).create("Fiction", std::nullopt);
        return db;
    }

    // The other library as a database file, and as the catalogue document it exports.
    fs::path theirs(bool cycle)
    {
        const auto path = file(cycle ? "theirs-cycle" : "theirs");
        if (fs::exists(path))
            return path;
        // A damaged file may hold what no writer of ours makes: written as it is.
        auto db = core::store::Database::open(path);
        db->write([&](SQLite::Database& c) { c.exec(otherLibrarySql(cycle)); });
        return path;
    }
    std::string document(bool cycle)
    {
        auto db = core::store::Database::open(theirs(cycle));
        return core::transfer::CatalogueExport::write(*db);
    }

    static std::string rows(core::store::Database& db, const std::string& sql)
    {
        return rowsText(db, sql);
    }

    // Every rule holds in `db`.
    static void rulesHold(core::store::Database& db)
    {
        EXPECT_NO_THROW(db.write([](SQLite::Database& c) { RowRules::enforce(c); }))
            << "a shelf is its own ancestor";
        EXPECT_EQ(rows(db, "SELECT count(*) FROM copies WHERE library_id IS NOT (SELECT min(id) "
                           "FROM libraries)"),
                  "0;");
        EXPECT_EQ(rows(db, "SELECT count(*) FROM loans WHERE library_id NOT IN (0, (SELECT "
                           "min(id) FROM libraries))"),
                  "0;");
        EXPECT_EQ(rows(db, "SELECT count(*) FROM (SELECT 1 FROM tags GROUP BY ifnull(parent_id, "
                           "0), name_key HAVING count(*) > 1)"),
                  "0;");
    }

    TempDir dir;
};

// The local API (and the bridge) writes through the store's repositories.
TEST_F(RowRulesEveryWayIn, TheLocalApiRefusesWhatBreaksARule)
{
    auto db = here();
    core::store::ShelfRepository shelves(*db);
    const auto fiction = shelves.list().front().id;
    const auto sf = shelves.create("SF", fiction).id;
    EXPECT_THROW(shelves.update(fiction, "Fiction", sf), core::store::RowRuleBroken);
    EXPECT_THROW(shelves.update(fiction, "Fiction", fiction), core::store::RowRuleBroken);
    EXPECT_THROW(shelves.create("fiction", std::nullopt), core::store::RowRuleBroken);
    EXPECT_THROW(shelves.create("A > B", std::nullopt), core::store::RowRuleBroken);

    const auto book = db->write([](SQLite::Database& c) {
        c.exec("INSERT INTO books (title, shelf_position, created_at, updated_at) VALUES "
               "('Dune', 1, 'a', 'a')");
        return static_cast<std::int32_t>(c.getLastInsertRowid());
    });
    core::store::BookCopy copy;
    copy.bookId = book;
    EXPECT_THROW(core::store::CopyRepository(*db).create(copy, 42), core::store::MissingLibrary);
    const auto made = core::store::CopyRepository(*db).create(copy, std::nullopt);
    const auto contact = db->write([](SQLite::Database& c) {
        c.exec("INSERT INTO contacts (name, created_at, updated_at) VALUES ('Ana', 'a', 'a')");
        return static_cast<std::int32_t>(c.getLastInsertRowid());
    });
    core::store::LoanRepository loans(*db);
    EXPECT_THROW(loans.create({static_cast<std::int32_t>(made.id), contact, 42, "2024-05-01",
                               "2024-05-15", std::nullopt}),
                 core::store::MissingLibrary);
    loans.create(
        {static_cast<std::int32_t>(made.id), contact, 0, "2024-05-01", "2024-05-15", std::nullopt});
    rulesHold(*db);
}

// A shelf renamed, moved or deleted takes the books on it along, whichever way the change comes:
// the local API's repository, or a linked device's operation approved here. A book names a shelf
// by its path or by its bare name; a subject that names no shelf of the change stays as it is.
TEST_F(RowRulesEveryWayIn, TheBooksFollowTheirShelvesFromEveryWayIn)
{
    struct Case
    {
        const char* change;
        bool synced;
        const char* dune; // its subjects were ["SF > Space", "Other"]
        const char* emma; // ["sf"]
    };
    // clang-format off
    const Case cases[] = {
        {"move",   false, R"(["Fiction > SF > Space","Other"])", R"(["sf"])"},
        {"move",   true,  R"(["Fiction > SF > Space","Other"])", R"(["sf"])"},
        {"rename", false, R"(["Science Fiction > Space","Other"])", R"(["Science Fiction"])"},
        {"rename", true,  R"(["Science Fiction > Space","Other"])", R"(["Science Fiction"])"},
        {"delete", false, R"(["Other"])", ""},
        {"delete", true,  R"(["Other"])", ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::string name = std::string(c.change) + (c.synced ? "-synced" : "-local");
        SCOPED_TRACE(name);
        auto db = here(name);
        core::store::ShelfRepository shelves(*db);
        const auto fiction = shelves.list().front().id;
        const auto sf = shelves.create("SF", std::nullopt).id;
        shelves.create("Space", sf);
        core::store::BookRepository books(*db);
        for (const auto& [title, subjects] :
             {std::pair{"Dune", R"(["SF > Space","Other"])"}, std::pair{"Emma", R"(["sf"])"}}) {
            protocol::CoreBook book;
            book.title = title;
            book.subjects = subjects;
            books.create(book);
        }
        const std::string change = c.change;
        if (!c.synced) {
            if (change == "move")
                shelves.update(sf, "SF", fiction);
            else if (change == "rename")
                shelves.update(sf, "Science Fiction", std::nullopt);
            else
                shelves.remove(sf);
        } else {
            const auto uid = [&](std::int64_t id) {
                return rows(*db, "SELECT uid FROM tags WHERE id = " + std::to_string(id))
                    .substr(0, 32);
            };
            // The shelf as this device holds it: the sender had it so before its change.
            const auto made =
                rows(*db, "SELECT created_at FROM tags WHERE id = " + std::to_string(sf));
            const auto at = made.substr(0, made.size() - 1);
            const SentRow before{{{"name", "SF"}, {"created_at", at}, {"updated_at", at}}};
            SentRow after = before;
            if (change == "move") {
                after.values["parent_id"] = 77; // the sender's number means nothing here
                after.references["parent_id"] = uid(fiction);
            } else {
                after.values["name"] = "Science Fiction";
            }
            const auto device = linkedDevice(*db, "Laptop", 1);
            const bool deletes = change == "delete";
            core::devices::SyncQueue(*db).receive(
                device, {sentOperation(1, "tag", 5, deletes ? "DELETE" : "UPDATE",
                                       payloadOf(*db, "tag", uid(sf), deletes ? before : after,
                                                 deletes ? std::nullopt : std::optional(before)))});
            EXPECT_EQ(core::devices::SyncReview(*db).approveAll(), 1u);
        }
        EXPECT_EQ(rows(*db, "SELECT ifnull(subjects, '') FROM books ORDER BY title"),
                  std::string(c.dune) + ";" + c.emma + ";");
        // The index the shelves count by follows the subjects.
        EXPECT_EQ(rows(*db, "SELECT count(*) FROM book_subjects WHERE subject_key = 'other'"),
                  "1;");
    }
}

// A linked device's rename or move that would give a shelf the name of a sibling waits for the
// user: taking it keeps both shelves, and leaving it keeps the shelf as it is here; either way the
// device is sent the shelf as it ends here. Of the two, the shelf of the greater identity takes
// the name still free there, the sibling here too (then the operation applies as it came), so
// that a device that saw the clash the other way round renames the same shelf.
TEST_F(RowRulesEveryWayIn, ANameClashFromSyncKeepsBothShelvesOrThisDevices)
{
    struct Case
    {
        const char* change;
        bool siblingGreater;
        bool take;
        const char* path;    // where the shelf "Novels" at the top ends
        const char* sibling; // where the sibling it clashed with ends
        const char* told;    // its name as the device is told it
    };
    // clang-format off
    const Case cases[] = {
        {"rename", false, true,  "fiction (2)",        "Fiction",            "fiction (2)"},
        {"rename", false, false, "Novels",             "Fiction",            "Novels"},
        {"rename", true,  true,  "fiction",            "fiction (2)",        "fiction"},
        {"rename", true,  false, "Novels",             "Fiction",            "Novels"},
        {"move",   false, true,  "Poems > Novels (2)", "Poems > Novels",     "Novels (2)"},
        {"move",   false, false, "Novels",             "Poems > Novels",     "Novels"},
        {"move",   true,  true,  "Poems > Novels",     "Poems > Novels (2)", "Novels"},
    };
    // clang-format on
    for (const auto& c : cases) {
        const bool renames = std::string(c.change) == "rename";
        const std::string name = std::string(c.change) + (c.take ? "-taken" : "-left") +
                                 (c.siblingGreater ? "-beside-greater" : "");
        SCOPED_TRACE(name);
        auto db = here("clash-" + name);
        core::store::ShelfRepository shelves(*db);
        const auto fiction = shelves.list().front().id;
        const auto novels = shelves.create("Novels", std::nullopt).id;
        const auto poems = shelves.create("Poems", std::nullopt).id;
        const auto sibling = renames ? fiction : shelves.create("Novels", poems).id;
        // Identities of one length, ordered as the case asks.
        const auto setUid = [&](std::int64_t id, char digit) {
            db->write([&](SQLite::Database& connection) {
                connection.exec("UPDATE tags SET uid = '" + std::string(32, digit) +
                                "' WHERE id = " + std::to_string(id));
            });
        };
        setUid(novels, '5');
        setUid(sibling, c.siblingGreater ? '9' : '1');
        const auto uidOfShelf = [&](std::int64_t id) {
            return rows(*db, "SELECT uid FROM tags WHERE id = " + std::to_string(id)).substr(0, 32);
        };
        const auto made =
            rows(*db, "SELECT created_at FROM tags WHERE id = " + std::to_string(novels));
        const auto at = made.substr(0, made.size() - 1);
        const SentRow before{{{"name", "Novels"}, {"created_at", at}, {"updated_at", at}}};
        SentRow after = before;
        if (renames) {
            after.values["name"] = "fiction";
        } else {
            after.values["parent_id"] = 31;
            after.references["parent_id"] = uidOfShelf(poems);
        }
        core::devices::SyncQueue queue(*db);
        const auto device = linkedDevice(*db, "Laptop", 1);
        queue.receive(device,
                      {sentOperation(1, "tag", 4, "UPDATE",
                                     payloadOf(*db, "tag", uidOfShelf(novels), after, before))});
        const auto pending = queue.pendingReview();
        ASSERT_EQ(pending.size(), 1u);
        const auto review = RuleJson::parse(pending[0].review);
        EXPECT_EQ(review["state"], "conflict");
        EXPECT_EQ(review["reason"]["code"], "shelf_sibling");
        EXPECT_EQ(review["free_name"], renames ? "fiction (2)" : "Novels (2)");
        EXPECT_EQ(review.value("renamed_here", RuleJson()),
                  c.siblingGreater ? RuleJson(renames ? "Fiction" : "Poems > Novels") : RuleJson())
            << "the card names the shelf here that takes the free name";
        EXPECT_EQ(core::devices::SyncReview(*db).approveAll(), 0u) << "the user decides";
        if (c.take)
            EXPECT_EQ(core::devices::SyncReview(*db).approve({pending[0].id}), 1u);
        else
            core::devices::SyncReview(*db).reject({pending[0].id});

        const auto pathOf = [&](std::int64_t id) {
            return db->read(
                [&](SQLite::Database& connection) { return RowRules::shelfPath(connection, id); });
        };
        EXPECT_EQ(pathOf(novels), c.path);
        EXPECT_EQ(pathOf(sibling), c.sibling);
        rulesHold(*db);
        const auto told = rows(*db, "SELECT json_extract(payload, '$.name') FROM "
                                    "device_sync_outbox WHERE instr(payload, '_decision') > 0");
        EXPECT_EQ(told, std::string(c.told) + ";") << "the device is told how the shelf ends here";
    }
}

// Device sync: the other library's rows arrive as operations of a linked device.
TEST_F(RowRulesEveryWayIn, DeviceSyncMatchesHoldsAndOwns)
{
    auto db = here();
    core::devices::SyncQueue queue(*db);
    const auto device = linkedDevice(*db, "Laptop", 1);
    std::int64_t next = 1;
    const auto send = [&](const std::string& type, const std::string& operation, char uid,
                          const SentRow& row, const std::optional<SentRow>& before = {}) {
        queue.receive(device, {sentOperation(next++, type, 1, operation,
                                             payloadOf(*db, type, uidOf(uid), row, before))});
    };
    // Their "fiction" is this device's "Fiction": nothing to review, one shelf, and their
    // sub-shelf of it applies.
    send("tag", "INSERT", '1', {{{"name", "fiction"}, {"created_at", "s"}, {"updated_at", "s"}}});
    EXPECT_TRUE(queue.pendingReview().empty());
    send("tag", "INSERT", '2',
         {{{"name", "SF"}, {"parent_id", 7}, {"created_at", "s"}, {"updated_at", "s"}},
          {{"parent_id", uidOf('1')}}});
    EXPECT_EQ(core::devices::SyncReview(*db).approveAll(), 1u);
    EXPECT_EQ(rows(*db, "SELECT lower(t.name), lower(p.name) FROM tags t JOIN tags p ON p.id = "
                        "t.parent_id"),
              "sf|fiction;");

    // Their move of "Fiction" under its own sub-shelf waits for the user, who can take it.
    const SentRow fictionAtTop{{{"name", "Fiction"}, {"created_at", "s"}, {"updated_at", "s"}}};
    SentRow fictionUnderSf = fictionAtTop;
    fictionUnderSf.values["parent_id"] = 9;
    fictionUnderSf.references["parent_id"] = uidOf('2');
    send("tag", "UPDATE", '1', fictionUnderSf, fictionAtTop);
    auto pending = queue.pendingReview();
    ASSERT_EQ(pending.size(), 1u);
    const auto review = RuleJson::parse(pending[0].review);
    EXPECT_EQ(review["state"], "conflict");
    EXPECT_EQ(review["reason"]["code"], "shelf_cycle");
    EXPECT_THAT(pending[0].review, ::testing::HasSubstr("iction > SF\""))
        << "the card names the shelves by their paths";
    EXPECT_THAT(pending[0].review, ::testing::Not(::testing::HasSubstr(uidOf('2'))));
    EXPECT_EQ(core::devices::SyncReview(*db).approveAll(), 0u) << "the user decides";
    EXPECT_EQ(core::devices::SyncReview(*db).approve({pending[0].id}), 1u);
    EXPECT_EQ(rows(*db, "SELECT lower(t.name), ifnull(lower(p.name), '-') FROM tags t LEFT JOIN "
                        "tags p ON p.id = t.parent_id ORDER BY t.name_key"),
              "fiction|sf;sf|-;");

    // A shelf made its own parent cannot be taken.
    SentRow sfUnderItself{{{"name", "SF"}, {"created_at", "s"}, {"updated_at", "s"}},
                          {{"parent_id", uidOf('2')}}};
    sfUnderItself.values["parent_id"] = 8;
    send("tag", "UPDATE", '2', sfUnderItself);
    pending = queue.pendingReview();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(RuleJson::parse(pending[0].review)["state"], "held");
    EXPECT_EQ(RuleJson::parse(pending[0].review)["reason"]["code"], "shelf_own_parent");
    EXPECT_EQ(core::devices::SyncReview(*db).approve({pending[0].id}), 0u);
    core::devices::SyncReview(*db).rejectAll();

    // Their copy and loan of their library row 42 are this installation's.
    send("book", "INSERT", 'b',
         {{{"title", "Dune"},
           {"owned", 1},
           {"private", 0},
           {"created_at", "t"},
           {"updated_at", "t"}}});
    send("copy", "INSERT", 'c',
         {{{"book_id", 5},
           {"library_id", 42},
           {"status", "loaned"},
           {"is_temporary", 0},
           {"created_at", "t"},
           {"updated_at", "t"}},
          {{"book_id", uidOf('b')}}});
    send("contact", "INSERT", 'a',
         {{{"contact_type", "borrower"},
           {"name", "Ana"},
           {"library_owner_id", 42},
           {"is_active", 1},
           {"created_at", "t"},
           {"updated_at", "t"}}});
    send("loan", "INSERT", 'd',
         {{{"copy_id", 3},
           {"contact_id", 3},
           {"library_id", 42},
           {"loan_date", "2024-05-01"},
           {"due_date", "2024-05-15"},
           {"status", "active"},
           {"created_at", "t"},
           {"updated_at", "t"}},
          {{"copy_id", uidOf('c')}, {"contact_id", uidOf('a')}}});
    // Held until its copy is here, the loan is named by what waits with it.
    for (const auto& waiting : queue.pendingReview()) {
        if (waiting.entityType == "loan") {
            EXPECT_THAT(waiting.review, ::testing::HasSubstr("\"title\":\"Dune\""));
        }
    }
    EXPECT_EQ(core::devices::SyncReview(*db).approveAll(), 4u);
    EXPECT_EQ(rows(*db, "SELECT count(*) FROM loans"), "1;");
    rulesHold(*db);
}

// A merge restore of the other library's archive.
TEST_F(RowRulesEveryWayIn, AMergeRestoreKeepsTheRules)
{
    for (const bool cycle : {false, true}) {
        SCOPED_TRACE(cycle);
        here();
        const auto archive = theirs(cycle);
        core::backup::mergeLibrary(file("here"), archive, {});
        auto db = core::store::Database::open(file("here"));
        EXPECT_EQ(rows(*db, "SELECT count(*) FROM copies"), "1;");
        if (!cycle) {
            EXPECT_EQ(rows(*db, "SELECT name FROM tags WHERE parent_id IS NULL"), "Fiction;")
                << "their fiction is this library's Fiction";
        }
        rulesHold(*db);
        db.reset();
        fs::remove(file("here"));
    }
}

// A clone of the other library (its catalogue document) taken into this one.
TEST_F(RowRulesEveryWayIn, AClonedCopyKeepsTheRules)
{
    auto db = here();
    EXPECT_THROW(db->write([&, doc = document(true)](SQLite::Database& c) {
        core::devices::ClonedRows::take(c, doc);
    }),
                 core::devices::ClonedRows::Refused);
    db->write([&, doc = document(false)](SQLite::Database& c) {
        core::devices::ClonedRows::take(c, doc);
    });
    EXPECT_EQ(rows(*db, "SELECT lower(t.name), ifnull(lower(p.name), '-') FROM tags t LEFT JOIN "
                        "tags p ON p.id = t.parent_id ORDER BY t.name_key"),
              "fiction|-;sf|fiction;")
        << "their fiction is this library's Fiction, with their SF below it";
    EXPECT_EQ(rows(*db, "SELECT count(*) FROM loans"), "1;");
    rulesHold(*db);
}

// A catalogue import of the other library's export.
TEST_F(RowRulesEveryWayIn, ACatalogueImportKeepsTheRules)
{
    auto db = here();
    EXPECT_THROW(core::transfer::CatalogueImport::replace(*db, document(true)),
                 core::transfer::ImportRejected);
    EXPECT_EQ(rows(*db, "SELECT name FROM tags"), "Fiction;") << "nothing changed";
    auto twice = RuleJson::parse(document(false));
    auto& tags = twice["tables"]["tags"]["rows"];
    auto copy = tags[0];
    for (auto& cell : copy)
        if (cell.is_string() && cell.get<std::string>().size() == 32)
            cell = uidOf('9');
    copy[0] = 9;
    tags.push_back(copy);
    EXPECT_THROW(core::transfer::CatalogueImport::replace(*db, twice.dump()),
                 core::transfer::ImportRejected)
        << "two shelves of one name at the top";
    core::transfer::CatalogueImport::replace(*db, document(false));
    EXPECT_EQ(rows(*db, "SELECT count(*) FROM copies"), "1;");
    rulesHold(*db);
}

} // namespace
