#include "support/core_fixture.h"

#include "core/core_context.h"
#include "core/store/books/whole_catalogue.h"
#include "protocol/calls/system_calls.h"

#include <gmock/gmock.h>

#include <algorithm>

using namespace vellumora;
using protocol::CoreBook;
using ::testing::HasSubstr;

namespace {

class BookCalls : public vellumora::testing::CoreFixture
{
protected:
    std::vector<std::string> titles(std::optional<std::string> title,
                                    std::optional<std::string> tag)
    {
        std::vector<std::string> result;
        for (const auto& b : core.call<protocol::GetAllBooks>(protocol::Unset{}, title, tag))
            result.push_back(b.title);
        return result;
    }
};

CoreBook fullBook()
{
    CoreBook b;
    b.title = "Le Petit Prince";
    b.author = "Antoine de Saint-Exupéry";
    b.isbn = "978-2-07-040850-4";
    b.summary = "Un aviateur rencontre un petit prince.";
    b.publisher = "Gallimard";
    b.publicationYear = 1943;
    b.coverUrl = "/api/books/covers/1.jpg";
    b.readingStatus = "reading";
    b.userRating = 9;
    b.subjects = R"(["Classiques","Jeunesse > Contes"])";
    b.finishedReadingAt = "2024-03-01T10:00:00.000Z";
    b.startedReadingAt = "2024-02-01T10:00:00.000";
    b.owned = true;
    b.price = 7.5;
    b.digitalFormats = std::vector<std::string>{"epub", "pdf"};
    b.isPrivate = true;
    b.pageCount = 96;
    b.addedAt = "2024-01-15T08:00:00.000Z";
    b.hubCoverUploadFailedAt = "2024-01-16T08:00:00.000Z";
    return b;
}

// The fields the caller owns, with the store's own fields blanked, for comparing records.
CoreBook callerFields(CoreBook b)
{
    b.id.reset();
    b.createdAt.reset();
    b.updatedAt.reset();
    b.shelfPosition.reset();
    return b;
}

} // namespace

TEST_F(BookCalls, CreateReadUpdateDeleteKeepEveryField)
{
    const CoreBook created = core.call<protocol::CreateBook>(fullBook());
    ASSERT_TRUE(created.id.has_value());
    EXPECT_EQ(callerFields(created), fullBook());
    EXPECT_TRUE(created.createdAt && created.updatedAt && created.shelfPosition);
    EXPECT_EQ(core.call<protocol::GetBookById>(*created.id), created);

    // Whole-record replace: absent fields are cleared, except the store's own ones, which the
    // application always sends absent.
    CoreBook changed = bookNamed("The Little Prince");
    changed.id = created.id;
    changed.owned = false;
    const CoreBook updated = core.call<protocol::UpdateBook>(*created.id, changed);
    EXPECT_EQ(updated.title, "The Little Prince");
    EXPECT_FALSE(updated.author || updated.subjects || updated.digitalFormats || updated.addedAt);
    EXPECT_FALSE(updated.owned);
    EXPECT_EQ(updated.createdAt, created.createdAt);
    EXPECT_EQ(updated.shelfPosition, created.shelfPosition);
    EXPECT_EQ(core.call<protocol::GetBookById>(*created.id), updated);

    core.call<protocol::DeleteBook>(*created.id);
    EXPECT_EQ(errorOf<protocol::GetBookById>(*created.id),
              "Book " + std::to_string(*created.id) + " not found");
    EXPECT_EQ(core.call<protocol::CountBooks>(), 0);
}

TEST_F(BookCalls, CreateIgnoresStoreOwnedFieldsAndStampsAddedAt)
{
    CoreBook b = bookNamed("Dune");
    b.id = 4242;
    b.createdAt = "1999-01-01T00:00:00.000Z";
    const CoreBook created = core.call<protocol::CreateBook>(b);
    EXPECT_NE(created.id, 4242);
    EXPECT_NE(created.createdAt, b.createdAt);
    ASSERT_TRUE(created.addedAt.has_value());
    EXPECT_EQ(created.addedAt, created.createdAt);
}

TEST_F(BookCalls, UnknownIdsAreErrorReplies)
{
    const auto stored = createBook("Kept");
    EXPECT_THAT(errorOf<protocol::GetBookById>(999), HasSubstr("Book 999 not found"));
    EXPECT_THAT(errorOf<protocol::UpdateBook>(999, bookNamed("x")),
                HasSubstr("Book 999 not found"));
    EXPECT_THAT(errorOf<protocol::DeleteBook>(999), HasSubstr("Book 999 not found"));
    // The record's own id must name the same book as the argument.
    CoreBook other = bookNamed("Elsewhere");
    other.id = *stored.id + 1;
    EXPECT_THAT(errorOf<protocol::UpdateBook>(*stored.id, other), HasSubstr("carries id"));
    EXPECT_EQ(core.call<protocol::GetBookById>(*stored.id).title, "Kept");
}

TEST_F(BookCalls, TitleFilterIsExact)
{
    for (const char* t : {"Dune", "dune", "Dune Messiah", " Dune"})
        createBook(t);
    EXPECT_EQ(titles(std::string("Dune"), std::nullopt), std::vector<std::string>{"Dune"});
    EXPECT_TRUE(titles(std::string("Dun"), std::nullopt).empty());
    EXPECT_EQ(titles(std::nullopt, std::nullopt).size(), 4u);
}

TEST_F(BookCalls, TagFilterMatchesShelfByNameOrPathIgnoringCase)
{
    const auto sf = core.call<protocol::CreateTag>("SF", std::nullopt);
    core.call<protocol::CreateTag>("Été", sf.id);
    createBook("bare name", R"(["été"])");
    createBook("full path", R"(["SF > ÉTÉ"])");
    createBook("on the parent only", R"(["SF"])");
    createBook("plain subject", R"(["Poetry"])");
    createBook("no subjects");
    createBook("not JSON", "SF > Été");

    const std::vector<std::string> onShelf{"bare name", "full path"};
    EXPECT_EQ(titles(std::nullopt, std::string("Été")), onShelf);
    EXPECT_EQ(titles(std::nullopt, std::string("sf > été")), onShelf);
    EXPECT_EQ(titles(std::nullopt, std::string("SF")),
              std::vector<std::string>{"on the parent only"});
    // A subject that is no shelf still filters by its own text.
    EXPECT_EQ(titles(std::nullopt, std::string("POETRY")),
              std::vector<std::string>{"plain subject"});
    EXPECT_EQ(titles(std::string("full path"), std::string("Été")),
              std::vector<std::string>{"full path"});
    EXPECT_TRUE(titles(std::string("bare name"), std::string("SF")).empty());
}

TEST_F(BookCalls, GetAllBooksWireFormWithoutFilters)
{
    createBook("One");
    // The application's exact bytes: the unset option, then two absent filters.
    const auto reply = core.callRaw(protocol::GetAllBooks::functionId, {0x00, 0x00, 0x00});
    wire::Reader r(reply);
    ASSERT_EQ(r.byte(), 0);
    const auto books = protocol::decode<std::vector<CoreBook>>(r);
    ASSERT_EQ(books.size(), 1u);
    EXPECT_TRUE(books[0].id.has_value());
    // A filled first option is a malformed message: a failure inside the core, not a crash.
    EXPECT_EQ(core.callRaw(protocol::GetAllBooks::functionId, {0x01, 0x00, 0x00})[0], 3);
}

// The whole catalogue is written straight from the table's columns: each book reads exactly as
// the same book read alone (every kind of field, absent ones included), in list order.
TEST_F(BookCalls, TheWholeCatalogueReadsAsEachBookAlone)
{
    CoreBook bare;
    bare.title = "";
    bare.owned = false;
    CoreBook odd = fullBook();
    odd.title = "Ünïcödé — 書";
    odd.digitalFormats = std::vector<std::string>{};
    odd.price = -0.25;
    odd.userRating = 0;
    std::vector<std::int32_t> ids;
    for (const CoreBook& b : {fullBook(), bare, odd})
        ids.push_back(*core.call<protocol::CreateBook>(b).id);
    core.call<protocol::ReorderBooks>(std::vector<std::int32_t>{ids[2], ids[0]});
    const auto all =
        core.call<protocol::GetAllBooks>(protocol::Unset{}, std::nullopt, std::nullopt);
    ASSERT_EQ(all.size(), 3u);
    const std::int32_t inListOrder[] = {ids[2], ids[0], ids[1]};
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], core.call<protocol::GetBookById>(inListOrder[i])) << i;
}

// A large catalogue is read in ranges of ids on several threads: whatever the ranges, the reply
// is the one of a single pass (ids with gaps, a manual order that moves books between ranges,
// what `before` writes kept ahead of the list).
TEST_F(BookCalls, TheWholeCatalogueReadInRangesEqualsOnePass)
{
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 40; ++i) {
        CoreBook b = i % 3 ? fullBook() : CoreBook{};
        b.title = "Book " + std::to_string(i);
        ids.push_back(*core.call<protocol::CreateBook>(b).id);
    }
    for (const int gone : {0, 7, 8, 9, 23, 39})
        core.call<protocol::DeleteBook>(ids[gone]);
    core.call<protocol::ReorderBooks>(std::vector<std::int32_t>{ids[38], ids[5], ids[20], ids[1]});

    auto db = core::CoreContext::instance().database();
    auto catalogue = [&](std::size_t booksPerSlice) {
        wire::HeapWriter out;
        core::store::writeWholeCatalogue(
            *db, out, [&](SQLite::Database&) { out.putLE(std::uint32_t{0xC0FFEE}); },
            booksPerSlice);
        return std::vector<std::uint8_t>(out.data(), out.data() + out.size());
    };
    const auto onePass = catalogue(1'000'000);
    wire::Reader reader(onePass);
    EXPECT_EQ(reader.getLE<std::uint32_t>(), 0xC0FFEEu);
    std::vector<CoreBook> books;
    protocol::decodeInto(reader, books);
    EXPECT_EQ(books,
              core.call<protocol::GetAllBooks>(protocol::Unset{}, std::nullopt, std::nullopt));
    ASSERT_EQ(books.size(), 34u);
    EXPECT_EQ(books.front().id, ids[38]);
    for (const std::size_t perSlice : {1u, 5u, 11u, 33u})
        EXPECT_EQ(catalogue(perSlice), onePass) << perSlice << " books per range";

    // Books far larger than those of the last read, in the first ranges: their slices outgrow
    // the room the reply held for them, and the slices after them move out of the way.
    for (const int grown : {1, 2, 10}) {
        CoreBook b = core.call<protocol::GetBookById>(ids[grown]);
        b.summary = std::string(20'000, 's');
        core.call<protocol::UpdateBook>(ids[grown], b);
    }
    const auto outgrown = catalogue(5);
    EXPECT_EQ(outgrown, catalogue(1'000'000));
    wire::Reader grownReader(outgrown);
    EXPECT_EQ(grownReader.getLE<std::uint32_t>(), 0xC0FFEEu);
    protocol::decodeInto(grownReader, books);
    EXPECT_EQ(books,
              core.call<protocol::GetAllBooks>(protocol::Unset{}, std::nullopt, std::nullopt));
}

// The catalogue with its watermark: the same books as the whole list, and the watermark of the
// same state (none before the first change).
TEST_F(BookCalls, TheLibraryCatalogueCarriesTheWatermarkOfItsState)
{
    EXPECT_EQ(core.call<protocol::GetLibraryCatalogue>(), protocol::CoreCatalogue{});
    createBook("One");
    createBook("Two");
    const auto catalogue = core.call<protocol::GetLibraryCatalogue>();
    EXPECT_EQ(catalogue.watermark, core.call<protocol::LatestUserDataChangeAtFfi>());
    ASSERT_TRUE(catalogue.watermark.has_value());
    EXPECT_EQ(catalogue.books,
              core.call<protocol::GetAllBooks>(protocol::Unset{}, std::nullopt, std::nullopt));
}

TEST_F(BookCalls, ReorderPersistsTheManualOrder)
{
    std::vector<std::int32_t> ids;
    for (const char* t : {"a", "b", "c", "d"})
        ids.push_back(*createBook(t).id);
    // c and a first; unknown and repeated ids are skipped; the rest keep their order after them.
    core.call<protocol::ReorderBooks>(std::vector<std::int32_t>{ids[2], 999, ids[0], ids[2]});
    EXPECT_EQ(titles(std::nullopt, std::nullopt), (std::vector<std::string>{"c", "a", "b", "d"}));
    restartCore();
    EXPECT_EQ(titles(std::nullopt, std::nullopt), (std::vector<std::string>{"c", "a", "b", "d"}));
    // A new book goes last; an update keeps the place.
    createBook("e");
    core.call<protocol::UpdateBook>(ids[2], bookNamed("c2"));
    EXPECT_EQ(titles(std::nullopt, std::nullopt),
              (std::vector<std::string>{"c2", "a", "b", "d", "e"}));
    core.call<protocol::ReorderBooks>(std::vector<std::int32_t>{});
    EXPECT_EQ(titles(std::nullopt, std::nullopt).front(), "c2");
}

TEST_F(BookCalls, CountAndEmptyCatalogue)
{
    EXPECT_EQ(core.call<protocol::CountBooks>(), 0);
    EXPECT_TRUE(
        core.call<protocol::GetAllBooks>(protocol::Unset{}, std::nullopt, std::nullopt).empty());
    createBook("x");
    createBook("y");
    EXPECT_EQ(core.call<protocol::CountBooks>(), 2);
    EXPECT_EQ(core.call<protocol::GetLibraryViewStats>(),
              R"({"total_peer":0,"total_follower":0,"total":0,"daily":[]})");
}
