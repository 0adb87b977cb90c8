// How the facade turns the core's records into models: the field mapping, the lenient and strict
// date readings, and the subjects parser.

#include "ffi_service_fixture.h"
#include "services/bridge/core_record_converters.h"
#include "utils/locale/date_format.h"

using namespace vellumora;
using namespace vellumora::testing;
using C = CoreRecordConverters;

namespace {
// Sets an id and a title and leaves the rest at the record's defaults, so a test can add just the
// field it is about.
protocol::CoreBook minimalBook()
{
    protocol::CoreBook b;
    b.id = 7;
    b.title = "Dune";
    return b;
}
} // namespace

// Neighbouring fields get different values so that a field copied to the wrong place shows up, for
// example shelf position 3 against rating 4, or the two cover paths.
TEST(FfiRecordConverters, BookCarriesEveryFieldToItsPlace)
{
    protocol::CoreBook r;
    r.id = 12;
    r.title = "Dune";
    r.author = "Frank Herbert";
    r.isbn = "9780441013593";
    r.summary = "Spice";
    r.publisher = "Ace";
    r.publicationYear = 1965;
    r.coverUrl = "covers/12.jpg";
    r.largeCoverUrl = "covers/12-large.jpg";
    r.readingStatus = "read";
    r.shelfPosition = 3;
    r.userRating = 4;
    // A JSON array inside a text. The " > " belongs to the subject's name, so one entry must come
    // out and not two.
    r.subjects = R"(["Fiction > Science fiction"])";
    r.createdAt = "2024-01-01T00:00:00Z";
    r.updatedAt = "2024-01-02T00:00:00Z";
    r.finishedReadingAt = "2024-02-03T10:00:00Z";
    r.startedReadingAt = "2024-02-01T09:30:00Z";
    r.owned = false;
    r.price = 9.5;
    r.digitalFormats = std::vector<std::string>{"epub", "pdf"};
    r.isPrivate = true;
    r.pageCount = 412;
    // Carries a fraction of a second, which must survive as 250 ms in the check below.
    r.addedAt = "2024-01-05T08:00:00.250Z";
    r.hubCoverUploadFailedAt = "2024-03-01T12:00:00Z";

    const Book b = C::coreBookToBook(r);
    // Builds the expected moment in UTC, matching the Z at the end of the record's texts. Seconds
    // are fixed at 0, and the milliseconds matter for addedAt alone.
    const auto utc = [](int y, int m, int d, int h, int min, int ms = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min, 0, ms), Qt::UTC);
    };
    EXPECT_EQ(b.id(), 12);
    EXPECT_EQ(b.title(), "Dune");
    EXPECT_EQ(b.author(), "Frank Herbert");
    EXPECT_EQ(b.isbn(), "9780441013593");
    EXPECT_EQ(b.summary(), "Spice");
    EXPECT_EQ(b.publisher(), "Ace");
    EXPECT_EQ(b.publicationYear(), 1965);
    EXPECT_EQ(b.storedCoverUrl(), "covers/12.jpg"); // the stored cover, not the large one
    EXPECT_EQ(b.readingStatus(), "read");
    EXPECT_EQ(b.userRating(), 4);
    EXPECT_EQ(b.subjects(), QStringList{"Fiction > Science fiction"});
    EXPECT_EQ(b.finishedReadingAt(), utc(2024, 2, 3, 10, 0));
    EXPECT_EQ(b.startedReadingAt(), utc(2024, 2, 1, 9, 30));
    EXPECT_FALSE(b.owned());
    EXPECT_EQ(b.price(), 9.5);
    EXPECT_EQ(b.digitalFormats(), (QStringList{"epub", "pdf"}));
    EXPECT_TRUE(b.isPrivate());
    EXPECT_EQ(b.pageCount(), 412);
    EXPECT_EQ(b.addedAt(), utc(2024, 1, 5, 8, 0, 250));
    EXPECT_EQ(b.hubCoverUploadFailedAt(), utc(2024, 3, 1, 12, 0));
    // The record above was given nothing for these two, and they must stay empty instead of taking
    // on a default.
    EXPECT_EQ(b.language(), std::nullopt);
    EXPECT_EQ(b.availableCopies(), std::nullopt);
}

// A missing reading status becomes "to_read", while other missing values stay absent. Dates on a
// book are read leniently: a text that is no date costs the book that one date and nothing else.
TEST(FfiRecordConverters, BookDefaultsAndLenientDates)
{
    protocol::CoreBook r = minimalBook();
    Book b = C::coreBookToBook(r);
    EXPECT_EQ(b.readingStatus(), "to_read");
    EXPECT_EQ(b.subjects(), std::nullopt);
    EXPECT_EQ(b.author(), std::nullopt);
    EXPECT_EQ(b.digitalFormats(), std::nullopt);

    r.addedAt = "2024-03-05"; // a day without a time: that day at local midnight
    // Text that is no date and empty text both end as "no date" without an exception. A collection
    // book's added date is treated the opposite way further down.
    r.finishedReadingAt = "someday";
    r.startedReadingAt = "";
    b = C::coreBookToBook(r);
    // Local time, unlike the texts with a Z. In a zone one hour ahead of UTC this is 23:00 UTC on
    // 4 March, so reading the day as UTC would give another moment there.
    EXPECT_EQ(b.addedAt(), QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(b.finishedReadingAt(), std::nullopt);
    EXPECT_EQ(b.startedReadingAt(), std::nullopt);
}

// Separates "no subjects" from "an empty list": [] gives a list with no entries, while an object,
// a bare string and an empty text give nothing at all.
TEST(FfiRecordConverters, SubjectsParsing)
{
    struct Case
    {
        const char* text;
        std::optional<QStringList> expected;
    };
    // Entries that are not strings are kept as their JSON text instead of being dropped, so the
    // second row still has five entries, with null as the word "null".
    const Case cases[] = {
        {R"(["Fiction > Fantasy","Poetry"])", QStringList{"Fiction > Fantasy", "Poetry"}},
        {R"([1, true, null, 2.5, "x"])", QStringList{"1", "true", "null", "2.5", "x"}},
        {R"([])", QStringList{}},
        {R"({"a": 1})", std::nullopt},
        {R"("Fiction")", std::nullopt},
        {"", std::nullopt},
    };
    FfiDebugLines log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(C::parseSubjects(c.text), c.expected);
    }
    // Valid JSON of the wrong shape and empty text are passed over in silence. A log line is kept
    // for text that does not parse, as the next test shows.
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(FfiRecordConverters, SubjectsThatAreNotJsonAreLoggedAndTheBookIsStillConverted)
{
    // Created before the conversion so that the line written during it is captured.
    FfiDebugLines log;
    protocol::CoreBook r = minimalBook();
    // The array is never closed, so this fails in the parser and not in the check of the shape.
    r.subjects = R"(["Fiction", )";
    r.author = "Frank Herbert";
    const Book b = C::coreBookToBook(r);
    EXPECT_EQ(b.subjects(), std::nullopt);
    // The author still arrives, so the parse error is contained within the subjects.
    EXPECT_EQ(b.author(), "Frank Herbert");
    ASSERT_EQ(log.lines().size(), 1);
    const QString prefix = QStringLiteral("Error parsing subjects JSON: ");
    EXPECT_TRUE(log.lines()[0].startsWith(prefix)) << log.lines()[0].toStdString();
    EXPECT_GT(log.lines()[0].size(), prefix.size()); // the parser's message follows
}

TEST(FfiRecordConverters, ContactCopiesItsSeventeenFields)
{
    // Designated initialisers must follow the order in which the record declares its fields, so a
    // reordering there has to be repeated here. The three ids (4, 9 and 2) and the two address
    // texts differ, which makes a swap visible.
    const protocol::CoreContact r{.id = 4,
                                  .contactType = "library",
                                  .name = "Durand",
                                  .firstName = "Ana",
                                  .email = "ana@example.org",
                                  .phone = "+33 1",
                                  .address = "free text",
                                  .streetAddress = "1 rue Haute",
                                  .postalCode = "75001",
                                  .city = "Paris",
                                  .country = "FR",
                                  .latitude = 48.86,
                                  .longitude = 2.35,
                                  .notes = "likes poetry",
                                  .userId = 9,
                                  .libraryOwnerId = 2,
                                  .isActive = false};
    const Contact c = C::coreContactToContact(r);
    // A reference into c, which therefore has to stay a named object for as long as f is used.
    const Contact::Fields& f = c.fields();
    EXPECT_EQ(f.id, 4);
    EXPECT_EQ(f.type, "library");
    EXPECT_EQ(f.name, "Durand");
    EXPECT_EQ(f.firstName, "Ana");
    EXPECT_EQ(f.email, "ana@example.org");
    EXPECT_EQ(f.phone, "+33 1");
    EXPECT_EQ(f.address, "free text");
    EXPECT_EQ(f.streetAddress, "1 rue Haute");
    EXPECT_EQ(f.postalCode, "75001");
    EXPECT_EQ(f.city, "Paris");
    EXPECT_EQ(f.country, "FR");
    EXPECT_EQ(f.latitude, 48.86);
    EXPECT_EQ(f.longitude, 2.35);
    EXPECT_EQ(f.notes, "likes poetry");
    EXPECT_EQ(f.userId, 9);
    EXPECT_EQ(f.libraryOwnerId, 2);
    EXPECT_FALSE(f.isActive);
    // No value in the record corresponds to this field, so the conversion leaves it unset.
    EXPECT_EQ(f.hasBook, std::nullopt);
}

TEST(FfiRecordConverters, CollectionKeepsItsTimesAsTexts)
{
    // The created time is deliberately no date at all: it can come through unchanged only if
    // nobody tries to parse it. The totals 5 and 3 differ so that they cannot be confused.
    const protocol::CoreCollection r{.id = "c-1",
                                     .name = "Summer",
                                     .description = std::nullopt,
                                     .source = "yaml_import",
                                     .totalBooks = 5,
                                     .ownedBooks = 3,
                                     .createdAt = "yesterday",
                                     .updatedAt = "2024-05-01"};
    const Collection c = C::coreCollectionToCollection(r);
    EXPECT_EQ(c.id(), "c-1");
    EXPECT_EQ(c.name(), "Summer");
    EXPECT_EQ(c.description(), std::nullopt);
    EXPECT_EQ(c.source(), "yaml_import");
    EXPECT_EQ(c.totalBooks(), 5);
    EXPECT_EQ(c.ownedBooks(), 3);
    EXPECT_EQ(c.createdAt(), "yesterday"); // not parsed
    EXPECT_EQ(c.updatedAt(), "2024-05-01");
}

TEST(FfiRecordConverters, CollectionBookNeedsAValidAddedDate)
{
    // Not const, because the added date is replaced several times below while the other fields
    // stay valid. Any exception is then due to the date.
    protocol::CoreCollectionBook r{.bookId = 8,
                                   .title = "Emma",
                                   .author = "Austen",
                                   .coverUrl = "covers/8.jpg",
                                   .publisher = std::nullopt,
                                   .publicationYear = 1815,
                                   .addedAt = "2024-05-01T10:00:00Z",
                                   .owned = true,
                                   .formats = std::vector<std::string>{"epub"}};
    const CollectionBook b = C::coreCollectionBookToCollectionBook(r);
    EXPECT_EQ(b.bookId(), 8);
    EXPECT_EQ(b.title(), "Emma");
    EXPECT_EQ(b.author(), "Austen");
    EXPECT_EQ(b.coverUrl(), "covers/8.jpg");
    EXPECT_EQ(b.publisher(), std::nullopt);
    EXPECT_EQ(b.publicationYear(), 1815);
    EXPECT_TRUE(b.owned());

    r.addedAt = "2024-05-01"; // a date alone is valid too
    EXPECT_NO_THROW(C::coreCollectionBookToCollectionBook(r));
    // Free text, empty text and a text of the right shape with a month 13. The strict reading
    // refuses all three with DateFormatError, where a book would simply have no date.
    for (const char* bad : {"last week", "", "2024-13-01"}) {
        r.addedAt = bad;
        EXPECT_THROW(C::coreCollectionBookToCollectionBook(r), DateFormatError) << bad;
    }
}

TEST(FfiRecordConverters, TagHasNoPathOrChildrenEvenDeepInTheTree)
{
    // The tag has a parent (2), yet the record carries just the parent's id and not its name. The
    // path therefore stays empty and fullPath() is the tag's own name.
    const Tag t = C::coreTagToTag({.id = 5, .name = "Fantasy", .parentId = 2, .count = 11});
    EXPECT_EQ(t.id(), 5);
    EXPECT_EQ(t.parentId(), 2);
    EXPECT_EQ(t.count(), 11);
    EXPECT_EQ(t.path(), "");
    EXPECT_TRUE(t.children().isEmpty());
    EXPECT_EQ(t.fullPath(), "Fantasy");
}

TEST(FfiRecordConverters, MetadataMapHasSixKeysAndNoPageCount)
{
    protocol::CoreBookMetadata r;
    r.pageCount = 300;
    // Comparing the dumped text fixes the set of keys, their order and the null for each missing
    // value in one check. The page count of 300 must leave no trace in it.
    EXPECT_EQ(C::bookMetadataToMap(r).dump(),
              R"({"title":null,"author":null,"publisher":null,"publication_year":null,)"
              R"("cover_url":null,"summary":null})");
    r.title = "Dune";
    r.publicationYear = "1965";
    const auto map = C::bookMetadataToMap(r);
    EXPECT_EQ(map["title"], "Dune");
    EXPECT_EQ(map["publication_year"], "1965"); // still a text
}

TEST(FfiRecordConverters, LibraryViewStatsMustBeAJsonObject)
{
    // The keys are not in alphabetical order and one number has a fraction, so an equal dump also
    // shows that key order and values are kept as received.
    const std::string stats = R"({"total_peer":3,"total_follower":1.5,"total":4,"daily":[1]})";
    EXPECT_EQ(C::libraryViewStatsFromText(stats).dump(), stats);
    // "[]" and "3" are valid JSON but not objects; the other two do not parse. The type of the
    // exception is left open, so callers should not rely on a particular one from this test.
    for (const char* bad : {"[]", "", "not json", "3"})
        EXPECT_ANY_THROW(C::libraryViewStatsFromText(bad)) << bad;
}

// A long list shares the texts that repeat between its books; each book still reads exactly as
// when converted alone, also once a field's texts turn out mostly distinct and stop being kept.
TEST(FfiRecordConverters, BooksOfOneListShareRepeatedTextsAndReadAsAlone)
{
    // One builder serves all 3000 conversions, since the sharing happens through what it remembers
    // from earlier books.
    BookListBuilder shared;
    std::vector<Book> books;
    std::vector<protocol::CoreBook> records;
    for (int i = 0; i < 3000; ++i) {
        auto r = minimalBook();
        r.id = i;
        // Even books repeat "Herbert" and odd ones get a name of their own, giving 1500 distinct
        // authors among 3000. The publisher never changes, the status has two values, and every
        // fifth book has the other subjects text, whose 7 is not a string.
        r.author = i % 2 ? "Author " + std::to_string(i) : std::string("Herbert");
        r.publisher = "Ace";
        r.readingStatus = i % 3 ? "read" : "reading";
        r.subjects = i % 5 ? R"(["Fiction > Science fiction","Favourites"])" : R"([ "odd", 7 ])";
        records.push_back(r);
        books.push_back(C::coreBookToBook(r, shared));
    }
    // Converts each record again without the builder and compares. ASSERT stops at the first
    // difference, where EXPECT could print thousands.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Book alone = C::coreBookToBook(records[i]);
        ASSERT_EQ(books[i].author(), alone.author()) << i;
        ASSERT_EQ(books[i].publisher(), alone.publisher()) << i;
        ASSERT_EQ(books[i].readingStatus(), alone.readingStatus()) << i;
        ASSERT_EQ(books[i].subjects(), alone.subjects()) << i;
        ASSERT_EQ(books[i].fields().title, alone.fields().title) << i;
        ASSERT_EQ(books[i].isbn(), alone.isbn()) << i;
    }
    // isSharedWith asks whether both strings use the same storage, so equal text is not enough.
    // The first and the last book are compared to show that sharing lasts through the whole list.
    EXPECT_TRUE(books[0].publisher()->isSharedWith(*books[2999].publisher()));
    // Book 2998 and not 2999, because the even numbers are the ones by "Herbert".
    EXPECT_TRUE(books[0].author()->isSharedWith(*books[2998].author()));
    // Starts from book 1, because 0 is a multiple of 5 and has the other subjects; neither 1 nor
    // 2999 is. Here the whole parsed list is shared, not just its strings.
    EXPECT_TRUE(books[1].subjects()->isSharedWith(*books[2999].subjects()));
}
