// The copies endpoints over the real server and database: the library-row contract the
// application's self-healing relies on, validation without half-written rows, the borrowed list
// and giving a borrowed copy back.

#include "http/catalogue_api_fixture.h"

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

// Runs the copies endpoints against a database holding one book and, at first, no library row.
// SetUp makes the book; a test that needs copies to be accepted calls setUpLibrary itself, then
// creates them with postCopy and reads them back over HTTP. count asks the database directly,
// which shows whether a refused request left a row behind.
class CopiesRoutes : public vellumora::testing::CatalogueApiFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, as createBook needs the running core. No library is
        // made here, because one test depends on its absence.
        CatalogueApiFixture::SetUp();
        bookId = *createBook("Le Petit Prince").id;
    }

    // For requests that must succeed: a status other than 201 is recorded as a failure, yet the
    // test runs on, since ASSERT cannot be used in a function that returns a value.
    ordered_json postCopy(const ordered_json& body)
    {
        const auto reply = send("POST", "/api/copies", body);
        EXPECT_EQ(reply.status, 201) << reply.text;
        return reply.body["copy"];
    }

    std::int32_t bookId = 0;
};

} // namespace

TEST_F(CopiesRoutes, MissingLibraryRowAnswers500WithForeignKeyUntilSetUp)
{
    // What the application sends: its library id when it has one, else null.
    for (const auto& libraryId : {ordered_json(nullptr), ordered_json(1), ordered_json(7)}) {
        // With no library row there is nothing for 1 or 7 to refer to, and null has to fail the
        // same way.
        const auto reply = send("POST", "/api/copies",
                                ordered_json{{"book_id", bookId},
                                             {"library_id", libraryId},
                                             {"is_temporary", false},
                                             {"status", "available"}});
        EXPECT_EQ(reply.status, 500) << libraryId;
        // The words themselves are part of the contract, so rewording this error would break the
        // application's recovery.
        EXPECT_NE(reply.text.find("FOREIGN KEY"), std::string::npos) << reply.text;
    }
    EXPECT_EQ(count("copies"), 0);

    // After the set-up the same request succeeds, with the set-up's library filled in for null.
    const auto library = setUpLibrary();
    const auto copy =
        postCopy({{"book_id", bookId}, {"library_id", nullptr}, {"status", "available"}});
    EXPECT_EQ(copy["library_id"], library);
    // A library id that is given is not replaced by the default, so an unknown one still fails and
    // the count stays at 1.
    EXPECT_EQ(send("POST", "/api/copies",
                   ordered_json{{"book_id", bookId}, {"library_id", library + 100}})
                  .status,
              500);
    EXPECT_EQ(count("copies"), 1);
}

TEST_F(CopiesRoutes, CopyRoundTripsInTheCopyForm)
{
    const auto library = setUpLibrary();
    // Copy.toJson of the application, with the book id in front.
    const ordered_json sent = {{"book_id", bookId},
                               {"library_id", library},
                               {"acquisition_date", "2024-05-01"},
                               {"notes", "jusqu'au 2024-06-01"},
                               {"status", "borrowed"},
                               {"is_temporary", true},
                               {"price", 4.5},
                               {"lender_display_name", "Alice Martin"},
                               {"lender_peer_id", 3},
                               {"borrow_due_date", "2024-06-01"},
                               {"borrow_source", "contact"},
                               {"created_at", "2020-01-01T00:00:00.000"},
                               {"updated_at", "2020-01-01T00:00:00.000"}};
    const auto copy = postCopy(sent);
    // Compares key by key, not as a whole, because the reply also has the copy's id and the two
    // timestamps are left out of the comparison.
    for (const auto& [key, value] : sent.items()) {
        if (key != "created_at" && key != "updated_at") {
            EXPECT_EQ(copy[key], value) << key;
        }
    }
    EXPECT_TRUE(copy["id"].is_number_integer());

    const auto list = get("/api/books/" + std::to_string(bookId) + "/copies");
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.body["total"], 1);
    // The list has to give the copy in the same form as the answer to its creation.
    EXPECT_EQ(list.body["copies"][0], copy);

    // Defaults of a bare copy: available, not temporary.
    const auto bare = postCopy({{"book_id", bookId}});
    EXPECT_EQ(bare["status"], "available");
    EXPECT_EQ(bare["is_temporary"], false);
    EXPECT_TRUE(bare["price"].is_null());
}

TEST_F(CopiesRoutes, InvalidCopiesAnswer400Or404AndWriteNothing)
{
    // The library row is there, so no refusal below can come from its absence.
    setUpLibrary();
    struct Case
    {
        std::string body;
        int status;
    };
    // Kept as text so that broken JSON can be sent too. BOOK is replaced by the real id, known
    // only at run time: with id 1, {"book_id": BOOK, "status": ""} goes out as {"book_id": 1,
    // "status": ""}.
    const Case cases[] = {
        {"{", 400},
        {R"({"status": "available"})", 400},
        {R"({"book_id": "1"})", 400},
        {R"({"book_id": 999})", 404},
        {R"({"book_id": BOOK, "status": ""})", 400},
        {R"({"book_id": BOOK, "status": 3})", 400},
        {R"({"book_id": BOOK, "is_temporary": "no"})", 400},
        {R"({"book_id": BOOK, "price": "4"})", 400},
        {R"({"book_id": BOOK, "lender_peer_id": 1.5})", 400},
        {R"({"book_id": BOOK, "library_id": "1"})", 400},
    };
    for (auto c : cases) {
        if (const auto at = c.body.find("BOOK"); at != std::string::npos)
            c.body.replace(at, 4, std::to_string(bookId));
        const auto reply = sendRaw("POST", "/api/copies", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_TRUE(reply.body.contains("error")) << c.body;
    }
    EXPECT_EQ(count("copies"), 0);
    EXPECT_EQ(get("/api/books/999/copies").status, 404);
}

TEST_F(CopiesRoutes, UpdateKeepsWhatTheBodyLeavesOutAndDeleteRemoves)
{
    setUpLibrary();
    const auto copy = postCopy({{"book_id", bookId}, {"notes", "first"}, {"price", 3}});
    const auto path = "/api/copies/" + copy["id"].dump();

    // An explicit null clears the price, while notes, left out, stays.
    const auto updated = send("PUT", path, ordered_json{{"status", "lost"}, {"price", nullptr}});
    ASSERT_EQ(updated.status, 200) << updated.text;
    EXPECT_EQ(updated.body["copy"]["status"], "lost");
    EXPECT_TRUE(updated.body["copy"]["price"].is_null());
    EXPECT_EQ(updated.body["copy"]["notes"], "first");
    EXPECT_EQ(updated.body["copy"]["created_at"], copy["created_at"]);

    // A copy cannot move to a missing book; nothing changes.
    EXPECT_EQ(send("PUT", path, ordered_json{{"book_id", 999}, {"status", "damaged"}}).status, 404);
    // The refused update also carried the status damaged; finding lost shows that the request was
    // not applied in part.
    EXPECT_EQ(get("/api/books/" + std::to_string(bookId) + "/copies").body["copies"][0]["status"],
              "lost");

    EXPECT_EQ(send("PUT", "/api/copies/999", ordered_json::object()).status, 404);
    EXPECT_EQ(send("DELETE", path).status, 200);
    // A repeated delete is an error, not a quiet success.
    EXPECT_EQ(send("DELETE", path).status, 404);
    EXPECT_EQ(count("copies"), 0);
}

TEST_F(CopiesRoutes, AvailableCopiesCountOnlyFreeCopiesAndGoWithTheirBook)
{
    setUpLibrary();
    postCopy({{"book_id", bookId}});
    postCopy({{"book_id", bookId}});
    // Three copies, one of them loaned: 3 - 1 gives the 2 expected both from the book's own reply
    // and from the list.
    postCopy({{"book_id", bookId}, {"status", "loaned"}});
    EXPECT_EQ(get("/api/books/" + std::to_string(bookId)).body["available_copies"], 2);
    EXPECT_EQ(get("/api/books").body["books"][0]["available_copies"], 2);

    core.call<protocol::DeleteBook>(bookId);
    EXPECT_EQ(count("copies"), 0);
}

TEST_F(CopiesRoutes, BorrowedCopiesAreListedAndGivenBack)
{
    setUpLibrary();
    // This copy must stay out of the borrowed list. It is created first because it is read further
    // down as copies[0], the one that cannot be given back.
    postCopy({{"book_id", bookId}, {"status", "available"}});
    const auto borrowed = postCopy({{"book_id", bookId},
                                    {"status", "borrowed"},
                                    {"lender_display_name", "Alice Martin"},
                                    {"borrow_source", "contact"},
                                    {"borrow_due_date", "2024-06-01"}});

    const auto list = get("/api/copies/borrowed");
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.body["loans"].size(), 1u);
    const auto& item = list.body["loans"][0];
    EXPECT_EQ(item["id"], borrowed["id"]);
    EXPECT_EQ(item["book_id"], bookId);
    EXPECT_EQ(item["title"], "Le Petit Prince");
    EXPECT_EQ(item["lender_display_name"], "Alice Martin");
    EXPECT_EQ(item["borrow_due_date"], "2024-06-01");

    // Only a borrowed copy can be given back; the book stays.
    const auto owned = get("/api/books/" + std::to_string(bookId) + "/copies").body["copies"][0];
    // The copy exists but is not borrowed, hence 409, while an unknown id gets 404 and a missing
    // or mistyped one 400.
    EXPECT_EQ(send("POST", "/api/peers/return_book", ordered_json{{"copy_id", owned["id"]}}).status,
              409);
    for (const char* bad : {R"({})", R"({"copy_id": "1"})"})
        EXPECT_EQ(sendRaw("POST", "/api/peers/return_book", bad).status, 400) << bad;
    EXPECT_EQ(send("POST", "/api/peers/return_book", ordered_json{{"copy_id", 999}}).status, 404);

    const auto given =
        send("POST", "/api/peers/return_book", ordered_json{{"copy_id", borrowed["id"]}});
    EXPECT_EQ(given.status, 200) << given.text;
    EXPECT_EQ(get("/api/copies/borrowed").body["loans"].size(), 0u);
    // Giving back deletes the borrowed copy's row, so of the two copies only the owned one is
    // left.
    EXPECT_EQ(count("copies"), 1);
    EXPECT_EQ(get("/api/books/" + std::to_string(bookId)).status, 200);
}
