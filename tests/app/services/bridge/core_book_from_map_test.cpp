// The book map as bridge mode turns it into the core's record, for a new book and over a stored
// one.

#include "services/bridge/core_book_from_map.h"
#include "utils/json/json_errors.h"
#include "utils/locale/date_format.h"

#include <gtest/gtest.h>

using namespace vellumora;
using nlohmann::ordered_json;
using protocol::CoreBook;

namespace {

// Feeds JSON maps to CoreBookFromMap and checks the CoreBook that comes out. forCreate builds a
// record from the map alone, and is covered by a table in which a row pairs a map with a check of
// its result. overlay starts from a stored Book and applies the map as changes, so there a missing
// key keeps the stored value while a null usually clears it. Both paths are also given values of
// the wrong kind, since some fields drop them quietly and others throw.
struct CreateCase
{
    const char* name;
    ordered_json map;
    std::function<void(const CoreBook&)> check;
};

class NewBookFromMap : public ::testing::TestWithParam<CreateCase>
{
};

TEST_P(NewBookFromMap, Reads)
{
    GetParam().check(CoreBookFromMap::forCreate(GetParam().map));
}

// The last argument turns the row's name into the test's name, so names must be unique and made of
// letters and digits only, or GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(
    Rules, NewBookFromMap,
    ::testing::Values(
        CreateCase{"NoTitleIsUntitled", ordered_json::object(),
                   [](const CoreBook& b) {
                       EXPECT_EQ(b.title, "Untitled");
                       EXPECT_FALSE(b.owned);
                       EXPECT_FALSE(b.isPrivate);
                       EXPECT_FALSE(b.id);
                   }},
        CreateCase{"NullTitleIsUntitled",
                   {{"title", nullptr}, {"private", nullptr}},
                   [](const CoreBook& b) { EXPECT_EQ(b.title, "Untitled"); }},
        CreateCase{"YearAsDigitsText",
                   {{"publication_year", "1999"}, {"page_count", 412}},
                   [](const CoreBook& b) {
                       // A number may come as text when it is digits throughout: "1999" is read as
                       // 1999.
                       EXPECT_EQ(b.publicationYear, 1999);
                       EXPECT_EQ(b.pageCount, 412);
                   }},
        CreateCase{"YearAsRealOrWithLetterIsLeftOut",
                   {{"publication_year", 1999.5}, {"page_count", "12a"}},
                   [](const CoreBook& b) {
                       // A year with a fraction, or a count with a letter in it, is dropped
                       // without an error, so the rest of the map is still used.
                       EXPECT_FALSE(b.publicationYear);
                       EXPECT_FALSE(b.pageCount);
                   }},
        CreateCase{"WholeRealIsNoYearEither",
                   {{"publication_year", 2001.0}},
                   [](const CoreBook& b) { EXPECT_FALSE(b.publicationYear); }},
        CreateCase{"PriceAsTextIsLeftOut",
                   {{"price", "12"}},
                   [](const CoreBook& b) { EXPECT_FALSE(b.price); }},
        CreateCase{"PriceAsIntegerIsReal",
                   {{"price", 12}},
                   [](const CoreBook& b) { EXPECT_EQ(b.price, 12.0); }},
        CreateCase{"DescriptionBeforeSummary",
                   {{"description", "from description"}, {"summary", "from summary"}},
                   [](const CoreBook& b) { EXPECT_EQ(b.summary, "from description"); }},
        CreateCase{"SummaryWhenDescriptionNull",
                   {{"description", nullptr}, {"summary", "s"}},
                   [](const CoreBook& b) { EXPECT_EQ(b.summary, "s"); }},
        CreateCase{"SubjectsAsCompactJsonText",
                   {{"subjects", {"Fiction > Sci-Fi", "Classiques"}}},
                   [](const CoreBook& b) {
                       // The list is stored in one text field as JSON without spaces after the
                       // commas, so the comparison is exact to the character.
                       EXPECT_EQ(b.subjects, R"(["Fiction > Sci-Fi","Classiques"])");
                   }},
        CreateCase{"FormatsListAndOwnedIgnored",
                   {{"digital_formats", {"epub", "pdf"}}, {"owned", true}, {"private", true}},
                   [](const CoreBook& b) {
                       EXPECT_EQ(b.digitalFormats, (std::vector<std::string>{"epub", "pdf"}));
                       EXPECT_FALSE(b.owned) << "ownership comes with the first copy";
                       EXPECT_TRUE(b.isPrivate);
                   }},
        CreateCase{"RatingDatesAndAddedAtNotUsedOnCreation",
                   {{"user_rating", 4},
                    {"finished_reading_at", "2024-01-02T00:00:00.000Z"},
                    {"added_at", "2024-01-01T00:00:00.000Z"}},
                   [](const CoreBook& b) {
                       // These keys are present in the map and well formed, yet creation passes
                       // over them; overlay is the path that takes the rating and the reading
                       // dates.
                       EXPECT_FALSE(b.userRating);
                       EXPECT_FALSE(b.finishedReadingAt);
                       EXPECT_FALSE(b.addedAt);
                   }}),
    [](const auto& info) { return info.param.name; });

TEST(NewBookFromMapFails, OnValuesOfTheWrongKind)
{
    // These fields throw where a bad year or price is merely left out. In the last map one wrong
    // element, the 3 after "epub", is enough to fail the whole list.
    for (const ordered_json& map :
         {ordered_json{{"author", 42}}, ordered_json{{"title", true}},
          ordered_json{{"private", "yes"}}, ordered_json{{"digital_formats", {"epub", 3}}}})
        EXPECT_THROW(CoreBookFromMap::forCreate(map), JsonTypeError) << map.dump();
    // Five billion does not fit in 32 bits. It throws instead of being wrapped or left out like
    // "12a".
    EXPECT_THROW(CoreBookFromMap::forCreate({{"page_count", 5'000'000'000LL}}), std::out_of_range);
}

// The stored side of the overlay tests. The finishing date is left unset on purpose of contrast
// with the starting one, and the added time carries 250 milliseconds so that their place in the
// text can be checked.
Book storedBook()
{
    Book::Fields f;
    f.id = 7;
    f.title = QStringLiteral("Dune");
    f.author = QStringLiteral("Frank Herbert");
    f.isbn = QStringLiteral("9780441013593");
    f.summary = QStringLiteral("Spice");
    f.publicationYear = 1965;
    f.readingStatus = QStringLiteral("reading");
    f.storedCoverUrl = QStringLiteral("covers/dune.jpg");
    f.userRating = 5;
    f.owned = true;
    f.price = 9.5;
    f.subjects = QStringList{QStringLiteral("Fiction > SF")};
    f.digitalFormats = QStringList{QStringLiteral("epub")};
    f.pageCount = 412;
    f.startedReadingAt = QDateTime(QDate(2024, 3, 1), QTime(8, 30), Qt::UTC);
    f.addedAt = QDateTime(QDate(2024, 2, 1), QTime(9, 0, 0, 250), Qt::UTC);
    return Book(std::move(f));
}

TEST(BookOverlay, EmptyChangesSendTheStoredValuesBack)
{
    // With no key in the map, whatever comes out must have been taken from the stored book.
    const CoreBook b = CoreBookFromMap::overlay(7, ordered_json::object(), storedBook());
    EXPECT_EQ(b.id, 7);
    EXPECT_EQ(b.title, "Dune");
    EXPECT_EQ(b.author, "Frank Herbert");
    EXPECT_EQ(b.summary, "Spice");
    EXPECT_EQ(b.publicationYear, 1965);
    EXPECT_EQ(b.readingStatus, "reading");
    EXPECT_EQ(b.coverUrl, "covers/dune.jpg");
    EXPECT_EQ(b.userRating, 5);
    EXPECT_TRUE(b.owned);
    EXPECT_EQ(b.price, 9.5);
    // The stored list of subjects becomes the same compact JSON text that forCreate produces.
    EXPECT_EQ(b.subjects, R"(["Fiction > SF"])");
    EXPECT_EQ(b.digitalFormats, std::vector<std::string>{"epub"});
    EXPECT_EQ(b.pageCount, 412);
    // Times are written in UTC with three digits of milliseconds, even when they are zero; the 250
    // of the next check shows they are not simply padded.
    EXPECT_EQ(b.startedReadingAt, "2024-03-01T08:30:00.000Z");
    EXPECT_EQ(b.addedAt, "2024-02-01T09:00:00.250Z");
    // storedBook() sets none of these four, and the overlay must leave them absent instead of
    // filling in a default.
    EXPECT_FALSE(b.finishedReadingAt);
    EXPECT_FALSE(b.largeCoverUrl);
    EXPECT_FALSE(b.shelfPosition);
    EXPECT_FALSE(b.createdAt);
}

TEST(BookOverlay, BookWithoutStoredCoverKeepsNoneWhateverItsIsbn)
{
    Book::Fields f = storedBook().fields();
    // Starts from a copy of the full book, so the ISBN stays and only the stored cover goes.
    f.storedCoverUrl.reset();
    const Book noCover(std::move(f));
    // Without a display cover the next check would prove nothing: the point is that coverUrl() has
    // a value and the overlay still does not send it.
    ASSERT_TRUE(noCover.coverUrl().has_value()) << "the display cover comes from the ISBN";
    EXPECT_FALSE(CoreBookFromMap::overlay(7, ordered_json::object(), noCover).coverUrl);
}

// In an overlay the presence of a key matters, not only its value. A null description clears the
// summary even with a "summary" key beside it, whereas forCreate would fall through to that key.
// The title alone keeps its stored value on null.
TEST(BookOverlay, NullsClearExceptTheTitle)
{
    const Book stored = storedBook();
    struct Case
    {
        ordered_json changes;
        std::function<void(const CoreBook&)> check;
    };
    const Case cases[] = {
        {{{"cover_url", nullptr}}, [](const CoreBook& b) { EXPECT_FALSE(b.coverUrl); }},
        {{{"title", nullptr}}, [](const CoreBook& b) { EXPECT_EQ(b.title, "Dune"); }},
        {{{"author", nullptr}}, [](const CoreBook& b) { EXPECT_FALSE(b.author); }},
        {{{"description", nullptr}, {"summary", "ignored"}},
         [](const CoreBook& b) { EXPECT_FALSE(b.summary); }},
        {{{"summary", "new"}}, [](const CoreBook& b) { EXPECT_EQ(b.summary, "new"); }},
        {{{"subjects", nullptr}, {"digital_formats", nullptr}, {"price", nullptr}},
         [](const CoreBook& b) {
             EXPECT_FALSE(b.subjects);
             EXPECT_FALSE(b.digitalFormats);
             EXPECT_FALSE(b.price);
         }},
        {{{"started_reading_at", 5}, {"finished_reading_at", "2024-04-02"}},
         [](const CoreBook& b) {
             // A date that is not text clears the field instead of throwing, while a text is
             // passed on as it came: "2024-04-02" gains no time of day.
             EXPECT_FALSE(b.startedReadingAt);
             EXPECT_EQ(b.finishedReadingAt, "2024-04-02");
         }},
        {{{"publication_year", "1966"}, {"user_rating", nullptr}, {"owned", false}},
         [](const CoreBook& b) {
             EXPECT_EQ(b.publicationYear, 1966);
             EXPECT_FALSE(b.userRating);
             EXPECT_FALSE(b.owned);
         }},
    };
    for (const Case& c : cases) {
        // Prints the changes with a failure, since the cases have no names of their own.
        SCOPED_TRACE(c.changes.dump());
        c.check(CoreBookFromMap::overlay(7, c.changes, stored));
    }
}

// The flags have no empty state, so null is an error here although it clears other fields. Nor is
// the rating read from text: "5" throws, while "1966" is accepted as a year.
TEST(BookOverlay, NullFlagsAndWrongKindsFail)
{
    for (const ordered_json& changes :
         {ordered_json{{"owned", nullptr}}, ordered_json{{"private", nullptr}},
          ordered_json{{"user_rating", "5"}}, ordered_json{{"isbn", 978}}})
        EXPECT_THROW(CoreBookFromMap::overlay(7, changes, storedBook()), JsonTypeError)
            << changes.dump();
}

} // namespace
