// How the book and copy repositories read the answers of ApiService: the statuses they accept,
// where the book or copy sits in the body, and the errors for anything else.

#include "app/services/api/api_service_fixture.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/copy_repository_impl.h"
#include "providers/book_refresh_notifier.h"
#include "services/app_exception.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Answers each method and path with the status and body the test sets.
class CannedServer
{
public:
    CannedServer()
        : server_([this](httplib::Server& s) {
              const auto answer = [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex_);
                  // The key is the method, a space and the path, without any query string. A
                  // request no test prepared gets 418, a status that none of the cases uses, so it
                  // cannot pass for a canned answer.
                  const auto it = answers_.find(req.method + " " + req.path);
                  if (it == answers_.end()) {
                      res.status = 418;
                      return;
                  }
                  res.status = it->second.first;
                  res.set_content(it->second.second, "application/json");
              };
              s.Get(".*", answer);
              s.Post(".*", answer);
              s.Put(".*", answer);
              s.Delete(".*", answer);
          })
    {
    }
    // Setting the same request again replaces its answer, which lets one test step through several
    // replies. The lock is needed because the handlers run on the server's threads.
    void on(const std::string& request, int status, std::string body)
    {
        std::lock_guard lock(mutex_);
        answers_[request] = {status, std::move(body)};
    }
    QString base() const { return server_.base(); }
    // Takes a path alone, without the method that on() has in its key.
    int hits(const std::string& path) const { return server_.hits(path); }

private:
    std::mutex mutex_;
    std::map<std::string, std::pair<int, std::string>> answers_;
    // Declared last so that the mutex and the answers exist before the handlers that use them are
    // registered, and are destroyed after the server.
    LoopbackServer server_;
};

// The members depend on their order: the client needs the server's address, and both repositories
// are built over the client.
class BookCopyRepliesTest : public ApiServiceTest
{
protected:
    CannedServer core;
    ApiService api{AuthService(), core.base()};
    BookRepositoryImpl books{api};
    CopyRepositoryImpl copies{api};
};

// A 200 or 201 whose body has a title is taken as the book, even without an id. A body with just
// an id leads to a second request for that book. A null id, a body with neither, an array, or
// another status such as 202 is a failure.
TEST_F(BookCopyRepliesTest, CreatedBookIsTheAnswerOrIsReadAgain)
{
    // This title occurs in no POST answer, so seeing it proves that the book was fetched again.
    core.on("GET /api/books/5", 200, R"({"id":5,"title":"Read again","author":"A"})");
    struct Case
    {
        int status;
        std::string body;
        const char* title; // nullptr: fails
    };
    const Case cases[] = {
        {201, R"({"id":4,"title":"Dune"})", "Dune"}, {200, R"({"title":"No id"})", "No id"},
        {201, R"({"id":5})", "Read again"},          {201, R"({"id":null})", nullptr},
        {201, R"({"message":"ok"})", nullptr},       {202, R"({"id":4,"title":"Dune"})", nullptr},
        {201, R"([{"title":"Dune"}])", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        core.on("POST /api/books", c.status, c.body);
        if (c.title) {
            EXPECT_EQ(awaitTask(books.createBook({{"title", "x"}})).title(), c.title);
        } else {
            // The message gives the status received even when that status was fine and the body
            // was the problem: the row with a null id expects "(status: 201)".
            EXPECT_EQ(
                failureText(books.createBook({{"title", "x"}})),
                QStringLiteral("Exception: Failed to create book (status: %1)").arg(c.status));
        }
    }
}

// An update accepts 200 and a delete accepts 200; other 2xx statuses tried here are refused by the
// repository itself.
TEST_F(BookCopyRepliesTest, UpdatedBookDeletedBookAndTheirStatuses)
{
    core.on("GET /api/books/5", 200, R"({"id":5,"title":"Stored"})");
    // This answer carries no book, so the repository reads book 5 again by the id passed to
    // updateBook and returns the stored title.
    core.on("PUT /api/books/5", 200, R"({"message":"Book updated successfully"})");
    EXPECT_EQ(awaitTask(books.updateBook(5, {{"title", "x"}})).title(), "Stored");
    core.on("PUT /api/books/5", 200, R"({"id":5,"title":"Answered"})");
    EXPECT_EQ(awaitTask(books.updateBook(5, {{"title", "x"}})).title(), "Answered");
    // The body is a complete book, so the status alone makes this fail.
    core.on("PUT /api/books/5", 202, R"({"id":5,"title":"Answered"})");
    EXPECT_EQ(failureText(books.updateBook(5, {})),
              "Exception: Failed to update book (status: 202)");

    // A 204 is a success in HTTP terms, yet the repository reports it as a failed delete.
    core.on("DELETE /api/books/5", 204, "");
    EXPECT_EQ(failureText(books.deleteBook(5)), "Exception: Failed to delete book (status: 204)");
    core.on("DELETE /api/books/5", 200, "{}");
    EXPECT_NO_THROW(awaitTask(books.deleteBook(5)));
    // Statuses outside 2xx never reach these rules: the request error passes unchanged.
    core.on("DELETE /api/books/5", 404, R"({"error":"gone"})");
    EXPECT_THROW(awaitTask(books.deleteBook(5)), ApiRequestError);
}

// The list may be a bare array or sit under "copies". Other bodies and statuses give an empty list
// instead of an error, but a listed element that is not a copy object makes the whole read fail.
TEST_F(BookCopyRepliesTest, CopyListsAcceptTwoShapesAndOtherwiseAreEmpty)
{
    const std::string copy = R"({"id":1,"book_id":5,"library_id":1,"status":"lost"})";
    struct Case
    {
        int status;
        std::string body;
        int count; // -1: fails
    };
    // The 203 row holds a valid copy, so its 0 shows that the status is looked at before the body.
    // In the last row the shape is right but the element is a number, which throws rather than
    // being skipped.
    const Case cases[] = {
        {200, R"({"copies":[],"total":0})", 0},
        {200, "[" + copy + "," + copy + "]", 2},
        {200, R"({"copies":[)" + copy + "]}", 1},
        {200, R"({"loans":[)" + copy + "]}", 0},
        {200, R"({"copies":"none"})", 0},
        {203, R"({"copies":[)" + copy + "]}", 0},
        {200, "", 0},
        {200, R"({"copies":[1]})", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        core.on("GET /api/books/5/copies", c.status, c.body);
        if (c.count >= 0)
            EXPECT_EQ(awaitTask(copies.getBookCopies(5)).size(), c.count);
        else
            EXPECT_THROW(awaitTask(copies.getBookCopies(5)), std::exception);
    }
}

// A write takes the object under "copy" if there is one, and otherwise the body itself. Creating
// accepts 200 and 201, while updating refuses 201 and deleting refuses 202.
TEST_F(BookCopyRepliesTest, CopyWritesReadTheCopyObjectOrTheBody)
{
    core.on("POST /api/copies", 201,
            R"({"copy":{"id":3,"book_id":5,"library_id":1},"message":"ok"})");
    EXPECT_EQ(awaitTask(copies.createCopy({{"book_id", 5}})).id(), 3);
    // Here "copy" is a text and not an object, so the copy is read from the body and has id 4.
    core.on("POST /api/copies", 200, R"({"id":4,"book_id":5,"library_id":1,"copy":"x"})");
    EXPECT_EQ(awaitTask(copies.createCopy({{"book_id", 5}})).id(), 4);
    core.on("POST /api/copies", 202, R"({"id":4,"book_id":5,"library_id":1})");
    EXPECT_EQ(failureText(copies.createCopy({{"book_id", 5}})),
              "Exception: Failed to create copy (status: 202)");
    // An array is neither shape, so the create fails although its status is accepted.
    core.on("POST /api/copies", 201, R"([])");
    EXPECT_EQ(failureText(copies.createCopy({{"book_id", 5}})),
              "Exception: Failed to create copy (status: 201)");

    core.on("PUT /api/copies/3", 200,
            R"({"copy":{"id":3,"book_id":5,"library_id":1,"status":"lost"}})");
    EXPECT_EQ(awaitTask(copies.updateCopy(3, {{"status", "lost"}})).status(), "lost");
    core.on("PUT /api/copies/3", 201, R"({"copy":{"id":3,"book_id":5,"library_id":1}})");
    EXPECT_EQ(failureText(copies.updateCopy(3, {})),
              "Exception: Failed to update copy (status: 201)");

    core.on("DELETE /api/copies/3", 202, "{}");
    EXPECT_EQ(failureText(copies.deleteCopy(3)), "Exception: Failed to delete copy (status: 202)");
}

// Bridge mode over a facade whose book writes fail: the synthetic 500 becomes the repository's
// error with that status.
class FailingBooksFfi : public FakeFfiService
{
public:
    QCoro::Task<Book> getBook(std::int64_t) override
    {
        // The co_return below is never reached, but it makes this function a coroutine: the
        // exception is then kept in the task and thrown where the task is awaited, not at the
        // call.
        throw std::runtime_error("Book 5 not found");
        co_return Book(Book::Fields{});
    }
    QCoro::Task<void> deleteBook(std::int64_t) override
    {
        throw std::runtime_error("locked");
        co_return;
    }
};

// The fake replaces the shared facade and the client is built in bridge mode, so no HTTP server
// takes part. For the delete, the facade's own text, "locked", gives way to the repository's
// message with status 500.
TEST_F(BookCopyRepliesTest, BridgeFailuresBecomeStatusErrors)
{
    FfiService::replaceInstanceForTests(std::make_unique<FailingBooksFfi>());
    ApiService bridge(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
    BookRepositoryImpl bridgeBooks(bridge);
    EXPECT_EQ(failureText(bridgeBooks.updateBook(5, {{"title", "x"}})),
              "Exception: Failed to update book (status: 500)");
    EXPECT_EQ(failureText(bridgeBooks.deleteBook(5)),
              "Exception: Failed to delete book (status: 500)");
    // The reads are the facade's own: its error passes unchanged.
    EXPECT_EQ(failureText(bridgeBooks.getBook(5)), "Book 5 not found");
}

} // namespace

namespace {

// Reads that overlap share one request, and a refresh or a write in between ends the sharing. The
// hit count of the book list is the evidence: it goes 1, 2, 4, 6 and 7 over the five steps.
TEST_F(BookCopyRepliesTest, OverlappingCatalogueReadsShareOneUntilSomethingIsWritten)
{
    // A server without the catalogue route: the whole catalogue is read from the book list.
    core.on("GET /api/books/catalogue", 404, R"({"error":"Not found"})");
    core.on("GET /api/books", 200, R"({"books":[{"id":1,"title":"Dune"}]})");
    // Declared before the repository that is given its address, so that it outlives it.
    BookRefreshNotifier notifier;
    BookRepositoryImpl shared(api, &notifier);

    // A task starts running when it is created, so both reads are under way before either is
    // awaited; awaiting the first before starting the second would count two requests.
    auto first = shared.getBooks();
    auto second = shared.getBooks();
    EXPECT_EQ(awaitTask(std::move(first)).size(), 1);
    EXPECT_EQ(awaitTask(std::move(second)).size(), 1);
    EXPECT_EQ(core.hits("/api/books"), 1) << "two lists reloading on one change: one read";

    awaitTask(shared.getBooks());
    EXPECT_EQ(core.hits("/api/books"), 2) << "a finished read is never reused";

    // The read begun before the refresh may hold old data, so the one after it must send its own
    // request: 2 becomes 4.
    auto before = shared.getBooks();
    notifier.refresh(); // something was written meanwhile
    auto after = shared.getBooks();
    awaitTask(std::move(before));
    awaitTask(std::move(after));
    EXPECT_EQ(core.hits("/api/books"), 4);

    // The PUT goes to /api/books/1, a different path, so the count below rises only by the two
    // list reads, from 4 to 6.
    core.on("PUT /api/books/1", 200, R"({"id":1,"title":"Dune II"})");
    auto beforeWrite = shared.getBooks();
    awaitTask(shared.updateBook(1, {{"title", "Dune II"}}));
    auto afterWrite = shared.getBooks();
    awaitTask(std::move(beforeWrite));
    awaitTask(std::move(afterWrite));
    EXPECT_EQ(core.hits("/api/books"), 6) << "a write through the repository separates reads";

    // A failure is shared like a result: one more request is counted, and both waiting callers get
    // the error.
    core.on("GET /api/books", 500, R"({"error":"down"})");
    auto failing = shared.getBooks();
    auto sharer = shared.getBooks();
    EXPECT_ANY_THROW(awaitTask(std::move(failing)));
    EXPECT_ANY_THROW(awaitTask(std::move(sharer)));
    EXPECT_EQ(core.hits("/api/books"), 7);
}

} // namespace
