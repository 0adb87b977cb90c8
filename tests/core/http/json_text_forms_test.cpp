// Lists of thousands are written as JSON text and single records as trees: both forms must read
// as the same object.

#include "circulation/circulation_fixture.h"
#include "core/http/books/book_json.h"
#include "core/http/circulation/circulation_json.h"

#include <gtest/gtest.h>

using namespace vellumora;
using core::http::BookJson;

namespace {

// Parses the text form, then compares both sides as dumped strings. As the type is ordered_json,
// the order of the keys counts too, and a real 45.0 differs from an integer 45.
void expectTextReadsAsTree(const std::string& text, const nlohmann::ordered_json& tree)
{
    // The last argument turns exceptions off: malformed text gives a discarded value, and the next
    // line then fails with the text itself in the message.
    const auto read = nlohmann::ordered_json::parse(text, nullptr, false);
    ASSERT_FALSE(read.is_discarded()) << text;
    // Dumping normally throws on bytes that are not UTF-8. The replace handler writes the
    // replacement character instead, so the broken titles and names can be compared.
    EXPECT_EQ(read.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
              tree.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The strings hold what a hand-written JSON writer must escape or pass through: quotes, a
// backslash, a newline, a tab, the control character 1 and multi-byte letters.
protocol::CoreBook bookWithEveryField()
{
    protocol::CoreBook b;
    b.id = 7;
    b.title = "L'Écume des jours \"poche\"\n\t\x01";
    b.author = "Boris Vian";
    b.isbn = "9782253140870";
    b.summary = "Colin \\ Chloé — 日本語";
    b.publisher = "Le Livre de Poche";
    b.publicationYear = 1947;
    b.coverUrl = "covers/7.jpg";
    b.readingStatus = "reading";
    b.shelfPosition = 3;
    b.userRating = 4;
    b.subjects = R"(["Fiction > Classics","Poetry"])";
    b.createdAt = "2026-01-02T03:04:05Z";
    b.updatedAt = "2026-01-03T03:04:05Z";
    b.owned = true;
    b.price = 12.5;
    b.digitalFormats = std::vector<std::string>{"epub", "pdf"};
    b.pageCount = 186;
    b.addedAt = "2026-01-02T03:04:05Z";
    return b;
}

} // namespace

// The whole catalogue is written as text and single books as trees: both must read as one book.
TEST(BookJsonTest, TextFormReadsAsTheTreeForm)
{
    protocol::CoreBook bare;
    bare.id = 1;
    bare.title = "Untitled";
    protocol::CoreBook broken = bookWithEveryField();
    broken.title = std::string("cut \xC3", 5); // not UTF-8
    broken.subjects = "not a list";

    // The cases below keep pointers to these extras, so both objects must live as long as the
    // loop.
    core::store::BookExtras extras;
    extras.language = "fr";
    extras.availableCopies = 2;
    const core::store::BookExtras none;

    const std::pair<protocol::CoreBook, const core::store::BookExtras*> cases[] = {
        {bookWithEveryField(), &extras},
        {bookWithEveryField(), &none},
        {bare, &none},
        {broken, &extras}};
    // An ASSERT that fails inside expectTextReadsAsTree leaves only that helper, so the remaining
    // cases still run; the trace names the book at fault.
    for (const auto& [book, bookExtras] : cases) {
        SCOPED_TRACE(book.title);
        std::string text;
        BookJson::append(text, book, *bookExtras);
        expectTextReadsAsTree(text, BookJson::fromCore(book, *bookExtras));
    }
}

TEST(ContactJsonTest, TextFormReadsAsTheTreeForm)
{
    protocol::CoreContact bare;
    bare.contactType = "borrower";
    bare.name = "Zola";
    bare.isActive = true;
    protocol::CoreContact odd = vellumora::testing::sampleLibraryContact();
    odd.name = "Médiathèque \"Part-Dieu\"\n\t\x01 \\ 日本語";
    odd.firstName = std::string("cut \xC3", 5); // not UTF-8
    odd.latitude = 45.0;                        // a whole number stays a real
    odd.longitude = -0.5;

    // The optional flag has three states, and the same bare contact comes with false and with no
    // value, so the two forms must agree on each.
    const std::pair<protocol::CoreContact, std::optional<bool>> cases[] = {
        {vellumora::testing::sampleLibraryContact(), std::nullopt},
        {odd, true},
        {bare, false},
        {bare, std::nullopt}};
    for (const auto& [contact, hasBook] : cases) {
        SCOPED_TRACE(contact.name);
        std::string text;
        core::http::appendContactJson(text, contact, hasBook);
        expectTextReadsAsTree(text, core::http::contactJson(contact, hasBook));
    }
}
