/*
 * Checks how the catalogue models read and write JSON: which keys are required, which fall back to
 * a default, and which values raise JsonTypeError. Most cases parse a literal, build a model
 * through fromJson, then look at its getters or its toJson output. Json is nlohmann's
 * ordered_json, so key order counts when two objects are compared. The tag tree cases instead
 * build tags directly and pass static functions a flat list linked by parent ids, and BookNote is
 * built from a protocol record.
 */
#include "models/books/book_note.h"
#include "models/books/copy.h"
#include "models/books/tag.h"
#include "models/collections/collection.h"

#include "protocol/records/note_records.h"
#include "utils/json/json_errors.h"

#include "json_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vellumora;
using Json = nlohmann::ordered_json;
using vellumora::test::keysOf;
using vellumora::test::withoutTimes;

namespace {

TEST(Copy, DefaultsAndRequiredKeys)
{
    // A null status gives the default instead of an error, whereas a null book_id is refused
    // below.
    const Copy c = Copy::fromJson(Json::parse(R"({"book_id":1,"library_id":2,"status":null})"));
    EXPECT_EQ(c.status(), "available");
    EXPECT_FALSE(c.isTemporary());
    EXPECT_FALSE(c.id());

    // Text is not converted to a number or a bool: "1" is refused as a book_id even though it
    // spells a valid one.
    for (const char* text : {R"({"library_id":2})", R"({"book_id":null,"library_id":2})",
                             R"({"book_id":"1","library_id":2})", R"({"book_id":1})",
                             R"({"book_id":1,"library_id":2,"is_temporary":"no"})",
                             R"({"book_id":1,"library_id":2,"price":"3"})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Copy::fromJson(Json::parse(text)), JsonTypeError);
    }
}

TEST(Copy, ToJsonHasNoIdAndRoundTrips)
{
    const Copy c = Copy::fromJson(Json::parse(R"({
        "id": 5, "book_id": 1, "library_id": 2, "acquisition_date": "2024-01-01", "notes": "n",
        "status": "borrowed", "is_temporary": true, "price": 3, "lender_display_name": "Ann",
        "lender_peer_id": 9, "borrow_due_date": "2024-06-30", "borrow_source": "contact"})"));
    const Json j = c.toJson();
    // The id 5 from the input is dropped, while the two times, absent from the input, are written.
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{
                             "book_id", "library_id", "acquisition_date", "notes", "status",
                             "is_temporary", "price", "lender_display_name", "lender_peer_id",
                             "borrow_due_date", "borrow_source", "created_at", "updated_at"}));
    // Neither time was given, so both must be filled from one value; two clock readings could
    // differ.
    EXPECT_EQ(j["created_at"], j["updated_at"]);
    // The text is compared because nlohmann treats 3 and 3.0 as equal numbers; only dump() shows
    // that the integer became floating point.
    EXPECT_EQ(j["price"].dump(), "3.0");

    const Copy back = Copy::fromJson(j);
    EXPECT_FALSE(back.id());
    EXPECT_EQ(withoutTimes(back.toJson()), withoutTimes(j));
}

TEST(Tag, NameOnlyGivesARootShelf)
{
    // Null id and path read like missing ones: 0 stands for no id, and an empty path leaves
    // fullPath as the bare name, without a separator.
    const Tag t = Tag::fromJson(Json::parse(R"({"name":"Novels","id":null,"path":null})"));
    EXPECT_EQ(t.id(), 0);
    EXPECT_FALSE(t.parentId());
    EXPECT_EQ(t.path(), "");
    EXPECT_EQ(t.count(), 0);
    EXPECT_TRUE(t.children().isEmpty());
    EXPECT_EQ(t.fullPath(), "Novels");

    EXPECT_THROW(Tag::fromJson(Json::parse(R"({"id":1})")), JsonTypeError);
    // Both the container and its elements are checked: an array holding a number fails, and so
    // does an empty object in place of the array.
    EXPECT_THROW(Tag::fromJson(Json::parse(R"({"name":"x","children":[1]})")), JsonTypeError);
    EXPECT_THROW(Tag::fromJson(Json::parse(R"({"name":"x","children":{}})")), JsonTypeError);
}

TEST(Tag, NestedChildrenAreReadButNotWritten)
{
    // C has no parent_id yet is still read as B's child, so nesting follows the children arrays,
    // not the parent links.
    const Tag t = Tag::fromJson(Json::parse(R"({"id":1,"name":"A","count":2,"children":[
        {"id":2,"name":"B","parent_id":1,"path":"A","children":[{"id":3,"name":"C"}]}]})"));
    ASSERT_EQ(t.children().size(), 1);
    EXPECT_EQ(t.children()[0].fullPath(), "A > B");
    EXPECT_EQ(t.children()[0].children()[0].name(), "C");

    const Json j = t.toJson();
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{"id", "name", "parent_id", "path", "count"}));
    // Children are not written, so this round trip covers the five flat keys only.
    EXPECT_EQ(Tag::fromJson(j).toJson(), j);

    const Tag bare = t.copyWithChildren({});
    EXPECT_TRUE(bare.children().isEmpty());
    EXPECT_EQ(t.children().size(), 1); // the original keeps its children
}

// Fixture with the chain A, B, C. The counts 1, 2 and 4 give every combination its own sum, so a
// wrong total reveals which tags were added.
class TagTree : public ::testing::Test
{
protected:
    static Tag tag(std::int64_t id, const char* name, std::optional<std::int64_t> parent,
                   const char* path, std::int64_t count)
    {
        return Tag(
            Tag::Fields{.id = id, .name = name, .parentId = parent, .path = path, .count = count});
    }

    const Tag a = tag(1, "A", std::nullopt, "", 1);
    const Tag b = tag(2, "B", 1, "A", 2);
    const Tag c = tag(3, "C", 2, "A > B", 4);
    // Members are initialised in declaration order, so the list has to stay below the three tags
    // it copies.
    const QList<Tag> tags{a, b, c};
};

TEST_F(TagTree, TreeOperationsFollowTheParentLinks)
{
    // The starting tag is left out of its own descendants, but its count is part of the total: 1 +
    // 2 + 4 = 7.
    EXPECT_EQ(Tag::getDescendantIds(1, tags), (QSet<std::int64_t>{2, 3}));
    EXPECT_EQ(Tag::getAggregatedCount(a, tags), 7);
    EXPECT_EQ(Tag::getAggregatedCount(c, tags), 4);
    // Each tag, B included, adds its full path and its bare name, both in lower case.
    EXPECT_EQ(Tag::getTagNamesWithDescendants(b, tags),
              (QSet<QString>{"a > b", "b", "a > b > c", "c"}));
    ASSERT_EQ(Tag::getRootTags(tags).size(), 1);
    EXPECT_EQ(Tag::getRootTags(tags)[0].name(), "A");
    ASSERT_EQ(Tag::getDirectChildren(1, tags).size(), 1);
    EXPECT_EQ(Tag::getDirectChildren(1, tags)[0].name(), "B");
}

TEST_F(TagTree, ShelvesWithoutIdAreSkippedWithTheirSubtree)
{
    // Under names 0 as its parent, the value that means no id, so it must not be reached. The
    // total for A is 1 + 2 = 3; taking in Unsaved would make it 8, and Under as well 14.
    const QList<Tag> list{a, tag(0, "Unsaved", 1, "A", 5), tag(4, "Under", 0, "A > Unsaved", 6), b};
    EXPECT_EQ(Tag::getDescendantIds(1, list), (QSet<std::int64_t>{2}));
    EXPECT_EQ(Tag::getAggregatedCount(a, list), 3);
}

TEST_F(TagTree, ParentCycleEnds)
{
    // Each tag is the other's parent. A is reached again through B and so lands in its own
    // descendant set; the total is A's 1 plus 1 for each of the two ids, giving 3.
    const QList<Tag> cycle{tag(1, "A", 2, "", 1), tag(2, "B", 1, "", 1)};
    EXPECT_EQ(Tag::getDescendantIds(1, cycle), (QSet<std::int64_t>{1, 2}));
    EXPECT_EQ(Tag::getAggregatedCount(cycle[0], cycle), 3);
}

TEST(Collection, DefaultsRequiredKeysAndRoundTrip)
{
    // Neither time is in ISO form, which shows that they are carried as plain text. The null
    // description must also come back as a key.
    const Json full = Json::parse(R"({"id":"c1","name":"Summer","description":null,
        "source":"manual","created_at":"2024-01-01 10:00","updated_at":"whenever",
        "total_books":3,"owned_books":2})");
    const Collection c = Collection::fromJson(full);
    EXPECT_EQ(c.createdAt(), "2024-01-01 10:00"); // kept as given
    EXPECT_EQ(c.toJson(), full);

    Json partial = full;
    partial.erase("total_books");
    EXPECT_EQ(Collection::fromJson(partial).totalBooks(), 0);

    for (const char* key : {"id", "name", "source", "created_at", "updated_at"}) {
        SCOPED_TRACE(key);
        // A new copy for each pass keeps exactly one key missing at a time.
        Json missing = full;
        missing.erase(key);
        EXPECT_THROW(Collection::fromJson(missing), JsonTypeError);
    }
    Json wrong = full;
    wrong["id"] = 1;
    EXPECT_THROW(Collection::fromJson(wrong), JsonTypeError);
}

TEST(BookNote, TakesTheRecordsFieldsAndParsesItsTimeLeniently)
{
    protocol::CoreBookNote record;
    record.id = 7;
    record.bookId = 3;
    record.content = "Très bien";
    record.page = 12;
    record.createdAt = "2024-05-01T09:30:00Z";
    record.updatedAt = "later";
    const BookNote note = BookNote::fromCore(record);
    EXPECT_EQ(note.id(), 7);
    EXPECT_EQ(note.content(), QStringLiteral("Très bien"));
    EXPECT_EQ(note.page(), 12);
    EXPECT_EQ(note.createdDateTime(), QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC));

    // An unreadable time is no error: the raw text stays available and only the parsed value is
    // empty.
    record.page.reset();
    record.createdAt = "not a date";
    const BookNote other = BookNote::fromCore(record);
    EXPECT_FALSE(other.page());
    EXPECT_EQ(other.createdAt(), "not a date");
    EXPECT_FALSE(other.createdDateTime());
}

} // namespace
