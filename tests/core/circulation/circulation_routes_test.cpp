// The contact, loan and collection endpoints of the local server, over the same database as the
// bridge calls.

#include "circulation/circulation_fixture.h"

#include "core/core_context.h"

#include <SQLiteCpp/Database.h>

#include <gmock/gmock.h>

#include <map>

using namespace vellumora;
using nlohmann::ordered_json;
using ::testing::HasSubstr;

namespace {

using CirculationRoutes = vellumora::testing::CirculationFixture;

// ordered_json keeps the keys as they were written, so comparing this list checks their order as
// well as their presence.
std::vector<std::string> keysOf(const ordered_json& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

} // namespace

// Follows one library contact through creation, partial update, listing and deletion, with a
// second contact made over the bridge to show that both sides see the same rows.
TEST_F(CirculationRoutes, ContactsInTheirJsonForm)
{
    // The request says "contact_type" while the answer below says "type".
    const auto created = post("/api/contacts", R"({"contact_type": "library", "name": "Annexe",
        "city": "Lyon", "latitude": 45.76, "library_owner_id": 1})");
    ASSERT_EQ(created.status, 201) << created.body.dump();
    EXPECT_EQ(created.body["message"], "Contact created successfully");
    const auto contact = created.body["contact"];
    // An exact comparison: a missing, additional or moved key fails. Fields without a value still
    // appear, as null.
    EXPECT_EQ(keysOf(contact),
              (std::vector<std::string>{"id", "type", "name", "first_name", "email", "phone",
                                        "address", "street_address", "postal_code", "city",
                                        "country", "latitude", "longitude", "notes", "user_id",
                                        "library_owner_id", "is_active"}));
    EXPECT_EQ(contact["type"], "library");
    EXPECT_EQ(contact["latitude"], 45.76);
    // Not sent in the request, so this is the default.
    EXPECT_EQ(contact["is_active"], true);
    EXPECT_TRUE(contact["email"].is_null());
    const std::string path = "/api/contacts/" + std::to_string(contact["id"].get<int>());

    // A partial body changes only the keys it holds; null clears one.
    const auto updated = put(path, R"({"first_name": "Centre", "city": null})");
    ASSERT_EQ(updated.status, 200) << updated.body.dump();
    EXPECT_EQ(updated.body["contact"]["first_name"], "Centre");
    EXPECT_TRUE(updated.body["contact"]["city"].is_null());
    EXPECT_EQ(updated.body["contact"]["name"], "Annexe");
    // Read again, to show that the answer to the update is what was stored.
    EXPECT_EQ(get(path).body["contact"], updated.body["contact"]);
    // The list writes each contact in the same form.
    EXPECT_EQ(get("/api/contacts?type=library").body["contacts"],
              ordered_json::array({updated.body["contact"]}));
    // An unknown type is no error when filtering and gives an empty list, whereas creating a
    // contact with such a type is refused in the next test.
    EXPECT_EQ(get("/api/contacts?type=nobody").body,
              ordered_json({{"contacts", ordered_json::array()}}));

    // The bridge and the server share one database.
    createContact("Zola");
    const auto listed = get("/api/contacts?type=borrower");
    ASSERT_EQ(listed.body["contacts"].size(), 1u);
    EXPECT_EQ(listed.body["contacts"][0]["name"], "Zola");
    // Both contacts count for library 1, including Zola, for whom the fixture named no owner.
    EXPECT_EQ(get("/api/contacts?library_id=1").body["contacts"].size(), 2u);
    // This key belongs to lists asked for with book_isbn, as ContactsKnownToHoldABook does.
    EXPECT_FALSE(listed.body["contacts"][0].contains("has_book"));

    EXPECT_EQ(del(path).status, 200);
    EXPECT_EQ(get(path).status, 404);
    EXPECT_EQ(core.call<protocol::GetAllContacts>(std::nullopt, std::nullopt).size(), 1u);
}

// Sends each bad body to both creation and update, then checks that the one existing contact is
// untouched and still alone.
TEST_F(CirculationRoutes, BadContactRequestsAreRefusedWhole)
{
    const auto existing = createContact("Kept");
    const std::string path = "/api/contacts/" + std::to_string(*existing.id);
    // Each pair holds a body and a fragment of the error text it must cause.
    const std::vector<std::pair<std::string, std::string>> badBodies = {
        {"not json", "not valid JSON"},
        {"[1]", "JSON object"},
        {R"({"type": "borrower"})", "needs a name"},
        {R"({"name": 12})", "name must be a text"},
        {R"({"name": "X", "latitude": "north"})", "latitude must be a number"},
        {R"({"name": "X", "user_id": 1.5})", "user_id must be a whole number"},
        {R"({"name": "X", "is_active": "yes"})", "is_active must be true or false"},
        {R"({"name": "X", "type": "friend"})", "\"borrower\" or \"library\""},
    };
    for (const auto& [body, message] : badBodies) {
        const auto created = post("/api/contacts", body);
        EXPECT_EQ(created.status, 400) << body;
        EXPECT_THAT(created.body.value("error", ""), HasSubstr(message)) << body;
        // An update may leave the name out, so {"type": "borrower"} passes here although creation
        // refuses it; the other bodies fail both ways.
        EXPECT_EQ(put(path, body).status, body == R"({"type": "borrower"})" ? 200 : 400) << body;
    }
    EXPECT_EQ(countRows("contacts"), 1);
    // Several refused bodies held a good name "X" beside one bad field, so "Kept" proves that no
    // part of them was applied.
    EXPECT_EQ(core.call<protocol::GetContactById>(*existing.id).name, "Kept");

    // 99999999999 is above 2147483647, the largest 32-bit id. It must count as unknown like 999,
    // not wrap round to some other contact.
    for (const std::string unknown : {"/api/contacts/999", "/api/contacts/99999999999"}) {
        EXPECT_EQ(get(unknown).status, 404) << unknown;
        EXPECT_EQ(put(unknown, R"({"name": "X"})").status, 404) << unknown;
        EXPECT_EQ(del(unknown).status, 404) << unknown;
    }
    // A filter that is not a number is a bad request, unlike an id in the path that matches
    // nobody.
    EXPECT_EQ(get("/api/contacts?library_id=one").status, 400);
}

// A contact can be tied to a book in two ways, by having it on loan or by having lent a copy to
// this library. One contact stands for each way and a third for neither.
TEST_F(CirculationRoutes, ContactsKnownToHoldABook)
{
    auto book = bookNamed("Dune");
    // Stored with hyphens and asked for without them below, so the match must not depend on how
    // the ISBN is written.
    book.isbn = "978-0-441-01359-3";
    const auto dune = *core.call<protocol::CreateBook>(book).id;
    const auto holder = createContact("Holder");
    const auto lender = createContact("Lender", "Léa");
    createContact("Other");
    lend(addCopy(dune), *holder.id);
    // A copy this library borrowed from Léa Lender names her as its lender.
    const auto borrowed = addCopy(dune, "borrowed");
    // addCopy() does not fill these columns, so they are written directly. The lender is recorded
    // as text, first name then name: "Léa" and "Lender" give "Léa Lender".
    core::CoreContext::instance().database()->write([&](SQLite::Database& db) {
        db.exec("UPDATE copies SET lender_display_name = 'Léa Lender', borrow_source = 'contact' "
                "WHERE id = " +
                std::to_string(borrowed));
    });

    const auto listed = get("/api/contacts?book_isbn=9780441013593");
    ASSERT_EQ(listed.status, 200);
    // Keyed by name, so the order of the list does not matter. "Other" must be present with false:
    // the ISBN marks contacts and does not filter them out.
    std::map<std::string, bool> hasBook;
    for (const auto& c : listed.body["contacts"])
        hasBook[c["name"]] = c["has_book"];
    EXPECT_EQ(hasBook,
              (std::map<std::string, bool>{{"Holder", true}, {"Lender", true}, {"Other", false}}));
}

// Takes one copy out and back over HTTP, trying each step a second time to see the conflict.
TEST_F(CirculationRoutes, LoansLendAndReturn)
{
    const auto copy = addCopy(*createBook("Lent over HTTP").id);
    const auto reader = createContact("Reader");
    // The library is sent as null here and comes back as 0 below.
    const std::string body = R"({"copy_id": )" + std::to_string(copy) + R"(, "contact_id": )" +
                             std::to_string(*reader.id) +
                             R"(, "library_id": null, "loan_date": "2024-05-01",
                                 "due_date": "2024-05-22", "notes": null})";
    const auto created = post("/api/loans", body);
    ASSERT_EQ(created.status, 201) << created.body.dump();
    EXPECT_EQ(created.body["message"], "Loan created successfully");
    const auto loan = created.body["loan"];
    EXPECT_EQ(keysOf(loan), (std::vector<std::string>{
                                "id", "copy_id", "contact_id", "library_id", "loan_date",
                                "due_date", "return_date", "status", "notes", "contact_name",
                                "book_title", "book_id", "cover_url", "isbn"}));
    EXPECT_EQ(loan["library_id"], 0);
    EXPECT_EQ(loan["status"], "active");
    EXPECT_EQ(loan["book_title"], "Lent over HTTP");
    // The same body once more: the request is well formed, but the copy's state forbids it, hence
    // 409 and not 400.
    EXPECT_EQ(post("/api/loans", body).status, 409) << "the copy is out already";

    const auto active = get("/api/loans?status=active");
    ASSERT_EQ(active.body["loans"].size(), 1u);
    // The list must give the loan exactly as the creation did, joined fields such as the book
    // title included.
    EXPECT_EQ(active.body["loans"][0], loan);

    const std::string returnPath =
        "/api/loans/" + std::to_string(loan["id"].get<int>()) + "/return";
    const auto returned = post(returnPath, "");
    ASSERT_EQ(returned.status, 200) << returned.body.dump();
    EXPECT_EQ(returned.body["loan"]["status"], "returned");
    // The loan exists but is closed already, which is a conflict; a loan that does not exist is
    // 404.
    EXPECT_EQ(post(returnPath, "").status, 409);
    EXPECT_EQ(post("/api/loans/999/return", "").status, 404);
    EXPECT_TRUE(get("/api/loans?status=active").body["loans"].empty());
    // Returned over HTTP, seen over the bridge.
    EXPECT_EQ(core.call<protocol::CountReturnedLoans>(), 1);
}

// Tries malformed and unknown input one case at a time, each with a single fault, and looks at the
// tables only after the last one.
TEST_F(CirculationRoutes, BadLoanRequestsWriteNothing)
{
    const auto copy = std::to_string(addCopy(*createBook("Guarded").id));
    const auto reader = std::to_string(*createContact("Reader").id);
    // The arguments are pasted in as raw JSON, so the caller's quotes decide the type: 20240522 is
    // sent as a number and "22/05/2024", with its quotes, as a text. An empty `due` leaves the key
    // out.
    const auto loanBody = [&](const std::string& copyId, const std::string& contactId,
                              const std::string& due) {
        return R"({"copy_id": )" + copyId + R"(, "contact_id": )" + contactId +
               R"(, "loan_date": "2024-05-01")" + (due.empty() ? "" : R"(, "due_date": )" + due) +
               "}";
    };
    // Input of the wrong form gives 400; well-formed ids without a row give 404, and the message
    // names the id.
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {loanBody(copy, reader, ""), 400, "due_date is required"},
        {loanBody(copy, reader, "20240522"), 400, "due_date must be a text"},
        {loanBody(copy, reader, R"("22/05/2024")"), 400, "due date must be a day"},
        {loanBody(R"("1")", reader, R"("2024-05-22")"), 400, "copy_id must be a whole number"},
        {loanBody("999", reader, R"("2024-05-22")"), 404, "Copy 999 not found"},
        {loanBody(copy, "999", R"("2024-05-22")"), 404, "Contact 999 not found"},
        {"{", 400, "not valid JSON"},
    };
    for (const auto& [body, status, message] : cases) {
        const auto reply = post("/api/loans", body);
        EXPECT_EQ(reply.status, status) << body;
        EXPECT_THAT(reply.body.value("error", ""), HasSubstr(message)) << body;
    }
    // Both sides of a loan are checked: a lending broken off halfway could leave no loan row and
    // still have changed the copy's status.
    EXPECT_EQ(countRows("loans"), 0);
    EXPECT_EQ(copyStatus(std::stoi(copy)), "available");
}

// Builds up state from top to bottom: "Polars" receives the book, "Bridged" is added over the
// bridge, and the book then moves from one to the other. The later counts and positions rely on
// that order.
TEST_F(CirculationRoutes, CollectionsAndTheirBooks)
{
    const auto created =
        post("/api/collections", R"({"name": "Polars", "description": null, "source": "manual"})");
    ASSERT_EQ(created.status, 201) << created.body.dump();
    // The collection is the body itself, not wrapped beside a message as contacts and loans are.
    EXPECT_EQ(keysOf(created.body),
              (std::vector<std::string>{"id", "name", "description", "source", "created_at",
                                        "updated_at", "total_books", "owned_books"}));
    // Collection ids are texts, so "nope" below is a valid but unknown id and gives 404, not 400.
    const std::string id = created.body["id"];
    const std::string path = "/api/collections/" + id;

    const auto bookId = *createBook("Maigret").id;
    // Adding is repeatable: the second request succeeds as well, and the list below still holds
    // one book.
    EXPECT_EQ(post(path + "/books/" + std::to_string(bookId), "").status, 200);
    EXPECT_EQ(post(path + "/books/" + std::to_string(bookId), "").status, 200) << "already in";
    EXPECT_EQ(post(path + "/books/999", "").status, 404);
    EXPECT_EQ(post("/api/collections/nope/books/" + std::to_string(bookId), "").status, 404);

    const auto books = get(path + "/books");
    ASSERT_EQ(books.status, 200);
    ASSERT_EQ(books.body.size(), 1u);
    EXPECT_EQ(books.body[0]["title"], "Maigret");
    EXPECT_TRUE(books.body[0].contains("isbn"));
    EXPECT_EQ(get("/api/collections/nope/books").status, 404);

    // Made over HTTP, seen over the bridge, and the reverse.
    const auto bridged = core.call<protocol::GetAllCollections>();
    ASSERT_EQ(bridged.size(), 1u);
    EXPECT_EQ(bridged[0].totalBooks, 1);
    core.call<protocol::CreateCollection>(std::string("Bridged"), std::nullopt);
    const auto listed = get("/api/collections");
    ASSERT_EQ(listed.body.size(), 2u);
    // The entry with one book is "Polars", ahead of "Bridged", so the list is not sorted from A to
    // Z.
    EXPECT_EQ(listed.body[0]["total_books"], 1);
    EXPECT_EQ(listed.body[1]["name"], "Bridged");

    // One book's collections: read, and replaced by a whole new set checked before anything
    // changes.
    const std::string bookCollections = "/api/books/" + std::to_string(bookId) + "/collections";
    ASSERT_EQ(get(bookCollections).body.size(), 1u);
    EXPECT_EQ(get(bookCollections).body[0]["id"], id);
    const std::string bridgedId = listed.body[1]["id"];
    // The set replaces the old one instead of adding to it: "Polars" is not named, so the book
    // leaves it and one collection remains.
    const auto moved = put(bookCollections, ordered_json{{"collection_ids", {bridgedId}}}.dump());
    EXPECT_EQ(moved.status, 200) << moved.body.dump();
    EXPECT_EQ(get(bookCollections).body[0]["name"], "Bridged");
    EXPECT_EQ(get(bookCollections).body.size(), 1u);
    // The known id comes first on purpose: a replacement done id by id would have put the book
    // back into "Polars" before reaching "nope".
    EXPECT_EQ(put(bookCollections, ordered_json{{"collection_ids", {id, "nope"}}}.dump()).status,
              404);
    EXPECT_EQ(get(bookCollections).body[0]["name"], "Bridged") << "nothing changed";
    // A text in place of the list, a list holding a number, and no list at all.
    for (const auto& bad : {R"({"collection_ids": "x"})", R"({"collection_ids": [3]})", R"({})"})
        EXPECT_EQ(put(bookCollections, bad).status, 400) << bad;
    EXPECT_EQ(get("/api/books/999/collections").status, 404);
    // An empty set is a valid body, so the 404 can come only from the unknown book.
    EXPECT_EQ(put("/api/books/999/collections", R"({"collection_ids": []})").status, 404);

    // The name is missing, empty, or not a text.
    for (const auto& bad : {R"({"description": "x"})", R"({"name": ""})", R"({"name": 3})"})
        EXPECT_EQ(post("/api/collections", bad).status, 400) << bad;
    EXPECT_EQ(del("/api/collections/nope").status, 404);
    EXPECT_EQ(del(path).status, 200);
    // "Polars" is gone and "Bridged", which now holds the book, is the one left.
    EXPECT_EQ(get("/api/collections").body.size(), 1u);
    EXPECT_EQ(*core.call<protocol::GetBookById>(bookId).id, bookId) << "the books stay";
}
