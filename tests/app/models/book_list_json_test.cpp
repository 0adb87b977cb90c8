/*
 * Checks the reading and writing of whole book lists as JSON against the one-book pair
 * Book::fromJson and toJson. One table of book objects feeds both the agreement test and the
 * write-and-read-back test, so a row added there is covered by both. The remaining tests deal with
 * the document around the books: no list, text read in place with padding behind it, and broken
 * syntax. A value of the wrong kind is expected as JsonTypeError, broken syntax as JsonParseError.
 */
#include "models/book_list/book_list_json.h"

#include "utils/json/json_errors.h"

#include "json_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using vellumora::Book;
using vellumora::BookListJson;
using vellumora::JsonParseError;
using vellumora::JsonTypeError;
using Json = nlohmann::ordered_json;
using vellumora::test::keysOf;
using vellumora::test::withoutTimes;

namespace {

// Book objects that exercise every reading rule; the bulk reader must agree with Book::fromJson
// on each, failures included.
const char* const kBookObjects[] = {
    R"({"title":"T"})",
    R"({"title":"T","owned":null,"private":null,"id":null})",
    R"({"id":9007199254740993,"title":"Caf\u00e9 \"q\"\n","isbn":"978","summary":"s",
        "publisher":"p","publication_year":-44,"reading_status":"To  Read",
        "finished_reading_at":"2024-02-01T08:00:00.250Z","started_reading_at":"2024-01-02",
        "author":"a","subjects":["x","y > z"],"cover_url":" /api/c ","user_rating":5,
        "owned":false,"price":12,"digital_formats":[],"language":"fr","available_copies":0,
        "private":true,"page_count":10,"added_at":"20240101T1000+0200",
        "hub_cover_upload_failed_at":"not a date","created_at":"x","updated_at":"y"})",
    R"({"title":"T","reading_status":"Wanted","cover_url":"   "})",
    R"({"title":"T","reading_status":3})",
    R"({"title":"T","reading_status":2.50})",
    R"({"title":"T","reading_status":[1,"a"]})",
    R"({"title":"T","reading_status":{"k":null}})",
    R"({"title":"T","skip":{"a":[1,{"b":"c"}]},"also":[[]]})",
    R"({"title":"T","title":null})",
    R"({})",
    R"({"title":7})",
    R"({"title":"T","id":"1"})",
    R"({"title":"T","id":1.0})",
    R"({"title":"T","id":1e2})",
    R"({"title":"T","page_count":9223372036854775808})",
    R"({"title":"T","price":"12"})",
    R"({"title":"T","owned":0})",
    R"({"title":"T","subjects":[1]})",
    R"({"title":"T","digital_formats":"epub"})",
    R"({"title":"T","added_at":1})",
    R"("just a text")",
};

TEST(BookListJson, BulkReaderAgreesWithTheSingleBookReader)
{
    for (const char* object : kBookObjects) {
        SCOPED_TRACE(object);
        // Stays empty when Book::fromJson refuses the object, and that picks the branch below:
        // same book, or same error.
        std::optional<Book> exact;
        std::string exactError;
        try {
            exact = Book::fromJson(Json::parse(object));
        } catch (const JsonTypeError& e) {
            exactError = e.what();
        }
        // The object becomes the only book of a list: {"title":7} is read as
        // {"books":[{"title":7}]}.
        const std::string document = std::string(R"({"books":[)") + object + "]}";
        if (exact) {
            const QList<Book> bulk = BookListJson::parse(document);
            ASSERT_EQ(bulk.size(), 1);
            EXPECT_EQ(withoutTimes(bulk[0].toJson()), withoutTimes(exact->toJson()));
        } else {
            try {
                BookListJson::parse(document);
                // Reached only when parse returned without throwing.
                ADD_FAILURE() << "bulk reader accepted what Book::fromJson refused: " << exactError;
            } catch (const JsonTypeError& e) {
                // The message must match too, so rewording an error in one reader means rewording
                // it in the other.
                EXPECT_EQ(std::string(e.what()), exactError);
            }
        }
    }
}

TEST(BookListJson, WrittenListReadsBackAsTheSameBooks)
{
    QList<Book> books;
    // Rows that Book::fromJson refuses are left out; the size check after the loop keeps the test
    // from passing on next to nothing.
    for (const char* object : kBookObjects) {
        try {
            books.append(Book::fromJson(Json::parse(object)));
        } catch (const JsonTypeError&) {
        }
    }
    // 0.1 has no exact binary form, so the writer must print enough digits to read the same double
    // back. It goes last because the final check compares back().
    books.append(Book(Book::Fields{.title = "x", .price = 0.1}));
    ASSERT_GT(books.size(), 5);

    const std::string written = BookListJson::write(books);
    const Json parsed = Json::parse(written);
    ASSERT_EQ(parsed.size(), 1u);
    ASSERT_EQ(parsed["books"].size(), std::size_t(books.size()));
    for (qsizetype i = 0; i < books.size(); ++i) {
        SCOPED_TRACE(i);
        const Json& streamed = parsed["books"][std::size_t(i)];
        // The same 24 keys in the same order as Book::toJson, with the same values.
        EXPECT_EQ(withoutTimes(streamed), withoutTimes(books[i].toJson()));
        EXPECT_EQ(streamed["created_at"], streamed["updated_at"]);
    }
    // The loop above compared every written book through nlohmann's parser; here the bulk reader
    // has to return the full count and the same last book.
    const QList<Book> again = BookListJson::parse(written);
    ASSERT_EQ(again.size(), books.size());
    EXPECT_EQ(withoutTimes(again.back().toJson()), withoutTimes(books.back().toJson()));
}

TEST(BookListJson, DocumentWithoutABooksListGivesNoBooks)
{
    // A missing or oddly shaped list is an empty result, not an error. The {"title":1} under
    // "other" would be refused as a book, so that row also shows that lists under other keys are
    // not read as books.
    for (const char* document :
         {R"({})", R"({"books":null})", R"({"books":{"title":"T"}})",
          R"({"total":0,"other":[{"title":1}]})", R"([{"title":"T"}])", R"({"books":[]})"}) {
        SCOPED_TRACE(document);
        EXPECT_TRUE(BookListJson::parse(document).isEmpty());
    }
    const QList<Book> books =
        BookListJson::parse(R"({"page":1,"books":[{"title":"A"},{"title":"B"}],"next":"c"})");
    ASSERT_EQ(books.size(), 2);
    EXPECT_EQ(books[1].title(), "B");
}

// A text read where it is ends at its length: what follows it (the padding, here a book and a
// cut one) is never part of the document.
TEST(BookListJson, AnInPlaceTextEndsAtItsLength)
{
    const std::string document = R"({"books":[{"title":"A"}]})";
    for (const char* after : {R"(,{"title":"B"}]})", R"( {"books":[{"title":"C")"}) {
        std::string text = document + after;
        // Leaves kPadding + 8 bytes after the document, the first of them taken by the misleading
        // text. The resize must come before data() is taken, as it may move the buffer.
        text.resize(document.size() + BookListJson::kPadding + 8, ' ');
        SCOPED_TRACE(after);
        const QList<Book> books = BookListJson::parse(
            std::string_view(text.data(), document.size()), text.size() - document.size());
        ASSERT_EQ(books.size(), 1);
        EXPECT_EQ(books[0].title(), "A");
    }
    // Cut short where it is, it is malformed even though the whole book follows.
    const std::string whole = document + std::string(BookListJson::kPadding, ' ');
    // The first 20 of the document's 25 characters are {"books":[{"title":" so the text ends just
    // inside the title's quotes. The room passed on is the other 5 characters plus kPadding.
    EXPECT_THROW(BookListJson::parse(std::string_view(whole.data(), 20), whole.size() - 20),
                 JsonParseError);
    // Too little room after it: read from a copy, with the same result.
    EXPECT_EQ(BookListJson::parse(document, 2).size(), 1);
}

TEST(BookListJson, MalformedDocumentsFailAsParseErrors)
{
    // A complete book before the break does not count: {"books":[{"title":"T"} must throw rather
    // than give one book.
    for (const char* document :
         {"", "{", R"({"books":[{"title":"T"})", R"({"books":[{"title":"T","id":nul}]})",
          R"({"books":[{"title":"bad \q escape"}]})"}) {
        SCOPED_TRACE(document);
        EXPECT_THROW(BookListJson::parse(document), JsonParseError);
    }
}

} // namespace
