// Every write of the core's books, notes and shelves leaves exactly its entries in the operation
// log, written in the write's own transaction; a write that fails leaves none. The library reset
// empties the log.

#include "store/operation_log_fixture.h"

#include "core/core_context.h"
#include "protocol/calls/note_calls.h"
#include "protocol/calls/system_calls.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace vellumora;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::UnorderedElementsAreArray;

namespace {

using OperationLogWrites = vellumora::testing::OperationLogFixture;

// Gives the last word of a "<type> <operation> <id>" summary, so that expectations compare as
// plain text: 7 becomes "7".
std::string id(std::int32_t value)
{
    return std::to_string(value);
}

} // namespace

// Runs the steps in order on one library, each building on the rows the earlier ones left. Reading
// the last log id before a step and the summaries after it separates that step's entries from
// those already there, so a missing entry and an extra one both fail.
TEST_F(OperationLogWrites, EachWriteLeavesExactlyItsEntries)
{
    // The steps capture these by reference and fill them in as they run. All are still 0 while the
    // table is built, which is why the expectations are functions and not ready-made lists.
    std::int32_t book = 0, note = 0, shelf = 0, child = 0, note2 = 0;
    protocol::CoreBook stored;
    struct Step
    {
        const char* what;
        std::function<void()> run;
        // Entries of the step as "<type> <operation> <id>", in any order.
        std::function<std::vector<std::string>()> expected;
    };
    // The order matters: a step moved before the one that creates its row would run with id 0, and
    // a note left undeleted would add an entry when its book goes.
    const std::vector<Step> steps = {
        {"create a book",
         [&] {
             // The subject ties the book to the shelf "Fiction" created further down. Without it,
             // renaming or deleting that shelf would leave the book untouched and its UPDATE entry
             // would be missing.
             stored = createBook("Dune", R"(["Fiction"])");
             book = *stored.id;
         },
         [&] { return std::vector<std::string>{"book INSERT " + id(book)}; }},
        {"update the book",
         [&] {
             // The update is given the whole book as last returned, with only the title changed,
             // so the subject stays in place for the shelf steps.
             stored.title = "Dune Messiah";
             stored = core.call<protocol::UpdateBook>(book, stored);
         },
         [&] { return std::vector<std::string>{"book UPDATE " + id(book)}; }},
        {"create a note",
         [&] { note = core.call<protocol::CreateBookNote>(book, std::string("Spice"), 12).id; },
         [&] { return std::vector<std::string>{"note INSERT " + id(note)}; }},
        {"update the note",
         [&] { core.call<protocol::UpdateBookNote>(note, std::string("Sand"), std::nullopt); },
         [&] { return std::vector<std::string>{"note UPDATE " + id(note)}; }},
        {"delete the note", [&] { core.call<protocol::DeleteBookNote>(note); },
         [&] { return std::vector<std::string>{"note DELETE " + id(note)}; }},
        {"create a shelf",
         [&] { shelf = core.call<protocol::CreateTag>(std::string("Fiction"), std::nullopt).id; },
         [&] { return std::vector<std::string>{"tag INSERT " + id(shelf)}; }},
        {"create a sub-shelf",
         [&] { child = core.call<protocol::CreateTag>(std::string("Epic"), shelf).id; },
         [&] { return std::vector<std::string>{"tag INSERT " + id(child)}; }},
        // Renaming a shelf rewrites the subjects of its books: they changed too.
        {"rename the shelf",
         [&] { core.call<protocol::UpdateTag>(shelf, std::string("Novels"), std::nullopt); },
         [&] {
             return std::vector<std::string>{"tag UPDATE " + id(shelf), "book UPDATE " + id(book)};
         }},
        // The sub-shelf goes with its parent.
        {"delete the shelf", [&] { core.call<protocol::DeleteTag>(shelf); },
         [&] {
             // Three entries from one call: both shelves go, and the book changes once more
             // because it loses the subject the rename gave it.
             return std::vector<std::string>{"tag DELETE " + id(shelf), "tag DELETE " + id(child),
                                             "book UPDATE " + id(book)};
         }},
        // The book's notes go with it.
        {"delete the book with a note",
         [&] {
             // The first note is already deleted, so the step makes another for the book to take
             // along. Its INSERT falls inside the step and is therefore expected too.
             note2 = core.call<protocol::CreateBookNote>(book, std::string("x"), std::nullopt).id;
             core.call<protocol::DeleteBook>(book);
         },
         [&] {
             return std::vector<std::string>{"note INSERT " + id(note2), "book DELETE " + id(book),
                                             "note DELETE " + id(note2)};
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto before = lastId();
        step.run();
        // The expectation is built only here, after the run, when the ids it names are known.
        EXPECT_THAT(summariesAfter(before), UnorderedElementsAreArray(step.expected()));
    }
}

TEST_F(OperationLogWrites, EntriesCarryTheChangeAsAJsonObject)
{
    // The apostrophe and the accented letter must come through the log's JSON unchanged.
    const auto book = createBook("L'Étranger");
    core.call<protocol::DeleteBook>(*book.id);
    const auto entries = all();
    ASSERT_EQ(entries.size(), 2u);

    // The list starts with the newest entry, so the deletion comes before the creation.
    const auto& removed = entries[0];
    EXPECT_EQ(removed.operation, "DELETE");
    ASSERT_TRUE(removed.payload.has_value());
    // A deletion carries the whole row under its identity, for a device that shows it gone.
    const auto gone = nlohmann::json::parse(*removed.payload);
    EXPECT_EQ(gone.at("id"), *book.id);
    EXPECT_EQ(gone.at("title"), "L'Étranger");

    const auto& added = entries[1];
    EXPECT_EQ(added.entityType, "book");
    EXPECT_EQ(added.entityId, *book.id);
    EXPECT_EQ(added.status, "applied");
    EXPECT_FALSE(added.errorMessage.has_value());
    EXPECT_FALSE(added.pinned);
    // UTC with a fixed width down to the millisecond, as in 2024-05-01T09:30:00.000Z, so sorting
    // the text sorts by time.
    EXPECT_THAT(added.createdAt,
                MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z"));
    ASSERT_TRUE(added.payload.has_value());
    const auto payload = nlohmann::json::parse(*added.payload);
    EXPECT_EQ(payload.at("title"), "L'Étranger");
    EXPECT_EQ(payload.at("id"), *book.id);
    // Both entries carry one identity, which ties the deletion to the row that was created without
    // relying on its number.
    EXPECT_EQ(payload.at("_uid"), gone.at("_uid"));
}

TEST_F(OperationLogWrites, FailedWritesLeaveNoEntry)
{
    const auto shelf = core.call<protocol::CreateTag>(std::string("Fiction"), std::nullopt);
    const auto child = core.call<protocol::CreateTag>(std::string("Epic"), shelf.id);
    // Taken after the two shelves are made, so their own INSERT entries do not count against the
    // failed writes.
    const auto before = lastId();

    errorOf<protocol::CreateTag>(std::string("fiction"), std::nullopt); // same name, same place
    errorOf<protocol::UpdateTag>(shelf.id, std::string("Novels"), child.id); // under itself
    // No row has the id 999: the library holds just the two shelves above.
    errorOf<protocol::UpdateTag>(999, std::string("Novels"), std::nullopt);
    errorOf<protocol::CreateBookNote>(999, std::string("x"), std::nullopt);
    errorOf<protocol::DeleteBook>(999);
    EXPECT_THAT(summariesAfter(before), IsEmpty());
}

TEST_F(OperationLogWrites, AWriteThatRollsBackTakesItsEntriesWithIt)
{
    // Writes SQL straight through the database, since the failure has to come after rows are in
    // place, not from a check made before them.
    auto db = core::CoreContext::instance().database();
    EXPECT_THROW(db->write([](SQLite::Database& conn) {
        conn.exec("INSERT INTO books (title, shelf_position, created_at, updated_at) "
                  "VALUES ('Ghost', 1, '', '')");
        conn.exec("INSERT INTO tags (name, name_key, created_at, updated_at) "
                  "VALUES ('Gone', 'gone', '', '')");
        // Thrown after both inserts: any earlier and there might be no entry for the rollback to
        // take back.
        throw std::runtime_error("the write fails after its rows were written");
    }),
                 std::runtime_error);
    EXPECT_THAT(all(), IsEmpty());
    EXPECT_EQ(core.call<protocol::OperationLogStats>().total, 0u);
}

TEST_F(OperationLogWrites, ResetEmptiesTheLogAndIdsGoOn)
{
    const auto book = createBook("Dune");
    core.call<protocol::CreateBookNote>(*book.id, std::string("x"), std::nullopt);
    core.call<protocol::CreateTag>(std::string("Fiction"), std::nullopt);
    // The highest id given before the reset, kept to compare with the first entry made after it.
    const auto before = lastId();

    core.call<protocol::ResetApp>();
    EXPECT_THAT(all(), IsEmpty());
    EXPECT_THAT(core.call<protocol::OperationLogEntityTypes>(), IsEmpty());
    EXPECT_EQ(core.call<protocol::OperationLogStats>(), protocol::CoreOperationLogStats{});

    const auto next = createBook("Emma");
    const auto entries = all();
    // Exactly one entry also shows that the reset did not log itself.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(summary(entries[0]), "book INSERT " + id(*next.id));
    // The numbering outlives the emptied log: if the last id was 3, the next is at least 4, so a
    // reader that remembers the last id it saw does not miss new entries.
    EXPECT_GT(entries[0].id, before);
}
