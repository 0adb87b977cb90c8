/*
 * Pins down what a Book reads from JSON, what its getters return and what it writes back. The
 * first tests go through Book::fromJson, toJson and Book::Fields: defaults, normalised statuses,
 * lenient dates, strict value kinds, covers and copies. The later ones make books from
 * BookListBuilder drafts and require them to behave like books made alone, while texts are
 * converted on demand, shared between books or compressed. Those tests also compare addresses and
 * read from several threads, because sharing and one-time conversion cannot be seen in the values
 * alone.
 */
#include "models/books/book.h"

#include "models/book_list/book_list_builder.h"
#include "models/book_list/book_text_store.h"

#include "utils/json/json_errors.h"

#include "json_test_support.h"
#include "support/book_wire_keys.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>
#include <vector>

using vellumora::Book;
using vellumora::JsonTypeError;
using Json = nlohmann::ordered_json;
using vellumora::test::keysOf;
using vellumora::test::withoutTimes;

namespace {

// Gives every optional field a value, so a field lost on the way shows up. owned and private are
// the opposite of their defaults, and zero available copies must stay distinct from no count. The
// unknown key and the two stamps that are not dates must not make the reader fail.
Book fullBook()
{
    return Book::fromJson(Json::parse(R"({
        "id": 9007199254740993, "title": "Les Misérables", "isbn": "978-2-07-040850-4",
        "summary": "Paris, 1815", "publisher": "Folio", "publication_year": 1862,
        "reading_status": "reading", "finished_reading_at": "2024-02-01T08:00:00.250Z",
        "started_reading_at": "2024-01-02", "author": "V. Hugo",
        "subjects": ["Novels", "Novels > French"], "cover_url": "/api/books/1/cover",
        "user_rating": 4, "owned": false, "price": 9.5, "digital_formats": ["epub"],
        "language": "fr", "available_copies": 0, "private": true, "page_count": 1488,
        "added_at": "2024-01-01T10:00:00Z", "hub_cover_upload_failed_at": "2024-03-01T00:00:00Z",
        "created_at": "ignored", "updated_at": "ignored", "unknown": {"nested": [1, 2]}
    })"));
}

TEST(Book, TitleOnlyObjectGivesDefaults)
{
    // An explicit null for owned or private has to give the same default as a missing key.
    for (const char* text : {R"({"title":"T"})", R"({"title":"T","owned":null,"private":null})"}) {
        SCOPED_TRACE(text);
        const Book b = Book::fromJson(Json::parse(text));
        EXPECT_EQ(b.title(), "T");
        EXPECT_TRUE(b.owned());
        EXPECT_FALSE(b.isPrivate());
        // Each getter tested here returns an optional, so the chain asks whether a value is
        // present, not whether it is zero or empty. One assertion covers them all; a failure does
        // not tell which field was set.
        EXPECT_FALSE(b.id() || b.isbn() || b.summary() || b.publisher() || b.publicationYear() ||
                     b.readingStatus() || b.finishedReadingAt() || b.startedReadingAt() ||
                     b.author() || b.subjects() || b.storedCoverUrl() || b.userRating() ||
                     b.price() || b.digitalFormats() || b.language() || b.availableCopies() ||
                     b.pageCount() || b.addedAt() || b.hubCoverUploadFailedAt());
    }
}

TEST(Book, ToJsonWritesEveryKeyInOrder)
{
    const Json j = Book::fromJson(Json::parse(R"({"title":"T"})")).toJson();
    // The order can be compared because Json is ordered_json, which keeps keys as inserted; the
    // plain nlohmann::json would sort them.
    EXPECT_EQ(keysOf(j), vellumora::testing::bookWireKeys());
    // An unset field is written as null, not left out.
    EXPECT_TRUE(j["id"].is_null());
    EXPECT_TRUE(j["owned"].get<bool>());
    EXPECT_FALSE(j["private"].get<bool>());
    EXPECT_EQ(j["created_at"], j["updated_at"]);
    EXPECT_FALSE(j["created_at"].get<std::string>().ends_with('Z')); // local time
}

TEST(Book, RoundTripKeepsEveryFieldAndExactIntegers)
{
    const Book b = fullBook();
    // This is 2^53 + 1; a detour through a double would turn it into 9007199254740992.
    EXPECT_EQ(*b.id(), 9007199254740993LL); // beyond a double's exact range
    const Json first = b.toJson();
    EXPECT_EQ(first["cover_url"], "/api/books/1/cover"); // stored, not resolved
    EXPECT_EQ(first["finished_reading_at"], "2024-02-01T08:00:00.250Z");
    // Feeds the book's own output back in, so whatever toJson writes must also be accepted by
    // fromJson.
    const Json second = Book::fromJson(first).toJson();
    EXPECT_EQ(withoutTimes(first), withoutTimes(second));
}

TEST(Book, ReadingStatusIsNormalised)
{
    // Letters are lowered and each blank becomes one underscore without merging runs, so "To
    // Read" with two blanks gives "to__read". "Wanted" is mapped to "wanting". Numbers and
    // booleans are kept as their JSON text, and null means no status, while an empty text is a
    // status that is present but empty.
    const struct
    {
        Json value;
        std::optional<QString> expected;
    } cases[] = {
        {"Wanted", QStringLiteral("wanting")},
        {"WANTING", QStringLiteral("wanting")},
        {"To  Read", QStringLiteral("to__read")},
        {"to_read", QStringLiteral("to_read")},
        {"checked_out", QStringLiteral("checked_out")},
        {"", QString()},
        {3, QStringLiteral("3")},
        {true, QStringLiteral("true")},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // nlohmann turns a list of pairs that each start with a string into an object, which is
        // how the braces here and in the tests below make books.
        const Json j = {{"title", "T"}, {"reading_status", c.value}};
        EXPECT_EQ(Book::fromJson(j).readingStatus(), c.expected);
    }
}

TEST(Book, BlankCoverIsNoCoverButSurroundingBlanksAreKept)
{
    // Trimming serves only to decide whether there is a cover at all; a text with something in it
    // is stored with its outer blanks.
    EXPECT_FALSE(Book::fromJson({{"title", "T"}, {"cover_url", "   "}}).storedCoverUrl());
    EXPECT_FALSE(Book::fromJson({{"title", "T"}, {"cover_url", ""}}).storedCoverUrl());
    EXPECT_EQ(Book::fromJson({{"title", "T"}, {"cover_url", " http://x/c.jpg "}}).storedCoverUrl(),
              QStringLiteral(" http://x/c.jpg "));
}

TEST(Book, PriceAcceptsAnyNumber)
{
    const Book b = Book::fromJson({{"title", "T"}, {"price", 12}});
    ASSERT_TRUE(b.price());
    EXPECT_DOUBLE_EQ(*b.price(), 12.0);
    // The integer 12 is held as a double, so it comes back as a JSON floating-point number.
    EXPECT_EQ(b.toJson()["price"].dump(), "12.0");
}

TEST(Book, DatesAreReadLeniently)
{
    // A date without a time means midnight in local time, whereas a trailing Z keeps the value in
    // UTC.
    const Book bare = Book::fromJson({{"title", "T"}, {"added_at", "2024-03-05"}});
    ASSERT_TRUE(bare.addedAt());
    EXPECT_EQ(bare.addedAt()->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(bare.addedAt()->time(), QTime(0, 0));

    const Book utc = Book::fromJson({{"title", "T"}, {"added_at", "2024-03-05T10:00:00Z"}});
    ASSERT_TRUE(utc.addedAt());
    EXPECT_EQ(*utc.addedAt(), QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
    // QDateTime equality compares moments, not time zones, so the line before would also pass for
    // a converted local time; the kind of time needs its own check.
    EXPECT_EQ(utc.addedAt()->timeSpec(), Qt::UTC);

    // A text that is no date is dropped quietly. A number in the same field is an error, as the
    // next test shows.
    EXPECT_FALSE(Book::fromJson({{"title", "T"}, {"added_at", "someday"}}).addedAt());
}

TEST(Book, ValuesOfTheWrongKindFail)
{
    // Every row is valid JSON, so the failure comes from the Book rules. 18446744073709551615 is
    // 2^64 - 1: an integer to the parser, but too large for a signed 64-bit id. One bad element is
    // enough to refuse a whole list, as in ["a",1].
    const char* cases[] = {
        R"({})",
        R"({"title":null})",
        R"({"title":5})",
        R"({"title":"T","id":"1"})",
        R"({"title":"T","id":1.5})",
        R"({"title":"T","id":18446744073709551615})",
        R"({"title":"T","isbn":978})",
        R"({"title":"T","publication_year":"1999"})",
        R"({"title":"T","price":"12"})",
        R"({"title":"T","owned":"yes"})",
        R"({"title":"T","private":1})",
        R"({"title":"T","subjects":"Novels"})",
        R"({"title":"T","subjects":["a",1]})",
        R"({"title":"T","digital_formats":[null]})",
        R"({"title":"T","added_at":20240101})",
        R"({"title":"T","cover_url":false})",
        R"(["title"])",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Book::fromJson(Json::parse(text)), JsonTypeError);
    }
}

TEST(Book, CoverGettersFallBackToTheIsbn)
{
    // The empty cover_url counts as none, so both sizes are built from the ISBN. Such a derived
    // address is not a stored one, hence hasPersistedCover stays false.
    const Book b = Book::fromJson({{"title", "T"}, {"cover_url", ""}, {"isbn", "9782070408504"}});
    ASSERT_TRUE(b.coverUrl());
    EXPECT_TRUE(b.coverUrl()->endsWith("/b/isbn/9782070408504-M.jpg?default=false"));
    EXPECT_TRUE(b.largeCoverUrl()->endsWith("/b/isbn/9782070408504-L.jpg?default=false"));
    EXPECT_FALSE(b.hasPersistedCover());

    // An empty ISBN must act like a missing one, or the getters would build an address with no
    // number in it.
    for (const Json& isbn : {Json(nullptr), Json("")}) {
        const Book noIsbn = Book::fromJson({{"title", "T"}, {"isbn", isbn}});
        EXPECT_FALSE(noIsbn.coverUrl());
        EXPECT_FALSE(noIsbn.largeCoverUrl());
    }
}

TEST(Book, HasPersistedCoverDoesNotTrim)
{
    // Fields are taken as given, without the blank check of Book::fromJson: a single blank counts
    // as a persisted cover here, though the same text read from JSON would be dropped. An empty
    // text does not count.
    EXPECT_FALSE(Book(Book::Fields{.title = "T", .storedCoverUrl = QString()}).hasPersistedCover());
    EXPECT_TRUE(Book(Book::Fields{.title = "T", .storedCoverUrl = " "}).hasPersistedCover());
    EXPECT_FALSE(Book(Book::Fields{.title = "T"}).hasPersistedCover());
}

TEST(Book, IsNewCountsWholeDays)
{
    // Taken once for all rows. isNew runs a little later, so the age it sees can only be slightly
    // larger: the seven-day rows stay at seven days or more, and the first row has an hour to
    // spare.
    const QDateTime now = QDateTime::currentDateTime();
    // Part days are cut off: 6 days 23 hours counts as 6 and is new, 7 full days is not. Dates in
    // the future count as new, and a book without a date does not.
    const struct
    {
        const char* label;
        std::optional<QDateTime> addedAt;
        bool expected;
    } cases[] = {
        {"6 days 23 hours ago", now.addSecs(-(6 * 24 + 23) * 3600), true},
        {"exactly 7 days ago", now.addSecs(-7 * 24 * 3600), false},
        {"7 days ago in UTC", now.toUTC().addSecs(-7 * 24 * 3600), false},
        {"an hour ahead", now.addSecs(3600), true},
        {"a month ahead", now.addDays(30), true},
        {"never", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Book(Book::Fields{.title = "T", .addedAt = c.addedAt}).isNew(), c.expected);
    }
}

TEST(Book, CopiesChangeOneFieldOnly)
{
    const Book b = fullBook();
    const Book rated = b.copyWithRating(2);
    EXPECT_EQ(rated.userRating(), 2);
    EXPECT_FALSE(b.copyWithRating(std::nullopt).userRating());

    const Book noCover = b.copyWithCoverUrl(std::nullopt);
    EXPECT_FALSE(noCover.storedCoverUrl());
    EXPECT_EQ(b.storedCoverUrl(), QStringLiteral("/api/books/1/cover")); // original untouched

    // The expected JSON is the original with one key changed, so a copy that alters or loses
    // another field fails.
    Json expected = withoutTimes(b.toJson());
    expected["user_rating"] = 2;
    EXPECT_EQ(withoutTimes(rated.toJson()), expected);
    expected = withoutTimes(b.toJson());
    expected["cover_url"] = nullptr;
    EXPECT_EQ(withoutTimes(noCover.toJson()), expected);
}

// A book of a long list converts its own texts when first asked: from many threads at once each
// text is converted once and every caller gets the same kept text, valid as long as any copy of
// the book lives; the grid's UTF-8 forms read the same.
TEST(Book, ListBooksConvertTheirTextsOnceForEveryThread)
{
    // The accented letter takes two bytes in UTF-8, so a byte-by-byte conversion would be noticed.
    const std::string title = "Les Misérables, tome 1";
    const std::string cover = "https://covers.example.org/1.jpg";
    vellumora::BookListBuilder list;
    vellumora::BookListBuilder::Draft d;
    d.title = title;
    d.isbn = std::string_view("9782070408504");
    d.storedCoverUrl = std::string_view(cover);
    d.author = list.text(vellumora::BookListBuilder::Shared::Author, "V. Hugo");
    // Held in an optional so that the first book can be destroyed below while its copy lives on.
    std::optional<Book> book = vellumora::BookListBuilder::make(std::move(d));
    const Book copy = *book;
    // Sized before the threads start: each one writes its own element, so no lock is needed and
    // the vector never moves.
    std::vector<const QString*> seen(8);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&copy, &seen, i] { seen[i] = &copy.title(); });
    // All threads must have finished before their results are read.
    for (auto& reader : readers)
        reader.join();
    // Equal addresses, not just equal texts, show that every thread got the one kept conversion.
    for (const QString* kept : seen)
        EXPECT_EQ(kept, seen[0]);
    book.reset(); // the copy keeps what was converted
    EXPECT_EQ(*seen[0], QString::fromUtf8(title.c_str()));
    EXPECT_EQ(copy.fields().title, *seen[0]);
    EXPECT_EQ(copy.isbn(), QStringLiteral("9782070408504"));
    EXPECT_FALSE(copy.summary());
    EXPECT_EQ(copy.author(), QStringLiteral("V. Hugo"));
    EXPECT_EQ(copy.titleUtf8(), title);
    EXPECT_EQ(copy.storedCoverUrlUtf8(), std::optional<std::string_view>(cover));
    EXPECT_EQ(copy.coverUrl(), QString::fromStdString(cover));
}

} // namespace

// A catalogue in the order its books were added often meets each of its authors once before it
// repeats them: the books of one author must still share one text, and a field whose values are
// all distinct must still give every book its own value.
TEST(Book, ListBooksShareAuthorsMetInSequenceBeforeTheyRepeat)
{
    using vellumora::BookListBuilder;
    // Three rounds over 5000 authors make 15000 books. Books 1500, 6500 and 11500 all have "Author
    // 1500", while their publishers are all different.
    constexpr int kAuthors = 5000;
    BookListBuilder list;
    std::vector<Book> books;
    for (int i = 0; i < 3 * kAuthors; ++i) {
        BookListBuilder::Draft d;
        d.title = "Volume";
        // The joined string is gone after this statement, so the text handed to the draft must not
        // depend on it.
        d.author =
            list.text(BookListBuilder::Shared::Author, "Author " + std::to_string(i % kAuthors));
        d.publisher =
            list.text(BookListBuilder::Shared::Publisher, "Publisher " + std::to_string(i));
        books.push_back(list.add(std::move(d)));
    }
    for (const int i : {0, 1500, 4999}) {
        SCOPED_TRACE(i);
        // Compares where the texts live: two equal but separate copies would pass a comparison by
        // value and fail here.
        EXPECT_EQ(&*books[std::size_t(i)].author(), &*books[std::size_t(i + kAuthors)].author());
        EXPECT_EQ(&*books[std::size_t(i)].author(),
                  &*books[std::size_t(i + 2 * kAuthors)].author());
        EXPECT_EQ(books[std::size_t(i + kAuthors)].author(), QString("Author %1").arg(i));
        EXPECT_EQ(books[std::size_t(i + kAuthors)].publisher(),
                  QString("Publisher %1").arg(i + kAuthors));
    }
}

// Counts beyond 32 bits and the fields most books leave empty are held apart from the rest of a
// book: a book with some, all or none of them reads back exactly what it was made with.
TEST(Book, RarelyUsedFieldsAndWideCountsReadBackAsGiven)
{
    // The 250 milliseconds make sure that stored dates are not cut to whole seconds.
    const QDateTime when = QDateTime::fromString("2024-02-01T08:00:00.250Z", Qt::ISODateWithMs);
    struct Case
    {
        const char* name;
        std::optional<std::int64_t> year, rating, copies, pages;
        bool dates, language, formats;
    };
    // INT32_MAX and INT32_MIN are the last values that fit in 32 bits; the two rows after them go
    // one step beyond, to 2147483648 and -2147483649. The cast to 64 bits comes before the
    // addition or subtraction, since plain int arithmetic would overflow.
    const Case cases[] = {
        {"none of them", 1862, 4, 0, 1488, false, false, false},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false,
         false},
        {"32-bit limits", INT32_MAX, INT32_MIN, 0, std::nullopt, false, false, false},
        {"one count beyond 32 bits", 1862, std::nullopt, std::int64_t{INT32_MAX} + 1, 10, false,
         false, false},
        {"a negative count beyond 32 bits", std::int64_t{INT32_MIN} - 1, 1, 2, 3, true, false,
         false},
        {"dates only", 2001, std::nullopt, std::nullopt, std::nullopt, true, false, false},
        {"language and formats", std::nullopt, 5, std::nullopt, std::nullopt, false, true, true},
        {"everything", 9007199254740993LL, 3, 7, 100, true, true, true},
    };
    // One builder serves all cases, so books with and without the rare fields end up in the same
    // list.
    vellumora::BookListBuilder list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Book::Fields f;
        f.title = QStringLiteral("T");
        f.publicationYear = c.year;
        f.userRating = c.rating;
        f.availableCopies = c.copies;
        f.pageCount = c.pages;
        // Price and added date are set in every case, so even the row "nothing at all" has these
        // two.
        f.price = 9.5;
        f.addedAt = when;
        // Each date is a different day, so a getter that returned its neighbour's value would be
        // caught.
        if (c.dates) {
            f.finishedReadingAt = when.addDays(1);
            f.startedReadingAt = when.addDays(-1);
            f.hubCoverUploadFailedAt = when.addDays(2);
        }
        if (c.language)
            f.language = QStringLiteral("fr");
        if (c.formats)
            f.digitalFormats = QStringList{"epub", "pdf"};
        // Made on its own and as one of a long list's books (past the first ones, in a block).
        std::vector<Book> made{Book(f)};
        for (int i = 0; i < 300; ++i) {
            vellumora::BookListBuilder::Draft d;
            d.title = "T";
            d.publicationYear = f.publicationYear;
            d.userRating = f.userRating;
            d.availableCopies = f.availableCopies;
            d.pageCount = f.pageCount;
            d.price = f.price;
            d.addedAt = f.addedAt;
            d.finishedReadingAt = f.finishedReadingAt;
            d.startedReadingAt = f.startedReadingAt;
            d.hubCoverUploadFailedAt = f.hubCoverUploadFailedAt;
            if (f.language)
                d.language = list.text(vellumora::BookListBuilder::Shared::Language, "fr");
            // The joined text goes in together with a callable that gives the list itself; both
            // must describe the same formats.
            if (f.digitalFormats)
                d.digitalFormats = list.list(vellumora::BookListBuilder::Shared::Formats,
                                             "epub,pdf", [&] { return f.digitalFormats; });
            made.push_back(list.add(std::move(d)));
        }
        // The front is the book made on its own, the back the last of the 300 from the builder.
        // The pointers are taken after the loop because push_back may move the elements.
        for (const Book* b : {&made.front(), &made.back()}) {
            EXPECT_EQ(b->publicationYear(), c.year);
            EXPECT_EQ(b->userRating(), c.rating);
            EXPECT_EQ(b->availableCopies(), c.copies);
            EXPECT_EQ(b->pageCount(), c.pages);
            EXPECT_EQ(b->price(), 9.5);
            EXPECT_EQ(b->addedAt(), when);
            EXPECT_EQ(b->finishedReadingAt(), f.finishedReadingAt);
            EXPECT_EQ(b->startedReadingAt(), f.startedReadingAt);
            EXPECT_EQ(b->hubCoverUploadFailedAt(), f.hubCoverUploadFailedAt);
            EXPECT_EQ(b->language(), f.language);
            EXPECT_EQ(b->digitalFormats(), f.digitalFormats);
            // A book rebuilt from fields() must write the same JSON, which shows that fields()
            // leaves nothing out.
            EXPECT_EQ(withoutTimes(b->toJson()), withoutTimes(Book(b->fields()).toJson()));
        }
    }
}

// The books of a long list keep their summaries apart, compressed once the list is handed over:
// every book reads back its own summary (none, empty, beyond ASCII, longer than a block) before
// and after, from any thread, through every way a screen reaches it.
TEST(Book, ListBooksReadTheirSummariesBeforeAndAfterTheyAreCompressed)
{
    using vellumora::BookListBuilder;
    // Grows past 40,000 bytes, with a changing number in each sentence so the text is not one
    // plain repetition.
    const std::string longSummary = [] {
        std::string text;
        for (int i = 0; text.size() < 40'000; ++i)
            text += "Chapter " + std::to_string(i) + ": the crew reaches another harbour. ";
        return text;
    }();
    // No summary and an empty summary are separate cases and must stay so after compression.
    const std::vector<std::optional<std::string>> summaries = {
        std::nullopt, std::string(),         "Paris, 1815: un forçat libéré.",
        longSummary,  "Ελληνικά και 日本語", std::string(220, 's')};
    std::vector<std::string> own; // one distinct summary per book, besides the cases above
    for (int i = 0; i < 2000; ++i)
        own.push_back("Volume " + std::to_string(i) + " of the collected adventures.");
    // Every third book takes one of the six special cases in turn, the others their own text. Book
    // 300 gives 300 / 3 % 6 = 4, the Greek and Japanese one; book 306 gives 0, no summary; book
    // 301 has its own.
    auto expectedFor = [&](std::size_t i) -> std::optional<std::string> {
        return i % 3 == 0 ? summaries[i / 3 % summaries.size()] : own[i];
    };
    std::vector<Book> books;
    {
        // The builder is destroyed at the end of this block, before any summary is read, so the
        // books must keep what they need without it.
        BookListBuilder list;
        for (std::size_t i = 0; i < own.size(); ++i) {
            BookListBuilder::Draft d;
            d.id = std::int64_t(i);
            d.title = "T";
            const std::optional<std::string> summary = expectedFor(i);
            // The view points into summaries or own, which outlive the loop, and not into the
            // local summary, which ends with each pass.
            if (summary)
                d.summary =
                    std::string_view(i % 3 == 0 ? *summaries[i / 3 % summaries.size()] : own[i]);
            books.push_back(list.add(std::move(d)));
        }
    }
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        // A small sample with special and own texts. The long summary is not in it: book 9, the
        // first to have it, is read for the first time by the threads below.
        for (const std::size_t i :
             {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{300}, std::size_t{301},
              std::size_t{303}, std::size_t{306}, std::size_t{309}, std::size_t{312},
              std::size_t{1500}, std::size_t{1999}}) {
            SCOPED_TRACE(i);
            const std::optional<std::string> expected = expectedFor(i);
            const std::optional<QString> text =
                expected ? std::optional(QString::fromStdString(*expected)) : std::nullopt;
            // Reads through a fresh copy, so copying must not lose access to the stored summary.
            const Book copy = books[i];
            EXPECT_EQ(copy.fields().summary, text); // details, edit form
            const Json json = copy.toJson();        // export, share
            EXPECT_EQ(json["summary"].is_null() ? std::nullopt
                                                : std::optional(json["summary"].get<std::string>()),
                      expected);
            EXPECT_EQ(copy.copyWithRating(3).summary(), text);
        }
    };
    // Unread until compressed, for the most part: read some before, all of them after.
    check("before");
    vellumora::BookTextStore::compressSealed();
    std::vector<std::thread> readers;
    // One counter per thread, so counting needs no lock; the totals are checked after all threads
    // are joined.
    std::vector<int> wrong(4, 0);
    for (std::size_t t = 0; t < wrong.size(); ++t) {
        readers.emplace_back([&, t] {
            // With four threads, thread 1 reads books 1, 5, 9 and so on; together they read every
            // book once.
            for (std::size_t i = t; i < books.size(); i += wrong.size()) {
                const std::optional<std::string> expected = expectedFor(i);
                const std::optional<QString>& read = books[i].summary();
                // Presence is compared first, so a missing summary that comes back as an empty
                // text counts as wrong.
                if (read.has_value() != expected.has_value() ||
                    (read && *read != QString::fromStdString(*expected)))
                    ++wrong[t];
            }
        });
    }
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    check("after");
}
