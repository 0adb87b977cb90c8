// The contact, loan, borrowed-copy and collection endpoints of the API client: both modes against
// the real core, then bridge mode's own failure answers with no core behind the bridge.

#include "app/data/core_modes_fixture.h"

#include "booklist/book_list_text.h"
#include "services/app_exception.h"
#include "src/native/api/core_loans.h"
#include "src/native/native_errors.h"
#include "utils/json/json_errors.h"

#include <QFile>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

class ApiCirculationTest : public CoreModesTest
{
};

INSTANTIATE_TEST_SUITE_P(BothModes, ApiCirculationTest, kBothModes, modeName);

// get<std::string>() throws when the value is not a string, so a reply whose error is null fails
// the test instead of passing as empty text.
QString text(const ordered_json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

TEST_P(ApiCirculationTest, ContactsAreCreatedReadUpdatedListedAndDeleted)
{
    // No type is given and the latitude is an integer: the reply must fill in "borrower" and give
    // the latitude back as 45.0.
    ApiResponse created = awaitTask(api->createContact(
        {{"name", "Martin"}, {"first_name", "Ada"}, {"city", "Lyon"}, {"latitude", 45}}));
    ASSERT_TRUE(created.hasStatus(201)) << created.statusMessage.value_or("").toStdString();
    EXPECT_EQ(created.requestPath, "/api/contacts");
    EXPECT_EQ(created.data["message"], "Contact created successfully");
    const std::int64_t id = created.data["contact"]["id"].get<std::int64_t>();
    EXPECT_EQ(created.data["contact"]["type"], "borrower");
    EXPECT_DOUBLE_EQ(created.data["contact"]["latitude"].get<double>(), 45.0);
    // A second contact of another type, so that the type filter below has something to leave out.
    createContact("Bibliothèque du Parc", "library");

    const ApiResponse read = awaitTask(api->getContact(id));
    ASSERT_TRUE(read.hasStatus(200));
    EXPECT_EQ(read.data["contact"]["first_name"], "Ada");
    EXPECT_EQ(read.data["contact"]["is_active"], true);

    // The map holds just the name, so the city, first name and latitude checked below can come
    // from nowhere but the stored contact.
    const ApiResponse updated = awaitTask(api->updateContact(id, {{"name", "Martin-Roy"}}));
    ASSERT_TRUE(updated.hasStatus(200));
    EXPECT_EQ(updated.data["message"], "Contact updated successfully");
    EXPECT_EQ(updated.data["contact"]["name"], "Martin-Roy");
    // Both modes lay the map over the stored contact: what it does not name stays.
    EXPECT_EQ(updated.data["contact"]["city"], "Lyon");
    EXPECT_EQ(updated.data["contact"]["first_name"], "Ada");
    EXPECT_DOUBLE_EQ(updated.data["contact"]["latitude"].get<double>(), 45.0);

    // The second argument filters by type: one of the two stored contacts is a library.
    const ApiResponse libraries =
        awaitTask(api->getContacts(std::nullopt, QStringLiteral("library")));
    ASSERT_TRUE(libraries.hasStatus(200));
    ASSERT_EQ(libraries.data["contacts"].size(), 1u);
    EXPECT_EQ(libraries.data["contacts"][0]["name"], "Bibliothèque du Parc");
    EXPECT_EQ(awaitTask(api->getContacts()).data["contacts"].size(), 2u);

    const ApiResponse deleted = awaitTask(api->deleteContact(id));
    ASSERT_TRUE(deleted.hasStatus(200));
    EXPECT_EQ(deleted.data["message"], "Contact deleted successfully");
    // Reading a deleted contact is a 404 in both modes, but the bridge returns it as an ordinary
    // response while HTTP mode raises it.
    if (bridgeMode()) {
        const ApiResponse missing = awaitTask(api->getContact(id));
        EXPECT_TRUE(missing.hasStatus(404));
        EXPECT_EQ(missing.statusMessage, "Contact not found");
        EXPECT_TRUE(missing.data.is_null());
        EXPECT_EQ(missing.requestPath, QStringLiteral("/api/contacts/%1").arg(id));
    } else {
        EXPECT_EQ(requestFailure(api->getContact(id)).response()->statusCode, 404);
    }
}

TEST_P(ApiCirculationTest, ContactsHoldingABookComeFromTheServerInBothModes)
{
    setUpLibrary();
    // A loan needs a copy, and a copy needs its book, so they are made from the inside out. The
    // ISBN given here is what the contact query asks for later.
    const std::int64_t copy = createCopy(createBook("Dune", "9780441013593"));
    const std::int64_t holder = createContact("Holder");
    createContact("Other");
    ASSERT_TRUE(awaitTask(api->createLoan({{"copy_id", copy},
                                           {"contact_id", holder},
                                           {"loan_date", "2024-05-01"},
                                           {"due_date", "2024-05-22"}}))
                    .hasStatus(201));

    // The third argument is the ISBN of the book whose holders are wanted.
    const ApiResponse reply =
        awaitTask(api->getContacts(std::nullopt, std::nullopt, QStringLiteral("9780441013593")));
    ASSERT_TRUE(reply.hasStatus(200));
    // Only the server knows who holds the book: its answer marks each contact.
    std::map<std::string, bool> hasBook;
    // Keyed by name, so the order of the contacts does not matter. get<bool>() refuses null, so
    // "Other" has to be marked false explicitly.
    for (const auto& c : reply.data["contacts"])
        hasBook[c["name"].get<std::string>()] = c["has_book"].get<bool>();
    EXPECT_EQ(hasBook, (std::map<std::string, bool>{{"Holder", true}, {"Other", false}}));
}

TEST_P(ApiCirculationTest, LoansAreCreatedListedAndReturned)
{
    setUpLibrary();
    const std::int64_t copy = createCopy(createBook("Emma", "9780141439587"));
    const std::int64_t contact = createContact("Lee");

    const ApiResponse created = awaitTask(api->createLoan({{"copy_id", copy},
                                                           {"contact_id", contact},
                                                           {"loan_date", "2024-05-01"},
                                                           {"due_date", "2024-05-22"},
                                                           {"notes", "careful"}}));
    // The loan's id is read from this reply further down, so the test stops here if the loan was
    // refused.
    ASSERT_TRUE(created.hasStatus(201)) << created.data.dump();
    EXPECT_EQ(created.data["message"], "Loan created successfully");
    const std::int64_t loanId = created.data["loan"]["id"].get<std::int64_t>();

    const ApiResponse active = awaitTask(api->getLoans(QStringLiteral("active")));
    ASSERT_TRUE(active.hasStatus(200));
    ASSERT_EQ(active.data["loans"].size(), 1u);
    // Refers into active.data, which is kept unchanged until the end of the test.
    const ordered_json& loan = active.data["loans"][0];
    EXPECT_EQ(loan["id"], loanId);
    EXPECT_EQ(loan["contact_name"], "Lee");
    EXPECT_EQ(loan["book_title"], "Emma");
    EXPECT_EQ(loan["isbn"], "9780141439587");
    EXPECT_EQ(loan["library_id"], 0) << "no library given";
    EXPECT_EQ(loan["notes"], "careful");
    // The bridge builds the same loan object the server answers, keys in the same order.
    EXPECT_EQ(active.data, awaitTask(server.get("/api/loans?status=active")).data);

    const ApiResponse returned = awaitTask(api->returnLoan(loanId));
    ASSERT_TRUE(returned.hasStatus(200));
    EXPECT_EQ(returned.data["message"], "Loan returned successfully");
    EXPECT_EQ(returned.requestPath, QStringLiteral("/api/loans/%1/return").arg(loanId));
    // Returning takes the loan off the active list but does not delete it: the unfiltered list
    // still holds it, with its status and return date set.
    EXPECT_TRUE(awaitTask(api->getLoans(QStringLiteral("active"))).data["loans"].empty());
    const ApiResponse all = awaitTask(api->getLoans());
    ASSERT_EQ(all.data["loans"].size(), 1u);
    EXPECT_EQ(all.data["loans"][0]["status"], "returned");
    EXPECT_FALSE(all.data["loans"][0]["return_date"].is_null());
}

TEST_P(ApiCirculationTest, ABadLoanRequestChangesNothing)
{
    setUpLibrary();
    const std::int64_t copy = createCopy(createBook("Emma"));
    const std::int64_t contact = createContact("Lee");
    // Everything but due_date is present, so the refusal can be put down to that one key.
    const ordered_json withoutDueDate = {
        {"copy_id", copy}, {"contact_id", contact}, {"loan_date", "2024-05-01"}};
    // The bridge answers 400 for a malformed loan and for an unknown one alike. The server tells
    // them apart with 400 and 404, so code serving both modes cannot rely on the 404.
    if (bridgeMode()) {
        const ApiResponse refused = awaitTask(api->createLoan(withoutDueDate));
        EXPECT_TRUE(refused.hasStatus(400));
        EXPECT_TRUE(text(refused.data["error"]).contains("due_date")) << refused.data.dump();
        // A loan that does not exist is the core's error, answered the same way.
        const ApiResponse unknown = awaitTask(api->returnLoan(424242));
        EXPECT_TRUE(unknown.hasStatus(400));
        EXPECT_FALSE(text(unknown.data["error"]).isEmpty());
    } else {
        EXPECT_EQ(requestFailure(api->createLoan(withoutDueDate)).response()->statusCode, 400);
        EXPECT_EQ(requestFailure(api->returnLoan(424242)).response()->statusCode, 404);
    }
    // No loan may be left behind by the refused request, whichever mode sent it.
    EXPECT_TRUE(awaitTask(api->getLoans()).data["loans"].empty());
}

TEST_P(ApiCirculationTest, ABorrowedCopyIsListedUntilGivenBack)
{
    setUpLibrary();
    const std::int64_t bookId = createBook("Borrowed Tales");
    createCopy(bookId); // an own copy stays out of the list
    // A second copy of the same book, marked as borrowed and temporary. The list must pick it out
    // by copy, not by book.
    const std::int64_t borrowed = createCopy(
        bookId, {{"status", "borrowed"}, {"is_temporary", true}, {"lender_display_name", "Ann"}});

    const ApiResponse list = awaitTask(api->getBorrowedCopies());
    ASSERT_TRUE(list.hasStatus(200));
    ASSERT_EQ(list.data["loans"].size(), 1u);
    // The entries come under "loans", but their id is the copy's id, which is also what
    // returnBorrowedBook takes.
    EXPECT_EQ(list.data["loans"][0]["id"], borrowed);
    EXPECT_EQ(list.data["loans"][0]["title"], "Borrowed Tales");

    EXPECT_TRUE(awaitTask(api->returnBorrowedBook(borrowed)).hasStatus(200));
    EXPECT_TRUE(awaitTask(api->getBorrowedCopies()).data["loans"].empty());
    // Giving it back twice is refused by the server, a request error in both modes.
    EXPECT_THROW(awaitTask(api->returnBorrowedBook(borrowed)), ApiRequestError);
}

TEST_P(ApiCirculationTest, CollectionsWithTheirBooksAndFileImports)
{
    setUpLibrary();
    const Collection created =
        awaitTask(api->createCollection(QStringLiteral("Noir"), QStringLiteral("Dark ones")));
    EXPECT_EQ(created.name(), "Noir");
    EXPECT_EQ(created.source(), "manual");
    // The description is optional; this collection also remains as the one left over after the
    // deletion below.
    awaitTask(api->createCollection(QStringLiteral("Plain"), std::nullopt));

    QStringList names;
    for (const Collection& c : awaitTask(api->getCollections()))
        names.append(c.name());
    // Sorted because the test does not rely on the order in which collections are listed.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Noir", "Plain"}));

    // This first member counts towards the total of four checked after the imports.
    awaitTask(api->addBookToCollection(created.id(), createBook("The Big Sleep")));
    ordered_json books = awaitTask(api->getCollectionBooks(created.id()));
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0]["title"], "The Big Sleep");

    // The same list once as bytes and once from a file on disk.
    const QByteArray csv =
        "title,author\nRed Harvest,Dashiell Hammett\nFarewell,Raymond Chandler\n";
    // A QByteArray is taken as the content of the list itself. The header line is not counted,
    // which leaves two imported books.
    const ApiResponse fromBytes =
        awaitTask(api->importCollectionBooks(created.id(), QVariant(csv), "list.csv", true));
    ASSERT_TRUE(fromBytes.hasStatus(200)) << fromBytes.data.dump();
    EXPECT_EQ(fromBytes.data["imported"], 2);
    QFile file(path("list.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The author column is missing here, and a title alone is enough for a book to be imported.
    file.write("title\nThe Glass Key\n");
    // Closing writes out the buffered text; the import opens the file by its path and could
    // otherwise find it empty.
    file.close();
    // A QString in the same argument is taken as a path, so the type held by the QVariant decides
    // how the source is read.
    const ApiResponse fromPath = awaitTask(
        api->importCollectionBooks(created.id(), QVariant(path("list.csv")), "list.csv", false));
    ASSERT_TRUE(fromPath.hasStatus(200)) << fromPath.data.dump();
    EXPECT_EQ(fromPath.data["imported"], 1);
    // One book added by hand, two from the bytes and one from the file make 4; the imports add to
    // the collection and do not replace it.
    EXPECT_EQ(awaitTask(api->getCollectionBooks(created.id())).size(), 4u);

    awaitTask(api->deleteCollection(created.id()));
    EXPECT_EQ(awaitTask(api->getCollections()).size(), 1);
    // The collection is gone: the server's 404 gives an empty list, not an error.
    EXPECT_TRUE(awaitTask(api->getCollectionBooks(created.id())).empty());
    // Unlike reading its books, deleting a missing collection is an error in both modes.
    EXPECT_THROW(awaitTask(api->deleteCollection(created.id())), ApiRequestError);
}

TEST_P(ApiCirculationTest, AnImportFromAnUnsupportedSourceSendsNothing)
{
    const Collection target =
        awaitTask(api->createCollection(QStringLiteral("Noir"), std::nullopt));
    // Caught by hand because the exact text matters. FAIL() leaves the test at once if nothing was
    // thrown.
    try {
        // A number is neither content nor a path, so the import has to stop before anything is
        // sent.
        awaitTask(api->importCollectionBooks(target.id(), QVariant(42), "list.csv", true));
        FAIL() << "the import did not fail";
    } catch (const AppException& error) {
        EXPECT_STREQ(error.what(), "Exception: Unsupported file source type");
    }
    // A path that leads to no file ends in an AppException as well, not in an empty import.
    EXPECT_THROW(awaitTask(api->importCollectionBooks(target.id(), QVariant(path("missing.csv")),
                                                      "missing.csv", true)),
                 AppException);
    // A file over the book list bound is refused before it is read (a sparse file: nothing in it
    // is ever written); so are bytes over it.
    QFile huge(path("huge.csv"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the bound is the smallest size that must be refused. The cast comes before the
    // + 1, so the sum is made in 64 bits.
    ASSERT_TRUE(huge.resize(qint64(booklist::kMaxFileBytes) + 1));
    huge.close();
    EXPECT_THROW(awaitTask(api->importCollectionBooks(target.id(), QVariant(path("huge.csv")),
                                                      "huge.csv", true)),
                 booklist::BookListError);
    EXPECT_THROW(awaitTask(api->importCollectionBooks(
                     target.id(), QVariant(QByteArray(qsizetype(booklist::kMaxFileBytes) + 1, 'x')),
                     "huge.csv", true)),
                 booklist::BookListError);
    // After four failed imports the collection must still be empty, so none of them got as far as
    // adding a book.
    EXPECT_TRUE(awaitTask(api->getCollectionBooks(target.id())).empty());
}

// The member books of a collection, whatever shape or failure the server answers with.
TEST_F(ApiServiceTest, CollectionBooksAreReadFromEitherShapeAndNeverFail)
{
    // Each row is an answer, its status and the number of books expected. A bare list or a list
    // under "books" is read; a list under another key, an object in place of the list, a plain
    // string and a 404 each give 0.
    const struct
    {
        const char* body;
        int status;
        std::size_t books;
    } cases[] = {
        {R"([{"title": "A"}, {"title": "B"}])", 200, 2},
        {R"({"books": [{"title": "A"}]})", 200, 1},
        {R"({"items": [{"title": "A"}]})", 200, 0},
        {R"({"books": {"title": "A"}})", 200, 0},
        {R"("A")", 200, 0},
        {R"({"error": "Collection not found"})", 404, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Each row gets its own server, so the hit count starts afresh and a count of 1 shows that
        // a failed answer is not asked for again.
        LoopbackServer server([&](httplib::Server& s) {
            s.Get("/api/collections/c1/books",
                  [&](const httplib::Request&, httplib::Response& res) {
                      res.status = c.status;
                      res.set_content(c.body, "application/json");
                  });
        });
        ApiService api(AuthService(), server.base());
        EXPECT_EQ(awaitTask(api.getCollectionBooks("c1")).size(), c.books);
        EXPECT_EQ(server.hits("/api/collections/c1/books"), 1);
    }
    // Nothing listening: an empty list as well.
    ApiService refused(AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    // A refused connection looks the same to the caller as an empty collection, so an empty result
    // does not prove that the collection has no books.
    EXPECT_TRUE(awaitTask(refused.getCollectionBooks("c1")).empty());
}

// The collection list must be a list of collections; another shape is a conversion error.
TEST_F(ApiServiceTest, CollectionsFromAnotherShapeFailToConvert)
{
    // The first body wraps the list in an object, which is accepted for a collection's books but
    // not here. The second is a list whose entry has nothing but an id, too little for a
    // collection.
    const char* bodies[] = {R"({"collections": []})", R"([{"id": "c1"}])"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        LoopbackServer server(LoopbackServer::answering("/api/collections", 200, body));
        ApiService api(AuthService(), server.base());
        EXPECT_THROW(awaitTask(api.getCollections()), JsonTypeError);
    }
}

// A facade that keeps the contacts it is handed and holds one stored contact.
class RecordingFfiService : public FakeFfiService
{
public:
    // Answers any id with the stored contact under that id, which gives an update something to lay
    // its map over.
    QCoro::Task<Contact> getContact(std::int64_t contactId) override
    {
        Contact::Fields f = stored.fields();
        f.id = contactId;
        co_return Contact(f);
    }
    // Records the contact before handing it back unchanged, so a test sees exactly what the client
    // passed to the facade.
    QCoro::Task<Contact> createContact(Contact contact) override
    {
        handed.push_back(contact);
        co_return contact;
    }
    QCoro::Task<Contact> updateContact(Contact contact) override
    {
        handed.push_back(contact);
        co_return contact;
    }
    // Filled in call order by both create and update, so an index stands for the position of the
    // call.
    std::vector<Contact> handed;
    // Type and active flag differ from the defaults ("borrower" and true), so a test can tell a
    // value that was kept from one that was reset.
    Contact stored{Contact::Fields{.type = "library",
                                   .name = "Parc",
                                   .email = "parc@example.org",
                                   .address = "Quai 4, Lyon",
                                   .latitude = 45.75,
                                   .longitude = 4.85,
                                   .userId = 9,
                                   .isActive = false}};
};

TEST_F(ApiServiceTest, BridgeContactWritesLayTheMapOverTheStoredContact)
{
    auto recording = std::make_unique<RecordingFfiService>();
    // The reference is taken before the pointer is moved away. Moving a unique_ptr leaves the
    // object where it is, so it stays usable while the facade is installed.
    RecordingFfiService& facade = *recording;
    FfiService::replaceInstanceForTests(std::move(recording));
    ApiService api(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);

    // These three calls fill handed[0], handed[1] and handed[2], which the checks below read in
    // the same order.
    awaitTask(api.createContact(ordered_json::object()));
    awaitTask(api.updateContact(5, {{"name", "Lee"}, {"type", nullptr}, {"is_active", nullptr}}));
    awaitTask(api.createContact({{"name", "Parc"},
                                 {"type", "library"},
                                 {"latitude", 45},
                                 {"user_id", 3},
                                 {"is_active", false},
                                 {"has_book", true}}));
    // Stops the test before the indexing below if a call never reached the facade.
    ASSERT_EQ(facade.handed.size(), 3u);

    const Contact::Fields& empty = facade.handed[0].fields();
    // A new contact is handed over without an id, while the update further down carries the 5 it
    // was called with.
    EXPECT_FALSE(empty.id);
    EXPECT_EQ(empty.type, "borrower");
    EXPECT_EQ(empty.name, "");
    EXPECT_TRUE(empty.isActive);
    // Nothing else was made up.
    EXPECT_EQ(facade.handed[0].toJson(),
              Contact(Contact::Fields{.type = "borrower", .name = ""}).toJson());

    // Keys holding null clear their value (a cleared type and active flag take their
    // defaults); what the map does not name stays as stored.
    const Contact::Fields& updated = facade.handed[1].fields();
    EXPECT_EQ(updated.id, 5);
    EXPECT_EQ(updated.name, "Lee");
    // The stored contact was an inactive library, so "borrower" and true can only come from the
    // defaults that null falls back to.
    EXPECT_EQ(updated.type, "borrower");
    EXPECT_TRUE(updated.isActive);
    EXPECT_EQ(updated.email, "parc@example.org");
    EXPECT_EQ(updated.address, "Quai 4, Lyon");
    EXPECT_EQ(updated.latitude, 45.75);
    EXPECT_EQ(updated.longitude, 4.85);
    EXPECT_EQ(updated.userId, 9);

    const Contact::Fields& full = facade.handed[2].fields();
    EXPECT_EQ(full.type, "library");
    // The map held the integer 45, which must be accepted for a field kept as a floating-point
    // number.
    EXPECT_EQ(full.latitude, 45.0);
    EXPECT_EQ(full.userId, 3);
    EXPECT_FALSE(full.isActive);
    EXPECT_FALSE(full.hasBook) << "whether a contact holds a book is not written";
}

// Bridge mode with nothing behind the bridge: every contact and loan operation answers its
// failure instead of raising.
class BridgeFailureTest : public ApiServiceTest
{
protected:
    // The base set-up runs first; then the core is dropped and the plain facade put in, so nothing
    // the base prepared can answer in their place.
    void SetUp() override
    {
        ApiServiceTest::SetUp();
        native::NativeLib::instance().resetForTests();
        FfiService::replaceInstanceForTests(nullptr); // the plain facade: fails without a core
    }
    ApiService api{AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true};
};

TEST_F(BridgeFailureTest, ContactOperationsAnswerTheirFailureStatus)
{
    // A failed listing answers 200 with an empty list, so the status does not tell a caller
    // whether the contacts could be read.
    const ApiResponse list = awaitTask(api.getContacts());
    EXPECT_TRUE(list.hasStatus(200));
    EXPECT_EQ(list.data, (ordered_json{{"contacts", ordered_json::array()}}));

    // Any failure to read the contact becomes this 404: here the core is missing, not the contact.
    const ApiResponse missing = awaitTask(api.getContact(7));
    EXPECT_TRUE(missing.hasStatus(404));
    EXPECT_EQ(missing.statusMessage, "Contact not found");

    // The calls are awaited while the table is built, in the order written; the loop afterwards
    // merely inspects the replies.
    const struct
    {
        const char* prefix;
        ApiResponse reply;
    } writes[] = {
        {"Error creating contact: ", awaitTask(api.createContact({{"name", "Lee"}}))},
        {"Error updating contact: ", awaitTask(api.updateContact(7, {{"name", "Lee"}}))},
        {"Error deleting contact: ", awaitTask(api.deleteContact(7))},
        // A value of the wrong kind fails before the facade is asked.
        {"Error creating contact: Type error in contact: \"is_active\"",
         awaitTask(api.createContact({{"name", "Lee"}, {"is_active", "yes"}}))},
    };
    for (const auto& [prefix, reply] : writes) {
        SCOPED_TRACE(prefix);
        EXPECT_TRUE(reply.hasStatus(500));
        EXPECT_TRUE(reply.data.is_null());
        // Just the start is compared, because the rest is the text of the underlying error.
        EXPECT_TRUE(reply.statusMessage.value_or("").startsWith(prefix))
            << reply.statusMessage->toStdString();
    }
}

TEST_F(BridgeFailureTest, LoanOperationsAnswer400WithTheBridgeStateError)
{
    // The expected text is taken from a direct native call that fails for the same reason, so the
    // test does not repeat its wording.
    QString notReady;
    try {
        awaitTask(native::countReturnedLoans());
    } catch (const native::NativeStateError& error) {
        notReady = QString::fromUtf8(error.what());
    }
    // Without this check, a direct call that did not fail would leave nothing meaningful to
    // compare the replies with.
    ASSERT_FALSE(notReady.isEmpty());
    // The loan is complete, so the 400 below comes from the missing core and not from a missing
    // key.
    const ordered_json loan = {
        {"copy_id", 1}, {"contact_id", 2}, {"loan_date", "2024-05-01"}, {"due_date", "2024-05-22"}};
    for (const ApiResponse& reply : {awaitTask(api.getLoans()), awaitTask(api.createLoan(loan)),
                                     awaitTask(api.returnLoan(3))}) {
        SCOPED_TRACE(reply.requestPath.toStdString());
        EXPECT_TRUE(reply.hasStatus(400));
        EXPECT_EQ(text(reply.data["error"]), notReady);
    }
}

} // namespace
