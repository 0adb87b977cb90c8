/*
 * Checks shelves, which the calls name tags, against the subjects stored on books. A subject puts
 * a book on a shelf either by the shelf's bare name or by its full path, such as "Fantasy" or
 * "Fiction > Fantasy", ignoring case. Because books hold text and not shelf ids, renaming, moving
 * or deleting a shelf has to rewrite those subjects. The tests build a small tree, create books
 * with chosen subjects, change the tree and then compare counts and the exact subject text.
 */
#include "support/core_fixture.h"

#include <gmock/gmock.h>

#include <map>

using namespace vellumora;
using protocol::CoreTag;
using ::testing::HasSubstr;

namespace {

class ShelfCalls : public vellumora::testing::CoreFixture
{
protected:
    // Keyed by name alone, so of two shelves with the same name under different parents only the
    // last one listed remains. Use it where the names are unique.
    std::map<std::string, CoreTag> tagsByName()
    {
        std::map<std::string, CoreTag> byName;
        for (const auto& t : core.call<protocol::GetAllTags>())
            byName[t.name] = t;
        return byName;
    }
    std::string subjectsOf(std::int32_t bookId)
    {
        return core.call<protocol::GetBookById>(bookId).subjects.value_or("<none>");
    }
};

} // namespace

TEST_F(ShelfCalls, CreateListAndCountBooksOnTheShelfItself)
{
    const auto fiction = core.call<protocol::CreateTag>("Fiction", std::nullopt);
    const auto fantasy = core.call<protocol::CreateTag>("Fantasy", fiction.id);
    EXPECT_EQ(fantasy.parentId, fiction.id);
    EXPECT_FALSE(fiction.parentId.has_value());

    createBook("bare", R"(["Fantasy"])");
    createBook("path", R"(["Fiction > Fantasy"])");
    createBook("both forms count once", R"(["fantasy","FICTION > FANTASY"])");
    createBook("parent", R"(["Fiction","Other"])");
    createBook("none");

    auto tags = tagsByName();
    // Two, although a book already mentions "Other": a subject alone doesn't create a shelf.
    ASSERT_EQ(tags.size(), 2u);
    // The bare name, the path, and the book that has both forms, counted once.
    EXPECT_EQ(tags["Fantasy"].count, 3);
    EXPECT_EQ(tags["Fiction"].count, 1); // the descendants' books are the application's to add
    EXPECT_EQ(tags["Fantasy"].parentId, fiction.id);

    // A shelf created after its books counts them at once.
    EXPECT_EQ(core.call<protocol::CreateTag>("Other", std::nullopt).count, 1);
}

TEST_F(ShelfCalls, RulesThatKeepPathsUnambiguous)
{
    const auto a = core.call<protocol::CreateTag>("A", std::nullopt);
    const auto b = core.call<protocol::CreateTag>("B", a.id);
    const auto c = core.call<protocol::CreateTag>("C", b.id);

    struct Case
    {
        std::string name;
        std::optional<std::int32_t> parent;
        std::string error;
    };
    // Names are compared without case among shelves of the same parent, so "a" clashes with "A"
    // and "b" with the "B" below it. The separator of paths is refused in a name, as "X > Y" could
    // otherwise be one shelf or two.
    const std::vector<Case> creations{
        {"", std::nullopt, "must not be empty"},
        {"   ", std::nullopt, "must not be empty"},
        {"X > Y", std::nullopt, "cannot contain"},
        {"a", std::nullopt, "already exists"},
        {"b", a.id, "already exists"},
        {"New", 999, "Parent shelf 999 not found"},
    };
    for (const auto& k : creations)
        EXPECT_THAT(errorOf<protocol::CreateTag>(k.name, k.parent), HasSubstr(k.error)) << k.name;

    // C is below B, which is below A, so this move would close a loop and leave the three without
    // a root.
    EXPECT_THAT(errorOf<protocol::UpdateTag>(a.id, std::string("A"), c.id),
                HasSubstr("under itself"));
    EXPECT_THAT(errorOf<protocol::UpdateTag>(b.id, std::string("B"), b.id),
                HasSubstr("under itself"));
    EXPECT_THAT(errorOf<protocol::UpdateTag>(999, std::string("Z"), std::nullopt),
                HasSubstr("Shelf 999 not found"));
    EXPECT_THAT(errorOf<protocol::DeleteTag>(999), HasSubstr("Shelf 999 not found"));
    // The same name under another parent is fine, and so is a case change of one's own name.
    EXPECT_NO_THROW(core.call<protocol::CreateTag>("B", std::nullopt));
    EXPECT_EQ(core.call<protocol::UpdateTag>(c.id, std::string("c"), b.id).name, "c");
    // A, B, C and the second B at the top; none of the refused creations left a shelf behind.
    EXPECT_EQ(core.call<protocol::GetAllTags>().size(), 4u);
}

TEST_F(ShelfCalls, RenameAndMoveRewriteTheBooksSubjects)
{
    const auto a = core.call<protocol::CreateTag>("A", std::nullopt);
    const auto b = core.call<protocol::CreateTag>("B", a.id);
    core.call<protocol::CreateTag>("C", b.id);
    const auto bare = *createBook("bare", R"(["b","Keep me"])").id;
    const auto path = *createBook("path", R"(["A > B"])").id;
    // The number 1 is not a subject, yet it must come through every rewrite unchanged.
    const auto child = *createBook("child", R"(["A > B > C",1])").id;
    const auto root = *createBook("root", R"(["A"])").id;

    const auto renamed = core.call<protocol::UpdateTag>(b.id, std::string("Bee"), a.id);
    EXPECT_EQ(renamed.name, "Bee");
    // The books with "b" and "A > B". The one on "A > B > C" belongs to C alone.
    EXPECT_EQ(renamed.count, 2);
    EXPECT_EQ(subjectsOf(bare), R"(["Bee","Keep me"])");
    EXPECT_EQ(subjectsOf(path), R"(["A > Bee"])");
    // A shelf's name is also part of its descendants' paths, so their books are rewritten too.
    EXPECT_EQ(subjectsOf(child), R"(["A > Bee > C",1])");
    EXPECT_EQ(subjectsOf(root), R"(["A"])");

    // To the top: the path form follows, the bare name still matches by name.
    core.call<protocol::UpdateTag>(b.id, std::string("Bee"), std::nullopt);
    EXPECT_EQ(subjectsOf(bare), R"(["Bee","Keep me"])");
    EXPECT_EQ(subjectsOf(path), R"(["Bee"])");
    EXPECT_EQ(subjectsOf(child), R"(["Bee > C",1])");
    auto tags = tagsByName();
    EXPECT_EQ(tags["Bee"].count, 2);
    EXPECT_EQ(tags["C"].count, 1);
    EXPECT_EQ(tags["A"].count, 1);
}

TEST_F(ShelfCalls, RenameLeavesBareNamesThatAnotherShelfStillBears)
{
    const auto novels = core.call<protocol::CreateTag>("Novels", std::nullopt);
    const auto comics = core.call<protocol::CreateTag>("Comics", std::nullopt);
    const auto novelsFantasy = core.call<protocol::CreateTag>("Fantasy", novels.id);
    core.call<protocol::CreateTag>("Fantasy", comics.id);
    const auto book = *createBook("shared", R"(["Fantasy","Novels > Fantasy"])").id;

    // The bare "Fantasy" may equally mean the shelf under Comics, which keeps that name, so only
    // the path, which names one shelf for certain, is changed.
    core.call<protocol::UpdateTag>(novelsFantasy.id, std::string("Epic"), novels.id);
    EXPECT_EQ(subjectsOf(book), R"(["Fantasy","Novels > Epic"])");
}

TEST_F(ShelfCalls, DeleteRemovesTheSubtreeAndItsSubjectsButKeepsTheBooks)
{
    const auto a = core.call<protocol::CreateTag>("A", std::nullopt);
    const auto b = core.call<protocol::CreateTag>("B", a.id);
    core.call<protocol::CreateTag>("C", b.id);
    const auto other = core.call<protocol::CreateTag>("Other", std::nullopt);
    core.call<protocol::CreateTag>("C", other.id); // keeps the bare name "C" alive
    const auto book = *createBook("on many", R"(["A","b","A > B > C","C","Poetry"])").id;

    const auto before = core.call<protocol::LatestUserDataChangeAtFfi>();
    core.call<protocol::DeleteTag>(b.id);
    EXPECT_NE(core.call<protocol::LatestUserDataChangeAtFfi>(), before);
    // "b" and "A > B > C" pointed into the deleted subtree. The bare "C" stays because Other still
    // has a shelf of that name, and "Poetry" was never a shelf.
    EXPECT_EQ(subjectsOf(book), R"(["A","C","Poetry"])");
    auto tags = tagsByName();
    // A, Other and the C below Other.
    EXPECT_EQ(tags.size(), 3u);
    // Looked up with count(), since operator[] would add an empty "B" to the map.
    EXPECT_FALSE(tags.count("B"));
    EXPECT_EQ(tags["C"].parentId, other.id);

    core.call<protocol::DeleteTag>(a.id);
    EXPECT_EQ(subjectsOf(book), R"(["C","Poetry"])");
    EXPECT_EQ(core.call<protocol::CountBooks>(), 1);
}
