// Books, copies and shelves through ApiService in both modes against the real core.

#include "app/services/api/api_core_fixture.h"

#include "services/app_exception.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Drives one ApiService through creating, reading, changing and deleting books, shelves and
// copies, once over HTTP and once over the bridge, with a real core answering. The raw server
// client seeds books and reads copies back, so a check does not depend on the code under test.
// awaitTask runs each call to its end before the next one starts, and the order matters, since
// later steps reuse ids from earlier ones. Where the modes report a failure differently, a test
// branches on bridgeMode(). A derived suite at the end runs in bridge mode alone.
class CatalogueApiTest : public ApiCoreTest
{
protected:
    // Posts straight to the server, so the stored book is the same in both modes. This route adds
    // no copy of its own: the copy test below creates one copy and then counts exactly one.
    std::int64_t bookWith(ordered_json book)
    {
        const HttpResponse created = awaitTask(server.post("/api/books", book));
        return created.data["id"].get<std::int64_t>();
    }
    // Reads through the server in both modes. The list is returned by value because the response
    // it is taken from is a temporary that ends with the statement.
    ordered_json copiesOf(std::int64_t bookId)
    {
        return awaitTask(server.get(QStringLiteral("/api/books/%1/copies").arg(bookId)))
            .data["copies"];
    }
    // Keeps the order of the list, so comparing the result checks sorting as well as content.
    static QStringList titlesOf(const QList<Book>& books)
    {
        QStringList out;
        for (const Book& book : books)
            out.append(book.title());
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(BothModes, CatalogueApiTest, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Bridge" : "Http"; });

TEST_P(CatalogueApiTest, BookIsCreatedReadUpdatedAndDeleted)
{
    // Set-up comes first so that a library is stored for the copy bridge mode adds to the new
    // book.
    awaitTask(api->setup("Les Livres"));
    const ApiResponse created = awaitTask(api->createBook(
        {{"title", "Dune"}, {"author", "Frank Herbert"}, {"publication_year", 1965}}));
    ASSERT_TRUE(created.hasStatus(201)) << created.statusMessage.value_or("").toStdString();
    EXPECT_EQ(created.data["title"], "Dune");
    const std::int64_t id = created.data["id"].get<std::int64_t>();
    if (bridgeMode()) {
        EXPECT_EQ(created.requestPath, "/api/books");
        // An owned book gets its first copy, and is owned once it has it.
        const ordered_json copies = copiesOf(id);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0]["status"], "available");
        EXPECT_EQ(copies[0]["is_temporary"], false);
        EXPECT_TRUE(awaitTask(api->getBook(id)).owned());
    }

    // Only the title is sent; author and year are read back afterwards to show that an update
    // merges into the stored book.
    const ApiResponse updated = awaitTask(api->updateBook(id, {{"title", "Dune Messiah"}}));
    ASSERT_TRUE(updated.hasStatus(200));
    EXPECT_EQ(updated.data["title"], "Dune Messiah");
    const Book book = awaitTask(api->getBook(id));
    EXPECT_EQ(book.title(), "Dune Messiah");
    EXPECT_EQ(book.author(), "Frank Herbert") << "keys not given stay as stored";
    EXPECT_EQ(book.publicationYear(), 1965);

    EXPECT_TRUE(awaitTask(api->deleteBook(id)).hasStatus(200));
    EXPECT_TRUE(awaitTask(api->getBooks()).isEmpty());
    // A try block instead of EXPECT_THROW, because HTTP mode also pins the message. ADD_FAILURE
    // records a failure without throwing, so the handler sees what getBook raised.
    try {
        awaitTask(api->getBook(id));
        ADD_FAILURE() << "a deleted book was read";
    } catch (const std::exception& error) {
        if (!bridgeMode())
            EXPECT_TRUE(
                QString::fromUtf8(error.what()).startsWith("Exception: Failed to load book: "))
                << error.what();
    }
}

TEST_P(CatalogueApiTest, MissingBooksAnswerFailures)
{
    if (bridgeMode()) {
        // Bridge mode never raises for these: the status carries the failure.
        const ApiResponse update = awaitTask(api->updateBook(4242, {{"title", "x"}}));
        // Bridge mode answers 500 even for a book that does not exist, where the server answers
        // 404.
        EXPECT_TRUE(update.hasStatus(500));
        EXPECT_TRUE(update.data.is_null());
        EXPECT_FALSE(update.statusMessage.value_or("").isEmpty());
        EXPECT_EQ(update.requestPath, "/api/books/4242");
        EXPECT_TRUE(awaitTask(api->deleteBook(4242)).hasStatus(500));
    } else {
        // In HTTP mode the same calls raise, and the status is read from the response attached to
        // the error.
        EXPECT_EQ(requestFailure(api->updateBook(4242, {{"title", "x"}})).response()->statusCode,
                  404);
        EXPECT_EQ(requestFailure(api->deleteBook(4242)).response()->statusCode, 404);
    }
}

TEST_P(CatalogueApiTest, ListFiltersIsbnSearchAndAuthors)
{
    bookWith({{"title", "Emma"},
              {"author", "Jane Austen; Anonyme"},
              {"subjects", {"Classics"}},
              {"isbn", "9780141439587"}});
    bookWith({{"title", "Dune"}, {"author", "Herbert, Frank"}, {"isbn", "0-441-01359-X"}});
    const std::int64_t emmaBis =
        bookWith({{"title", "Emma bis"}, {"author", "jane austen"}, {"isbn", "978 0 14 143958 7"}});

    // The title filter matches the whole title: "Emma bis" is stored too and must stay out.
    EXPECT_EQ(titlesOf(awaitTask(api->getBooks(std::nullopt, QStringLiteral("Emma")))),
              QStringList{"Emma"});
    EXPECT_EQ(titlesOf(awaitTask(api->getBooks(QStringLiteral("Classics")))), QStringList{"Emma"});
    EXPECT_EQ(awaitTask(api->getBooks()).size(), 3);

    // Turns a look-up that finds nothing into an empty title, so hits and misses fit in one table.
    const auto titleFor = [&](const QString& isbn) {
        const std::optional<Book> found = awaitTask(api->findBookByIsbn(isbn));
        return found ? found->title() : QString();
    };
    // Hyphens and spaces are ignored in the stored number as well as in the one asked for: Dune is
    // stored as 0-441-01359-X and found by 044101359X. The last entry has a correct check digit (9
    // + 3*7 + 8 + 2 = 40), so it misses because no book carries it.
    const std::pair<QString, QString> isbns[] = {
        {"978-0-14-143958-7", "Emma"}, // the first of two in list order
        {" 978 0141 439587 ", "Emma"},
        {"044101359X", "Dune"},
        {"0-441-01359-X", "Dune"},
        {"044101359x", ""}, // a small x is no check digit
        {"12345", ""},
        {"", ""},
        {"9780000000002", ""},
    };
    for (const auto& [isbn, title] : isbns)
        EXPECT_EQ(titleFor(isbn), title) << isbn.toStdString();
    // Read before the reorder, while the look-up still lands on the first Emma; the id is needed
    // to name that book in the new order.
    const std::optional<Book> emma = awaitTask(api->findBookByIsbn("9780141439587"));
    ASSERT_TRUE(emma);
    EXPECT_EQ(emma->isbn(), "9780141439587");
    // The manual order decides which of two books with one ISBN is found.
    awaitTask(api->reorderBooks({emmaBis, *emma->id()}));
    EXPECT_EQ(titleFor("9780141439587"), "Emma bis");

    QStringList authors = awaitTask(api->getAllAuthors());
    // Semicolon and comma both separate names: "Jane Austen; Anonyme" and "Herbert, Frank" give
    // two each and "jane austen" the fifth. The size must hold before begin() + 3 is used.
    ASSERT_EQ(authors.size(), 5) << authors.join('|').toStdString();
    // Names that differ only in case keep both, in no fixed order among themselves.
    std::sort(authors.begin() + 3, authors.end());
    EXPECT_EQ(authors, (QStringList{"Anonyme", "Frank", "Herbert", "Jane Austen", "jane austen"}));
}

TEST_P(CatalogueApiTest, ReorderPutsTheGivenBooksFirst)
{
    const std::int64_t a = bookWith({{"title", "A"}});
    const std::int64_t b = bookWith({{"title", "B"}});
    const std::int64_t c = bookWith({{"title", "C"}});
    awaitTask(api->reorderBooks({c, a, b}));
    EXPECT_EQ(titlesOf(awaitTask(api->getBooks())), (QStringList{"C", "A", "B"}));
    // The id does not fit in 32 bits; cut down it would become 705032704. Both modes must raise
    // instead of passing over an unknown book.
    EXPECT_THROW(awaitTask(api->reorderBooks({5'000'000'000LL})), std::exception);
}

TEST_P(CatalogueApiTest, ShelvesAreCreatedMovedRenamedAndDeleted)
{
    const Tag fiction = awaitTask(api->createTag("Fiction"));
    // The second argument is the parent's id, which puts SF below Fiction.
    const Tag sf = awaitTask(api->createTag("SF", fiction.id()));
    EXPECT_EQ(sf.parentId(), fiction.id());
    if (!bridgeMode()) // the core's shelf record carries no path
        EXPECT_EQ(sf.fullPath(), "Fiction > SF");

    // One call renames and moves. Leaving the parent out is not "keep the parent", so a caller
    // that only renames must pass the present parent again.
    const Tag moved = awaitTask(api->updateTag(sf.id(), "Science-fiction", std::nullopt));
    EXPECT_EQ(moved.name(), "Science-fiction");
    EXPECT_FALSE(moved.parentId()) << "no parent moves the shelf to the top";

    QStringList names;
    for (const Tag& tag : awaitTask(api->getTags()))
        names.append(tag.name());
    names.sort();
    EXPECT_EQ(names, (QStringList{"Fiction", "Science-fiction"}));

    // Science-fiction was moved to the top before, so deleting its former parent must leave
    // exactly that one shelf.
    awaitTask(api->deleteTag(fiction.id()));
    ASSERT_EQ(awaitTask(api->getTags()).size(), 1);
    EXPECT_THROW(awaitTask(api->updateTag(fiction.id(), "Gone", std::nullopt)), std::exception);
}

TEST_P(CatalogueApiTest, CopiesTakeTheStoredLibraryAndAreUpdatedAndDeleted)
{
    const ApiResponse setup = awaitTask(api->setup("Les Livres"));
    const std::int64_t bookId = bookWith({{"title", "Dune"}});

    // The map names no library, so the id stored by the set-up has to be filled in.
    const ApiResponse created = awaitTask(api->createCopy({{"book_id", bookId}}));
    ASSERT_TRUE(created.hasStatus(201));
    const ordered_json copy = created.data["copy"];
    EXPECT_EQ(copy["library_id"], setup.data["library_id"]);
    EXPECT_EQ(copy["is_temporary"], false);
    const std::int64_t copyId = copy["id"].get<std::int64_t>();

    // Capturing starts after the set-up and the creation, so the count below concerns the update.
    LogCapture log;
    const ApiResponse updated = awaitTask(api->updateCopy(copyId, {{"status", "lost"}}));
    EXPECT_EQ(updated.data["copy"]["status"], "lost");
    EXPECT_EQ(
        log.count(
            QStringLiteral("📦 updateCopy: copyId=%1, data={\"status\":\"lost\"}").arg(copyId)),
        1);

    const ApiResponse listed = awaitTask(api->getBookCopies(bookId));
    ASSERT_TRUE(listed.hasStatus(200));
    ASSERT_EQ(listed.data["copies"].size(), 1u);
    EXPECT_EQ(listed.data["copies"][0]["status"], "lost");

    EXPECT_TRUE(awaitTask(api->deleteCopy(copyId)).hasStatus(200));
    EXPECT_TRUE(copiesOf(bookId).empty());
    // The server's refusals reach the caller in both modes.
    EXPECT_EQ(requestFailure(api->deleteCopy(copyId)).response()->statusCode, 404);
    // The exact status is left open; any refusal from 400 upwards will do.
    EXPECT_GE(requestFailure(api->createCopy({{"book_id", 999999}})).response()->statusCode, 400);
}

TEST_P(CatalogueApiTest, CopyForALibraryNotSetUpRunsTheSetUpAndTriesOnceMore)
{
    const std::int64_t bookId = bookWith({{"title", "Dune"}});
    // No set-up has run yet. The name is placed in the preferences so that the automatic set-up
    // has one to use, and /api/config shows at the end that it did.
    prefs().setString(QStringLiteral("libraryName"), QStringLiteral("Chez moi"));
    LogCapture log;
    const ApiResponse created = awaitTask(api->createCopy({{"book_id", bookId}}));
    ASSERT_TRUE(created.hasStatus(201));
    EXPECT_EQ(log.count("🛠️ Attempting Self-Healing: Running Auto-Setup..."), 1);
    // The automatic set-up must also store the new library's id. It is kept as text, hence
    // toLongLong before it is compared with the copy's number.
    const auto libraryId = store->peek(AuthService::kLibraryId);
    ASSERT_TRUE(libraryId.has_value());
    EXPECT_EQ(created.data["copy"]["library_id"].get<std::int64_t>(), libraryId->toLongLong());
    EXPECT_EQ(awaitTask(server.get("/api/config")).data["name"], "Chez moi");
}

TEST_P(CatalogueApiTest, CopyWithAnExplicitNullLibraryDoesNotLookItUp)
{
    const ApiResponse setup = awaitTask(api->setup("Les Livres"));
    // The wrong id makes a look-up visible: a copy sent with 999 could not come back with the
    // set-up's library. An explicit null therefore differs from a missing key, which is filled in.
    store->put(AuthService::kLibraryId, QStringLiteral("999")); // a library the core lacks
    const std::int64_t bookId = bookWith({{"title", "Dune"}});
    LogCapture log;
    // The core gives a copy without a library the set-up's library.
    const ApiResponse created =
        awaitTask(api->createCopy({{"book_id", bookId}, {"library_id", nullptr}}));
    ASSERT_TRUE(created.hasStatus(201));
    EXPECT_EQ(created.data["copy"]["library_id"], setup.data["library_id"]);
    EXPECT_EQ(log.count("Self-Healing"), 0);
}

// Bridge mode only: what the facade answers in place of a server.

class BridgeCatalogueTest : public CatalogueApiTest
{
};
// GoogleTest ties cases to the suite they are written for, so this instantiation runs the cases
// below and does not repeat the inherited ones.
INSTANTIATE_TEST_SUITE_P(Bridge, BridgeCatalogueTest, ::testing::Values(true),
                         [](const auto&) { return "Bridge"; });

TEST_P(BridgeCatalogueTest, BookNotOwnedGetsNoCopy)
{
    const ApiResponse created = awaitTask(api->createBook({{"title", "Wish"}, {"owned", false}}));
    ASSERT_TRUE(created.hasStatus(201));
    const std::int64_t id = created.data["id"].get<std::int64_t>();
    EXPECT_FALSE(awaitTask(api->getBook(id)).owned());
    EXPECT_TRUE(copiesOf(id).empty());
}

TEST_P(BridgeCatalogueTest, OwnedBookWhoseCopyFailsAnswers500ButStaysStored)
{
    awaitTask(api->setup("Les Livres"));
    // The book is written through the bridge, but its copy goes over HTTP. Closing the port after
    // the set-up makes just the second step fail.
    ApiService::setHttpPort(closedPort());
    LogCapture log;
    const ApiResponse created = awaitTask(api->createBook({{"title", "Dune"}}));
    EXPECT_TRUE(created.hasStatus(500));
    EXPECT_TRUE(created.data.is_null());
    EXPECT_EQ(log.count("FFI createBook error: "), 1);
    // The book is not rolled back, so a caller that repeats createBook after this 500 would store
    // it a second time.
    EXPECT_EQ(titlesOf(awaitTask(api->getBooks())), QStringList{"Dune"});
}

TEST_P(BridgeCatalogueTest, UpdateKeepsWhatTheMapDoesNotNameAndRefusesNullFlags)
{
    awaitTask(api->setup("Les Livres"));
    const std::int64_t id = bookWith({{"title", "Dune"},
                                      {"isbn", "9780441013593"},
                                      {"summary", "Spice"},
                                      {"started_reading_at", "2024-03-01T08:30:00.000Z"},
                                      {"subjects", {"Fiction > SF"}}});
    // An empty map must change nothing. Any field lost while the book is read, merged and written
    // back would show in the checks below.
    ASSERT_TRUE(awaitTask(api->updateBook(id, ordered_json::object())).hasStatus(200));
    Book book = awaitTask(api->getBook(id));
    EXPECT_EQ(book.summary(), "Spice");
    EXPECT_EQ(book.subjects(), QStringList{"Fiction > SF"});
    EXPECT_EQ(book.startedReadingAt(), QDateTime(QDate(2024, 3, 1), QTime(8, 30), Qt::UTC));
    EXPECT_FALSE(book.storedCoverUrl()) << "the cover derived from the ISBN is not stored";

    // The null flag fails the whole update: the valid title sent with it is not written either.
    const ApiResponse refused =
        awaitTask(api->updateBook(id, {{"owned", nullptr}, {"title", "X"}}));
    EXPECT_TRUE(refused.hasStatus(500));
    EXPECT_EQ(awaitTask(api->getBook(id)).title(), "Dune");
}

} // namespace
