// The collection calls through the core's C exports: membership as a replaced set, the member
// list the application parses strictly, and a deletion with books that does what its preview said.

#include "circulation/circulation_fixture.h"

#include <gmock/gmock.h>

#include <regex>

using namespace vellumora;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

// Drives the collection calls end to end against the fixture's core: collections are created,
// books are put in by handing over the book's full set of collection ids, and the outcome is read
// back through the member list, the per-book list and the counted list of collections. The helpers
// shrink those answers to names or ids, so that one comparison covers both content and order.
// Steps build on the state left by earlier ones in the same test, so statements can't be reordered
// freely.
class CollectionCalls : public vellumora::testing::CirculationFixture
{
protected:
    protocol::CoreCollection createCollection(const std::string& name,
                                              std::optional<std::string> description = {})
    {
        return core.call<protocol::CreateCollection>(name, description);
    }

    std::vector<std::string> names(const std::vector<protocol::CoreCollection>& list)
    {
        std::vector<std::string> out;
        for (const auto& c : list)
            out.push_back(c.name);
        return out;
    }

    // Keeps the order of the call's answer, so an ElementsAre on the result also pins the order of
    // the members.
    std::vector<std::int32_t> memberIds(const std::string& collectionId)
    {
        std::vector<std::int32_t> ids;
        for (const auto& b : core.call<protocol::GetCollectionBooks>(collectionId))
            ids.push_back(b.bookId);
        return ids;
    }

    // Hands over the complete set: to keep an earlier membership, a caller has to name that
    // collection again next to the new one.
    void setCollections(std::int32_t bookId, std::vector<std::string> ids)
    {
        core.call<protocol::UpdateBookCollections>(bookId, std::move(ids));
    }
};

// What the application parses strictly: ISO 8601 with milliseconds and "Z".
const std::regex kStrictTime(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");

} // namespace

TEST_F(CollectionCalls, MembershipIsTheCompleteSetTheBookIsGiven)
{
    const auto classics = createCollection("Classiques", "Les incontournables");
    const auto summer = createCollection("Été");
    // The fixed 4 and the [89ab] digit are the version and variant marks of a random UUID.
    // regex_match has to cover the whole text, so braces, capitals or trailing characters would
    // fail.
    EXPECT_TRUE(std::regex_match(classics.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                         "[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_NE(classics.id, summer.id);
    EXPECT_EQ(classics.source, "manual");
    EXPECT_EQ(classics.description, "Les incontournables");
    EXPECT_FALSE(summer.description.has_value());
    EXPECT_TRUE(std::regex_match(classics.createdAt, kStrictTime)) << classics.createdAt;
    EXPECT_EQ(names(core.call<protocol::GetAllCollections>()),
              (std::vector<std::string>{"Classiques", "Été"}));

    auto owned = bookNamed("Dune");
    owned.author = "Frank Herbert";
    owned.publisher = "Chilton";
    owned.publicationYear = 1965;
    owned.coverUrl = "https://covers.example/dune.jpg";
    owned.digitalFormats = std::vector<std::string>{"epub"};
    owned.owned = true;
    const auto dune = *core.call<protocol::CreateBook>(owned).id;
    auto wanted = bookNamed("Ubik");
    wanted.owned = false;
    const auto ubik = *core.call<protocol::CreateBook>(wanted).id;

    setCollections(dune, {classics.id, summer.id});
    setCollections(ubik, {classics.id});
    // Read before the set is replaced: an equal time afterwards shows that the existing membership
    // was kept, not removed and written anew with a later time.
    const auto duneInSummer = core.call<protocol::GetCollectionBooks>(summer.id).at(0).addedAt;

    // The new set replaces the old one: Dune leaves the classics, keeps its summer membership
    // (with its time), and a repeated id counts once.
    setCollections(dune, {summer.id, summer.id});
    EXPECT_THAT(memberIds(classics.id), ElementsAre(ubik));
    EXPECT_EQ(core.call<protocol::GetCollectionBooks>(summer.id).at(0).addedAt, duneInSummer);
    EXPECT_EQ(names(core.call<protocol::GetBookCollections>(dune)),
              std::vector<std::string>{"Été"});

    // Dune was the first to join the classics but left them above, so it now rejoins behind Ubik.
    // The expected order Ubik, Dune shows that leaving gives up the old place.
    setCollections(dune, {classics.id});
    const auto books = core.call<protocol::GetCollectionBooks>(classics.id);
    // Fatal on purpose: the checks below index books[0] and books[1].
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books[0].title, "Ubik"); // in the order they joined
    EXPECT_FALSE(books[0].owned);
    const auto& member = books[1];
    EXPECT_EQ(member.bookId, dune);
    EXPECT_EQ(member.author, "Frank Herbert");
    EXPECT_EQ(member.publisher, "Chilton");
    EXPECT_EQ(member.publicationYear, 1965);
    EXPECT_EQ(member.coverUrl, "https://covers.example/dune.jpg");
    // The member record carries the book's digitalFormats under the name formats.
    EXPECT_EQ(member.formats, std::vector<std::string>{"epub"});
    EXPECT_TRUE(member.owned);
    for (const auto& b : books)
        EXPECT_TRUE(std::regex_match(b.addedAt, kStrictTime)) << b.addedAt;

    const auto counted = core.call<protocol::GetAllCollections>();
    // Dune (owned) and Ubik (wanted) are both in the classics: 2 in total, 1 owned. The summer
    // collection is at 0 because Dune's last set left it out.
    EXPECT_EQ(counted[0].totalBooks, 2);
    EXPECT_EQ(counted[0].ownedBooks, 1);
    EXPECT_EQ(counted[1].totalBooks, 0);

    // An empty set takes the book out of every collection.
    setCollections(dune, {});
    EXPECT_TRUE(core.call<protocol::GetBookCollections>(dune).empty());

    // The collection id comes first here, the book id second, the reverse of setCollections. Ubik
    // is the last member by now, so the list ends up empty.
    core.call<protocol::RemoveBookFromCollection>(classics.id, ubik);
    EXPECT_TRUE(memberIds(classics.id).empty());
}

TEST_F(CollectionCalls, RefusedInputChangesNothing)
{
    const auto shelf = createCollection("Shelf");
    const auto bookId = *createBook("Lone").id;
    // The membership that the refused calls below must leave untouched.
    setCollections(bookId, {shelf.id});

    // One unknown id refuses the whole set: the book keeps its membership.
    EXPECT_THAT(errorOf<protocol::UpdateBookCollections>(bookId, std::vector<std::string>{"nope"}),
                HasSubstr("Collection nope not found"));
    EXPECT_THAT(memberIds(shelf.id), ElementsAre(bookId));
    // The reverse case: the collection exists, the book does not, and the message names the book.
    EXPECT_THAT(errorOf<protocol::UpdateBookCollections>(999, std::vector<std::string>{shelf.id}),
                HasSubstr("Book 999 not found"));
    // A name made of blanks counts as no name.
    EXPECT_THAT(errorOf<protocol::CreateCollection>(std::string("  "), std::nullopt),
                HasSubstr("needs a name"));
    // An empty id is refused like an unknown one, so it can't be taken to mean every collection.
    for (const char* missing : {"nope", ""}) {
        EXPECT_THAT(errorOf<protocol::GetCollectionBooks>(std::string(missing)),
                    HasSubstr("not found"));
        EXPECT_THAT(errorOf<protocol::DeleteCollection>(std::string(missing)),
                    HasSubstr("not found"));
        EXPECT_THAT(errorOf<protocol::GetCollectionDeletionPreview>(std::string(missing)),
                    HasSubstr("not found"));
    }
    // This collection does exist, so the refusal is about the missing membership: removing a book
    // that isn't a member is an error, not a silent success.
    EXPECT_THAT(errorOf<protocol::RemoveBookFromCollection>(shelf.id, 12345),
                HasSubstr("is not in collection"));
    // Still the one collection from the start: the blank name created none and the refused
    // deletions removed none.
    EXPECT_EQ(core.call<protocol::GetAllCollections>().size(), 1u);
}

// Each member stands for one outcome: a book found in this collection alone is deleted, while one
// that is also in another collection, one that is lent out and one whose copy is borrowed are
// kept. The outsider never joins and must not be touched.
TEST_F(CollectionCalls, DeletionWithBooksDeletesWhatThePreviewCounted)
{
    const auto doomed = createCollection("To clear");
    const auto other = createCollection("Keep me");
    const auto plain = *createBook("Only here").id;
    const auto shared = *createBook("Also elsewhere").id;
    const auto lent = *createBook("Out on loan").id;
    const auto borrowed = *createBook("Borrowed from a friend").id;
    const auto outsider = *createBook("Not a member").id;
    for (const auto id : {plain, shared, lent, borrowed})
        setCollections(id, {doomed.id});
    // Names the doomed collection again because the set is replaced; with only the other id, the
    // book would leave it and the preview would count 3 instead of 4.
    setCollections(shared, {doomed.id, other.id});
    lend(addCopy(lent), createContact("Martin").id.value());
    addCopy(borrowed, "borrowed");

    const auto preview = core.call<protocol::GetCollectionDeletionPreview>(doomed.id);
    // Four members: 1 to delete (plain) and 3 to keep (shared, lent, borrowed). The outsider isn't
    // counted.
    EXPECT_EQ(preview.total, 4);
    EXPECT_EQ(preview.toDelete, 1);
    EXPECT_EQ(preview.toKeep, 3);

    // The call returns the ids of the books it deleted, which must match the preview's count of 1.
    EXPECT_THAT(core.call<protocol::DeleteCollectionWithBooks>(doomed.id), ElementsAre(plain));
    EXPECT_THAT(errorOf<protocol::GetBookById>(plain), HasSubstr("not found"));
    for (const auto id : {shared, lent, borrowed, outsider})
        EXPECT_EQ(*core.call<protocol::GetBookById>(id).id, id);
    EXPECT_EQ(names(core.call<protocol::GetAllCollections>()), std::vector<std::string>{"Keep me"});
    // The shared book loses its membership in the deleted collection but keeps the other one.
    EXPECT_THAT(memberIds(other.id), ElementsAre(shared));
    EXPECT_EQ(countRows("loans"), 1) << "the running loan survives";

    // An empty collection: nothing to count, nothing deleted.
    const auto empty = createCollection("Empty");
    EXPECT_EQ(core.call<protocol::GetCollectionDeletionPreview>(empty.id),
              (protocol::CoreCollectionDeletionPreview{0, 0, 0}));
    EXPECT_TRUE(core.call<protocol::DeleteCollectionWithBooks>(empty.id).empty());

    // Deleting the collection alone keeps every member book.
    core.call<protocol::DeleteCollection>(other.id);
    EXPECT_EQ(*core.call<protocol::GetBookById>(shared).id, shared);
    EXPECT_TRUE(core.call<protocol::GetAllCollections>().empty());
}

TEST_F(CollectionCalls, ADeletedBookLeavesItsCollections)
{
    const auto shelf = createCollection("Shelf");
    const auto bookId = *createBook("Short-lived").id;
    setCollections(bookId, {shelf.id});
    core.call<protocol::DeleteBook>(bookId);
    EXPECT_TRUE(memberIds(shelf.id).empty());
    // The count is checked as well as the member list, since both must stop seeing the deleted
    // book.
    EXPECT_EQ(core.call<protocol::GetAllCollections>()[0].totalBooks, 0);
}
