// The add form's look-ups on the local API and the bridge: a book by its ISBN and the catalogue's
// author texts, answered from indexes with the result a pass over the whole list would give.

#include "http/catalogue_api_fixture.h"

#include <algorithm>

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

class BookLookups : public vellumora::testing::CatalogueApiFixture
{
protected:
    std::int32_t postBook(const std::string& title, const ordered_json& isbn,
                          const ordered_json& author = nullptr)
    {
        const auto reply = send("POST", "/api/books",
                                ordered_json{{"title", title}, {"isbn", isbn}, {"author", author}});
        EXPECT_EQ(reply.status, 201) << reply.text;
        return reply.body.value("id", 0);
    }
    // The title the local API answers for `isbn`, checked against the bridge call's answer.
    std::string titleFor(const std::string& isbn)
    {
        const auto reply = get("/api/books/isbn/" + isbn);
        const std::string title = reply.status == 200 ? reply.body["book"].value("title", "?") : "";
        const auto called = core.call<protocol::FindBookByIsbn>(isbn);
        EXPECT_EQ(called ? called->title : "", title) << "bridge and local API differ on " << isbn;
        return title;
    }
};

} // namespace

TEST_F(BookLookups, IsbnIsComparedAsDigitsAndCapitalXInListOrder)
{
    postBook("Hyphens", "978-2-07-036822-8");
    postBook("Spaced later", "978 2070368228");
    postBook("Labelled", "ISBN: 2-07-036822-X");
    postBook("Tabbed", "\t9780306406157\n");
    postBook("Lower x", "207036824x");
    postBook("No ISBN", nullptr);

    const std::pair<const char*, const char*> cases[] = {
        {"9782070368228", "Hyphens"}, // the first of two in list order
        {"207036822X", "Labelled"},   // letters of "ISBN" are not digits: dropped
        {"9780306406157", "Tabbed"},  {"207036824", ""}, // 9 characters: no such route
        {"2070368249", ""},                              // the lower-case x is not part of the key
        {"9999999999999", ""},
    };
    for (const auto& [isbn, title] : cases)
        EXPECT_EQ(titleFor(isbn), title) << isbn;

    // The bridge reduces the text itself, as the route's callers do before asking.
    const std::pair<const char*, const char*> typed[] = {
        {"978-2-07-036822-8", "Hyphens"},
        {" 978 2 07 036822 8 ", "Hyphens"},
        {"2-07-036822-X", "Labelled"},
        {"2-07-036822-x", ""}, // nine characters once the small x is dropped
        {"", ""},
    };
    for (const auto& [isbn, title] : typed) {
        const auto found = core.call<protocol::FindBookByIsbn>(std::string(isbn));
        EXPECT_EQ(found ? found->title : "", title) << isbn;
    }

    // The manual order decides, not the id.
    const auto reply = get("/api/books/isbn/9782070368228");
    const int first = reply.body["book"].value("id", 0);
    const auto list = get("/api/books");
    int second = 0;
    for (const auto& book : list.body["books"])
        if (book.value("title", "") == "Spaced later")
            second = book.value("id", 0);
    ASSERT_EQ(
        send("PATCH", "/api/books/reorder", ordered_json{{"book_ids", {second, first}}}).status,
        200);
    EXPECT_EQ(titleFor("9782070368228"), "Spaced later");
}

TEST_F(BookLookups, AuthorsAreEachDistinctStoredTextOnce)
{
    postBook("A", nullptr, "Ann Leckie");
    postBook("B", nullptr, "Ann Leckie");
    postBook("C", nullptr, "Terry Pratchett, Neil Gaiman");
    postBook("D", nullptr, "");
    postBook("E", nullptr, nullptr);
    const auto reply = get("/api/books/authors");
    ASSERT_EQ(reply.status, 200);
    std::vector<std::string> texts = reply.body["authors"].get<std::vector<std::string>>();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Ann Leckie", "Terry Pratchett, Neil Gaiman"}));
}

TEST_F(BookLookups, ManyIsbnsAreAnsweredAtOnceAsHeldKeys)
{
    postBook("Hyphens", "978-2-07-036822-8");
    postBook("Labelled", "ISBN: 2-07-036822-X");
    postBook("Plain", "9780306406157");
    postBook("No ISBN", nullptr);

    const std::vector<std::string> asked = {"9780306406157", "9999999999999", "978 2 07 036822 8",
                                            "207036822X",    "9780306406157", "",
                                            "2-07-036822-x"};
    // Reduced, each once, in the order asked; the small x is no part of a key.
    const std::vector<std::string> held = {"9780306406157", "9782070368228", "207036822X"};
    EXPECT_EQ(core.call<protocol::FindCataloguedIsbns>(asked), held);

    const auto reply = send("POST", "/api/books/isbns/catalogued", ordered_json{{"isbns", asked}});
    ASSERT_EQ(reply.status, 200) << reply.text;
    EXPECT_EQ(reply.body["isbns"].get<std::vector<std::string>>(), held);

    for (const ordered_json& body : {ordered_json{{"isbns", "9780306406157"}},
                                     ordered_json{{"isbns", {1, 2}}}, ordered_json::object()})
        EXPECT_EQ(send("POST", "/api/books/isbns/catalogued", body).status, 400) << body.dump();
}
