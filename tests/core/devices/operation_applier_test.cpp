// Applying other devices' operations to the user's tables by the rows' identities, and which
// tables device sync knows.

#include "devices/received_operations.h"

#include "core/devices/sync/sync_queue.h"
#include "core/devices/sync/sync_review.h"
#include "core/store/collections/shelf_repository.h"
#include "core/store/schema_sql.h"
#include "support/core_fixture.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::core::devices;
using namespace vellumora::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using Json = nlohmann::json;

namespace {

// Sends operations of a linked device through receive, review and approval, and checks which rows
// of a real library file change. The queue, the reviews and the direct SQL of a test share one
// database in a temporary directory. A payload is built from a SentRow in the shape of the log
// triggers, gets its place in the sender's queue from sent(), is stored by queue.receive and is
// then decided through SyncReview, so a test can look at the waiting question in between. The
// first test needs no database: it reads table descriptions out of trigger text.
class OperationApply : public ::testing::Test
{
protected:
    std::string query(const std::string& sql) { return rowsText(*db, sql); }

    // Receives `operations` from the device and approves each on its own, in order; answers how
    // many applied.
    std::uint32_t receiveAndApprove(const std::vector<SyncOperation>& operations)
    {
        // What earlier calls left waiting is approved and counted too, so a test must reject its
        // held operations before it comes here again.
        queue.receive(device, operations);
        std::uint32_t applied = 0;
        // The list is read once, before the first approval. One id per call means that an
        // operation cannot lean on a later one being approved with it.
        for (const auto& pending : queue.pendingReview())
            applied += SyncReview(*db).approve({pending.id});
        return applied;
    }

    // The review of the one operation waiting.
    Json onlyReview()
    {
        const auto pending = queue.pendingReview();
        EXPECT_EQ(pending.size(), 1u);
        // EXPECT_EQ notes a wrong count but lets the function go on, so an empty list has to be
        // caught here before pending[0] is read.
        return pending.empty() ? Json() : Json::parse(pending[0].review);
    }

    // A row's identity is named by one digit: 'a' stands for 32 times "a". Given `before`, the old
    // row goes along under "_before", as the updates here need.
    std::string payload(const std::string& entityType, char uid, const SentRow& row,
                        const std::optional<SentRow>& before = std::nullopt)
    {
        return payloadOf(*db, entityType, uidOf(uid), row, before);
    }

    // Members are built from here down and destroyed in reverse: the database file needs the
    // directory, and the queue and the device need the open database.
    TempDir dir;
    std::shared_ptr<core::store::Database> db =
        core::store::Database::open(dir.path() / "vellumora.db");
    SyncQueue queue{*db};
    // The 1 fills the device's key bytes; a test that links a second device passes another number,
    // so that the two have different keys.
    std::int32_t device = linkedDevice(*db, "Laptop", 1);
    // Places in the sender's queue. Each operation takes a new one, because the queue would treat
    // a place it has seen from this device as a repeat and not store it.
    std::int64_t nextId = 1;
    SyncOperation sent(const std::string& entityType, std::int64_t entityId,
                       const std::string& operation, std::optional<std::string> body)
    {
        return sentOperation(nextId++, entityType, entityId, operation, std::move(body));
    }
};

// Number 1 is the sender's and clashes on purpose with the first row made here. There is no
// name_key among the values, so the receiving side has to fold the name itself, and the accented
// capital shows that folding goes beyond ASCII.
const SentRow kTheirTag{{{"id", 1}, {"name", "Énigmes"}, {"created_at", "c"}, {"updated_at", "u"}}};

} // namespace

TEST(SyncedTablesDescription, ReadFromTheLogTriggers)
{
    // The helpers write the insert trigger first.
    const auto first = [](const std::string& triggers) {
        // Cuts before the first ";" that ends a line. With no such place find gives npos, and
        // substr then returns the whole text.
        return triggers.substr(0, triggers.find(";\n"));
    };
    const auto shares = SyncedTables::fromTrigger(
        "shares",
        first(core::store::operationLogTriggers("shares", "share", {"name", "kind"}, "uuid")));
    ASSERT_TRUE(shares);
    EXPECT_EQ(shares->entityType, "share");
    EXPECT_EQ(shares->textIdColumn, "uuid");
    // A table with a text id is keyed by that column.
    EXPECT_EQ(shares->keyColumn(), "uuid");
    EXPECT_THAT(shares->columns, ElementsAre("name", "kind"));
    EXPECT_FALSE(shares->hasIdentity()) << "its entries carry no identity";

    // The entity name before the row's id is not a column; references are not columns either.
    const auto notes = SyncedTables::fromTrigger(
        "notes", first(core::store::identityLogTriggers("notes", "note", {"id", "book_id", "text"},
                                                        {{"book_id", "books"}})));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->identityColumn, "uid");
    EXPECT_THAT(notes->columns, ElementsAre("id", "book_id", "text"));
    // Stops the test here if the count is wrong, as the next line reads the first entry.
    ASSERT_EQ(notes->references.size(), 1u);
    EXPECT_EQ(notes->references[0].column, "book_id");
    EXPECT_THAT(notes->sharedColumns(), ElementsAre("book_id", "text")) << "the number is local";
    // A trigger that writes no log entry gives no description at all, rather than an empty one.
    EXPECT_FALSE(SyncedTables::fromTrigger("x", "CREATE TRIGGER x AFTER INSERT ON x BEGIN END"));
}

TEST_F(OperationApply, EverySyncedTableHasIdentitiesAndParentsComeFirst)
{
    const auto tables =
        db->read([](SQLite::Database& connection) { return SyncedTables::load(connection); });
    std::vector<std::string> order;
    for (const auto& table : tables.all()) {
        order.push_back(table.table);
        EXPECT_TRUE(table.hasIdentity()) << table.table;
        // A reference travels as the identity of its target, so the target table has to be synced
        // as well, or the receiver could not find the row.
        for (const auto& reference : table.references)
            EXPECT_NE(tables.byTable(reference.table), nullptr)
                << table.table << "." << reference.column;
    }
    // Compares the whole set, so a table that gains or loses its log triggers fails here until the
    // list is changed.
    EXPECT_THAT(order, UnorderedElementsAre("books", "book_notes", "tags", "copies", "collections",
                                            "collection_books", "contacts", "loans", "sales"));
    // A missing name gives the position after the last one, which could let a comparison below
    // pass; the check of the whole set above is what reports it.
    const auto at = [&](const std::string& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    EXPECT_LT(at("books"), at("book_notes"));
    EXPECT_LT(at("copies"), at("loans"));
    EXPECT_LT(at("contacts"), at("loans"));
    EXPECT_EQ(tables.byEntityType("operation_log"), nullptr);
    ASSERT_NE(tables.byEntityType("loan"), nullptr);
    EXPECT_NE(tables.byEntityType("loan")->referenceOf("contact_id"), nullptr);

    // Every row made here gets an identity of its own, whatever writes it.
    core::store::ShelfRepository(*db).create("A", std::nullopt);
    // Written past the repository and without a uid, to show that the identity does not depend on
    // the code that inserts the row.
    db->write([](SQLite::Database& c) {
        c.exec("INSERT INTO tags (name, name_key, created_at, updated_at) VALUES ('B', 'b', 'c', "
               "'u')");
    });
    // Two different identities, the shorter of them 32 characters long.
    EXPECT_EQ(query("SELECT count(DISTINCT uid), min(length(uid)) FROM tags"), "2|32;");
    // The oldest log entry is the one for 'A'; its payload must carry the same identity as the
    // row, which SQLite answers with 1.
    EXPECT_EQ(
        query("SELECT json_extract(payload, '$._uid') = (SELECT uid FROM tags WHERE name = 'A') "
              "FROM operation_log ORDER BY id LIMIT 1"),
        "1;");
}

TEST_F(OperationApply, ARowIsFoundByItsIdentityNeverByItsNumber)
{
    core::store::ShelfRepository(*db).create("Mine", std::nullopt); // number 1 here
    // The other device's own shelf number 1 is another row: it takes the next number here.
    EXPECT_EQ(receiveAndApprove({sent("tag", 1, "INSERT", payload("tag", 'a', kTheirTag))}), 1u);
    // The payload says id 1, but that number is taken by "Mine", so the row is stored as 2.
    EXPECT_EQ(query("SELECT id, name, name_key FROM tags ORDER BY id"),
              "1|Mine|mine;2|Énigmes|énigmes;");

    // Its rename reaches its row only, and the folded name follows.
    SentRow renamed = kTheirTag;
    renamed.values["name"] = "Polars";
    renamed.values["updated_at"] = "v";
    EXPECT_EQ(
        receiveAndApprove({sent("tag", 1, "UPDATE", payload("tag", 'a', renamed, kTheirTag))}), 1u);
    EXPECT_EQ(query("SELECT id, name, name_key FROM tags ORDER BY id"),
              "1|Mine|mine;2|Polars|polars;");
    // The time of the change is the sender's "v", not one set while applying.
    EXPECT_EQ(query("SELECT updated_at FROM tags WHERE id = 2"), "v;");

    // The same row sent again changes nothing and asks nothing of the user.
    queue.receive(device, {sent("tag", 1, "INSERT", payload("tag", 'a', renamed))});
    EXPECT_EQ(queue.pendingCount(), 0);

    // A change of a row this device never had is held and says so; nothing is touched.
    queue.receive(device, {sent("tag", 1, "UPDATE", payload("tag", 'b', renamed, kTheirTag))});
    // The operation names number 1, which exists here as "Mine", yet identity 'b' does not. Held
    // means that there is no falling back to the number.
    EXPECT_EQ(onlyReview()["state"], "held");
    EXPECT_EQ(onlyReview()["reason"]["code"], "unknown_row");
    EXPECT_EQ(SyncReview(*db).approveAll(), 0u);
    EXPECT_EQ(queue.pendingCount(), 1);
    // Clears the held change; otherwise the next receiveAndApprove would try it again along with
    // the deletion.
    SyncReview(*db).rejectAll();

    // Its deletion takes its row away, and this device's number 1 stays.
    EXPECT_EQ(receiveAndApprove({sent("tag", 1, "DELETE", payload("tag", 'a', renamed))}), 1u);
    EXPECT_EQ(query("SELECT id, name FROM tags"), "1|Mine;");
    // Deleting what is already gone is what was asked: it leaves without a question.
    queue.receive(device, {sent("tag", 1, "DELETE", payload("tag", 'a', renamed))});
    EXPECT_EQ(queue.pendingCount(), 0);
}

TEST_F(OperationApply, ReferencesBecomeThisDevicesRows)
{
    // This device's own book, contact and copy all have the number 1.
    db->write([](SQLite::Database& c) {
        // In a new library these rows get number 1, which the copy's book_id relies on and which
        // the incoming rows then clash with.
        c.exec(
            "INSERT INTO books (title, shelf_position, created_at, updated_at) VALUES "
            "('Dune', 1, 'c', 'u');"
            "INSERT INTO contacts (contact_type, name, is_active, created_at, updated_at) VALUES "
            "('borrower', 'Bob', 1, 'c', 'u');"
            "INSERT INTO copies (book_id, library_id, status, is_temporary, created_at, "
            "updated_at) "
            "VALUES (1, 1, 'available', 0, 'c', 'u')");
    });
    // A braced list is evaluated from left to right, so book, copy, contact and loan take the
    // places 1 to 4. The checks of pending[3] need the loan to be last.
    const std::vector<SyncOperation> theirs = {
        sent("book", 1, "INSERT",
             payload("book", 'b',
                     {{{"id", 1},
                       {"title", "Solaris"},
                       {"owned", 1},
                       {"private", 0},
                       {"created_at", "c"},
                       {"updated_at", "u"}}})),
        sent("copy", 1, "INSERT",
             payload("copy", 'c',
                     {{{"id", 1},
                       {"book_id", 1},
                       {"library_id", 7},
                       {"status", "lent"},
                       {"is_temporary", 0},
                       {"created_at", "c"},
                       {"updated_at", "u"}},
                      {{"book_id", uidOf('b')}}})),
        sent("contact", 1, "INSERT",
             payload("contact", 'd',
                     {{{"id", 1},
                       {"contact_type", "borrower"},
                       {"name", "Alice"},
                       {"is_active", 1},
                       {"created_at", "c"},
                       {"updated_at", "u"}}})),
        sent("loan", 1, "INSERT",
             payload("loan", 'e',
                     {{{"id", 1},
                       {"copy_id", 1},
                       {"contact_id", 1},
                       {"library_id", 7},
                       {"loan_date", "d"},
                       {"due_date", "e"},
                       {"status", "active"},
                       {"created_at", "c"},
                       {"updated_at", "u"}},
                      {{"copy_id", uidOf('c')}, {"contact_id", uidOf('d')}}})),
    };
    // Listed before the rows they refer to are here, the copy and the loan are held for them.
    queue.receive(device, theirs);
    const auto pending = queue.pendingReview();
    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(Json::parse(pending[3].review)["reason"]["code"], "unknown_reference");
    // Named all the same, by the rows that wait with it.
    EXPECT_EQ(Json::parse(pending[3].review)["incoming"]["display"],
              "a loan of \"Solaris\" to Alice");
    // Approved alone, the loan still has neither its copy nor its contact here, so nothing applies
    // and it goes on waiting.
    EXPECT_EQ(SyncReview(*db).approve({pending[3].id}), 0u);

    // One call settles the four, the loan included, though it was held on arrival: the rows it
    // refers to come in during the same call.
    EXPECT_EQ(SyncReview(*db).approveAll(), 4u);
    // Prints the reason of whatever is still waiting, which the bare count above would not tell.
    for (const auto& left : queue.pendingReview())
        ADD_FAILURE() << left.review;
    // Taken by number, their copy's book_id 1 would be Dune and the result "Dune;Dune;". The
    // identity 'b' leads to Solaris instead.
    EXPECT_EQ(query("SELECT b.title FROM copies c JOIN books b ON b.id = c.book_id ORDER BY c.id"),
              "Dune;Solaris;");
    // The loan came with copy_id 1 and contact_id 1, which here are the copy of Dune and Bob; both
    // had to be replaced by the numbers of the rows received.
    EXPECT_EQ(query("SELECT k.name, b.title FROM loans l JOIN contacts k ON k.id = l.contact_id "
                    "JOIN copies c ON c.id = l.copy_id JOIN books b ON b.id = c.book_id"),
              "Alice|Solaris;");
    EXPECT_EQ(query("SELECT count(*) FROM loans l JOIN contacts k ON k.id = l.contact_id "
                    "WHERE k.name = 'Bob'"),
              "0;");
}

TEST_F(OperationApply, BadOperationsAreHeldWithAReasonAndNothingApplies)
{
    db->write([](SQLite::Database& c) {
        c.exec("INSERT INTO books (title, shelf_position, created_at, updated_at) VALUES ('Dune', "
               "1, 'c', 'u')");
    });
    // The query's text ends in ";" after the row, so only the 32 characters of the identity are
    // kept.
    const auto bookUid = query("SELECT uid FROM books").substr(0, 32);
    // Everything in books and the number of notes as one text, compared after each case to show
    // that nothing was written.
    const auto before = query("SELECT * FROM books") + query("SELECT count(*) FROM book_notes");
    const SentRow book{{{"id", 3}, {"title", "T"}, {"created_at", "c"}, {"updated_at", "u"}}};
    // No book here has the identity of 32 nines, so this note is well formed and fails on its
    // reference alone.
    const SentRow note{
        {{"id", 1}, {"book_id", 9}, {"content", "x"}, {"created_at", "c"}, {"updated_at", "u"}},
        {{"book_id", uidOf('9')}}};
    // The broken payloads start from a good one and change a single thing, so that the reason
    // given can be traced to that change.
    auto injected = Json::parse(payload("book", 'a', book));
    injected["title\" = 'y'; --"] = "z";
    auto noIdentity = Json::parse(payload("book", 'a', book));
    // Gets a reason of its own, "before_identities", unlike an identity that is present but
    // malformed.
    noIdentity.erase("_uid");
    auto notAnIdentity = Json::parse(payload("book", 'a', book));
    notAnIdentity["_uid"] = "1";
    // A collection's key is text, and payloadOf writes it as both "_uid" and "_str_id". Changing
    // one makes the row name two identities.
    auto twoIdentities = Json::parse(
        payloadOf(*db, "collection", "shelf-a",
                  {{{"id", "shelf-a"}, {"name", "A"}, {"created_at", "c"}, {"updated_at", "u"}}}));
    twoIdentities["_str_id"] = "shelf-b";
    auto strangeReference = Json::parse(payload("book", 'a', book));
    strangeReference["_ref_title"] = uidOf('f');
    auto goneReference = Json::parse(payload("note", 'a', note));
    // The key stays with a null value: the sender has the column but no row behind it, which is
    // answered like a row that is not here.
    goneReference["_ref_book_id"] = nullptr;

    struct Case
    {
        const char* what;
        SyncOperation operation;
        const char* code;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"a table that is not synced", sent("settings", 1, "INSERT", R"({"_uid":"x","id":1})"), "bad_operation"},
        {"a table name with SQL", sent("books; DROP TABLE books", 1, "INSERT", payload("book", 'a', book)), "bad_operation"},
        {"an unknown operation", sent("book", 3, "MERGE", payload("book", 'a', book)), "bad_operation"},
        {"no JSON", sent("book", 3, "UPDATE", "not json"), "bad_operation"},
        {"no payload", sent("book", 3, "UPDATE", std::nullopt), "bad_operation"},
        {"a column name with SQL", sent("book", 3, "INSERT", injected.dump()), "bad_operation"},
        {"a book's row sent as a note", sent("note", 3, "INSERT", payload("book", 'a', book)), "bad_operation"},
        {"a value that is a list", sent("book", 3, "INSERT", [&] {
             auto j = Json::parse(payload("book", 'a', book)); j["title"] = Json::array({1}); return j.dump(); }()), "bad_operation"},
        {"an identity that is not one", sent("book", 3, "INSERT", notAnIdentity.dump()), "bad_operation"},
        {"two identities", sent("collection", 0, "INSERT", twoIdentities.dump()), "bad_operation"},
        {"the identity of this device's book as a note", sent("note", 1, "INSERT", payloadOf(*db, "note", bookUid, {note.values, {{"book_id", bookUid}}})), "bad_operation"},
        {"a reference that is no reference", sent("book", 3, "INSERT", strangeReference.dump()), "bad_operation"},
        {"a row sent without identities", sent("book", 3, "INSERT", noIdentity.dump()), "before_identities"},
        {"a reference to a row not here", sent("note", 1, "INSERT", payload("note", 'a', note)), "unknown_reference"},
        {"a reference to a row gone there", sent("note", 1, "INSERT", goneReference.dump()), "unknown_reference"},
        {"a change of a row not here", sent("book", 1, "UPDATE", payload("book", 'a', book, book)), "unknown_row"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Stored whatever it holds: the answer tells the sender nothing of this device's rows.
        EXPECT_EQ(queue.receive(device, {c.operation}), 1u) << c.what;
        // Expects exactly one operation waiting, which holds because each round ends with
        // rejectAll.
        const auto review = onlyReview();
        EXPECT_EQ(review["state"], "held") << c.what;
        EXPECT_EQ(review["reason"]["code"], c.code) << c.what << ": " << review.dump();
        // Neither naming the operation nor approving everything gets it through; a held operation
        // is left as it was by both.
        EXPECT_EQ(SyncReview(*db).approve({queue.pendingReview().at(0).id}), 0u) << c.what;
        EXPECT_EQ(SyncReview(*db).approveAll(), 0u) << c.what;
        EXPECT_EQ(queue.pendingCount(), 1) << c.what << ": it stays for the user";
        // Had the SQL in a table or column name been run, this would differ, or the query would
        // throw because the table is gone.
        EXPECT_EQ(query("SELECT * FROM books") + query("SELECT count(*) FROM book_notes"), before)
            << c.what;
        // Empties the queue for the next case.
        EXPECT_EQ(SyncReview(*db).rejectAll(), 1u);
    }
}

TEST_F(OperationApply, ApprovedOperationsGoToTheOtherDevicesButNotBack)
{
    const auto other = linkedDevice(*db, "Office", 2);
    // The place is fixed at 4 instead of taken from nextId, so that the same place can be sent
    // again below.
    EXPECT_EQ(queue.receive(device,
                            {sentOperation(4, "tag", 1, "INSERT", payload("tag", 'a', kTheirTag))}),
              1u);
    // A batch that arrives again is stored once.
    EXPECT_EQ(queue.receive(device, {sentOperation(4, "tag", 1, "INSERT", "{}")}), 0u);

    // One approval, with the first payload: the repeat carried "{}", which has neither replaced it
    // nor been added.
    EXPECT_EQ(SyncReview(*db).approveAll(), 1u);
    // Queued for the device it came from, the tag would travel back and forth between the two.
    EXPECT_TRUE(queue.outgoing(device, 10).empty());
    const auto toOther = queue.outgoing(other, 10);
    ASSERT_EQ(toOther.size(), 1u);
    EXPECT_EQ(toOther[0].entityType, "tag");
    EXPECT_EQ(toOther[0].operation, "INSERT");
    // It goes on under the same identity.
    EXPECT_EQ(Json::parse(*toOther[0].payload)["_uid"], uidOf('a'));

    // The user's own writes go to both.
    core::store::ShelfRepository(*db).create("Y", std::nullopt);
    EXPECT_EQ(queue.outgoing(device, 10).size(), 1u);
    // The tag and "Y": reading the outgoing operations does not take them out, so the tag read
    // above is still there.
    EXPECT_EQ(queue.outgoing(other, 10).size(), 2u);
}
