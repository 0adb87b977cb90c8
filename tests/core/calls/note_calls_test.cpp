/*
 * Takes book notes through create, list, update and delete as typed calls, each test working on a
 * book it makes first. One test follows two notes through their life and compares whole records,
 * so a field lost between writing and listing shows up. The other covers ids that don't exist:
 * writes fail with a message naming the id, while listing just comes back empty.
 */
#include "support/core_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora;
using ::testing::HasSubstr;

using NoteCalls = vellumora::testing::CoreFixture;

TEST_F(NoteCalls, CreateListUpdateDelete)
{
    const auto bookId = *createBook("Notebook").id;
    const auto first =
        core.call<protocol::CreateBookNote>(bookId, std::string("first"), std::nullopt);
    const auto second = core.call<protocol::CreateBookNote>(bookId, std::string("p. 12"), 12);
    EXPECT_EQ(first.bookId, bookId);
    EXPECT_EQ(first.content, "first");
    EXPECT_FALSE(first.page.has_value());
    EXPECT_FALSE(first.createdAt.empty());
    EXPECT_EQ(second.page, 12);

    // Newest first, as the notes screen shows them.
    auto notes = core.call<protocol::GetBookNotes>(bookId);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], second);
    EXPECT_EQ(notes[1], first);

    // An update replaces content and page together: passing no page clears the stored 12 instead
    // of leaving it.
    const auto edited =
        core.call<protocol::UpdateBookNote>(second.id, std::string("p. 13"), std::nullopt);
    EXPECT_EQ(edited.id, second.id);
    EXPECT_EQ(edited.content, "p. 13");
    EXPECT_FALSE(edited.page.has_value());
    EXPECT_EQ(edited.createdAt, second.createdAt);

    core.call<protocol::DeleteBookNote>(first.id);
    notes = core.call<protocol::GetBookNotes>(bookId);
    ASSERT_EQ(notes.size(), 1u);
    // Comparing with the record the update returned shows the edit was stored, not merely echoed.
    EXPECT_EQ(notes[0], edited);
}

TEST_F(NoteCalls, UnknownIdsAndDeletedBooks)
{
    const auto bookId = *createBook("Gone soon").id;
    const auto note = core.call<protocol::CreateBookNote>(bookId, std::string("x"), std::nullopt);
    EXPECT_THAT(errorOf<protocol::CreateBookNote>(999, std::string("x"), std::nullopt),
                HasSubstr("Book 999 not found"));
    EXPECT_THAT(errorOf<protocol::UpdateBookNote>(999, std::string("x"), std::nullopt),
                HasSubstr("Note 999 not found"));
    EXPECT_THAT(errorOf<protocol::DeleteBookNote>(999), HasSubstr("Note 999 not found"));
    EXPECT_TRUE(core.call<protocol::GetBookNotes>(999).empty());

    // A book's notes go with it.
    core.call<protocol::DeleteBook>(bookId);
    EXPECT_TRUE(core.call<protocol::GetBookNotes>(bookId).empty());
    // This id was valid until its book was deleted.
    EXPECT_THAT(errorOf<protocol::DeleteBookNote>(note.id), HasSubstr("not found"));
}
