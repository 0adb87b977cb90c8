// The contact, loan and collection repositories: how they read the API client's replies (canned
// answers of a loopback server, and bridge mode's synthetic failures), then every operation in
// both modes against the real core.

#include "app/data/core_modes_fixture.h"

#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/contact_repository_impl.h"
#include "data/repositories_impl/loan_repository_impl.h"
#include "services/app_exception.h"
#include "src/native/native_errors.h"
#include "utils/json/json_errors.h"

#include <algorithm>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// What an operation gave, as one comparable line: its result, or the text of what it raised.
template <class T>
std::string outcome(QCoro::Task<T> task, std::function<std::string(const T&)> show)
{
    // Handlers are tried from top to bottom, so the two specific ones stand before std::exception:
    // below it, an error type derived from std::exception would be reported by its what() text
    // instead. Callers name T explicitly because it cannot be deduced from a lambda passed as a
    // std::function.
    try {
        return show(awaitTask(std::move(task)));
    } catch (const ApiRequestError& error) {
        // The status is 0 when the error carries no response, for instance when a request got no
        // answer at all.
        return "request error " +
               std::to_string(error.response() ? error.response()->statusCode : 0);
    } catch (const JsonTypeError&) {
        return "type error";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// The one-argument form for operations without a result. It has no branch for request or type
// errors, so those show up here as their what() text and not as "request error N".
std::string outcome(QCoro::Task<void> task)
{
    try {
        awaitTask(std::move(task));
        return "done";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// The wording does not adapt to the number, so the expected texts say "1 items".
template <class T> std::string count(const QList<T>& list)
{
    return std::to_string(list.size()) + " items";
}

// Both repositories of one test, built over the same ApiService, so that a single table of cases
// can drive either of them through one parameter.
struct Repos
{
    ContactRepositoryImpl contacts;
    LoanRepositoryImpl loans;
};

// One row of the table: the status and body that the server gives to whatever is asked, the
// operation to run, and the exact line that outcome() must return for it.
struct ReplyCase
{
    const char* name;
    int status;
    // Points at string literals, which live for the whole program, so the rows stay valid after
    // replyCases() has returned.
    const char* body;
    std::function<std::string(Repos&)> run;
    std::string expected;
};

// Shared by the reply tests and the bridge test. The two ids differ, as do the two dates, so a
// loan built with swapped fields would be noticed. A test that needs more keys copies it first.
const ordered_json kLoanRequest = {
    {"copy_id", 11}, {"contact_id", 12}, {"loan_date", "2024-05-01"}, {"due_date", "2024-05-22"}};

std::string contactName(const Contact& c)
{
    return c.name().toStdString();
}

// The lambdas below capture nothing, so they can be copied into the rows and called after this
// function has ended.
std::vector<ReplyCase> replyCases()
{
    auto contacts = [](Repos& r) {
        return outcome<QList<Contact>>(r.contacts.getContacts(), count<Contact>);
    };
    auto contact = [](Repos& r) { return outcome<Contact>(r.contacts.getContact(1), contactName); };
    auto create = [](Repos& r) {
        return outcome<Contact>(r.contacts.createContact({{"name", "Lee"}}), contactName);
    };
    auto update = [](Repos& r) {
        return outcome<Contact>(r.contacts.updateContact(1, {{"name", "Lee"}}), contactName);
    };
    auto loans = [](Repos& r) { return outcome<QList<Loan>>(r.loans.getLoans(), count<Loan>); };
    // Besides the number of copies this prints the library of each one, because a copy sent
    // without library_id is still accepted: it reads as "library 0", while a sent 5 reads as
    // "library 5".
    auto borrowed = [](Repos& r) {
        return outcome<QList<Copy>>(r.loans.getBorrowedCopies(), [](const QList<Copy>& copies) {
            std::string out = count(copies);
            for (const Copy& c : copies)
                out += " library " + std::to_string(c.libraryId());
            return out;
        });
    };
    const char* lee = R"({"contact": {"id": 1, "name": "Lee"}})";
    // The rows show two ways of refusing a reply. Lists turn another status or another envelope
    // into an empty list, but an element that is no object still raises. Single contacts and
    // writes raise an error text, which for the writes carries the status. The accepted status
    // differs by operation: creating a contact takes 200, while updating one refuses 201 even with
    // a complete contact in the body.
    return {
        {"contacts listed", 200, R"({"contacts": [{"id": 1, "name": "Lee"}]})", contacts,
         "1 items"},
        {"contacts with another 2xx", 203, R"({"contacts": [{"id": 1, "name": "Lee"}]})", contacts,
         "0 items"},
        {"contacts as a bare list", 200, R"([{"id": 1, "name": "Lee"}])", contacts, "0 items"},
        {"contacts not a list", 200, R"({"contacts": {"id": 1}})", contacts, "0 items"},
        {"contact element not an object", 200, R"({"contacts": [7]})", contacts, "type error"},
        {"contact read", 200, lee, contact, "Lee"},
        {"contact null", 200, R"({"contact": null})", contact, "Exception: Contact not found"},
        {"contact with another 2xx", 203, lee, contact, "Exception: Contact not found"},
        {"contact missing on the server", 404, R"({"error": "Contact not found"})", contact,
         "request error 404"},
        {"contact created with 200", 200, lee, create, "Lee"},
        {"created without contact", 201, R"({"id": 1})", create,
         "Exception: Failed to create contact (status: 201)"},
        {"update answered 201", 201, lee, update,
         "Exception: Failed to update contact (status: 201)"},
        {"delete answered 204", 204, "",
         [](Repos& r) { return outcome(r.contacts.deleteContact(1)); },
         "Exception: Failed to delete contact (status: 204)"},
        {"loans not a list", 200, R"({"loans": {}})", loans, "0 items"},
        {"loan created without loan", 201, R"({"id": 9})",
         [](Repos& r) {
             // The id 9 of this reply stands at the top level and not under "loan", so the lambda
             // that prints the id must not be reached.
             return outcome<Loan>(r.loans.createLoan(kLoanRequest),
                                  [](const Loan& l) { return std::to_string(l.id()); });
         },
         "Exception: Failed to create loan (status: 201)"},
        {"return answered 202", 202, "{}", [](Repos& r) { return outcome(r.loans.returnLoan(1)); },
         "Exception: Failed to return loan (status: 202)"},
        {"borrowed under copies", 200, R"({"copies": [{"id": 4, "book_id": 2}]})", borrowed,
         "0 items"},
        {"borrowed as a bare list", 200, R"([{"id": 4, "book_id": 2}])", borrowed,
         "1 items library 0"},
        {"borrowed keeps a given library", 200,
         R"({"loans": [{"id": 4, "book_id": 2, "library_id": 5}]})", borrowed, "1 items library 5"},
        {"borrowed element not an object", 200, R"({"loans": ["x"]})", borrowed, "type error"},
    };
}

class RepositoryRepliesTest : public ApiServiceTest
{
};

// Runs the table with a new server, client and pair of repositories per row, so no row can depend
// on what an earlier one left behind.
TEST_F(RepositoryRepliesTest, EachOperationReadsOnlyTheRepliesItAccepts)
{
    for (const ReplyCase& c : replyCases()) {
        SCOPED_TRACE(c.name);
        // The handlers refer to the current row. The server is local to the loop body and ends
        // before the loop moves on, so that reference stays valid for as long as requests can
        // arrive.
        LoopbackServer server([&](httplib::Server& s) {
            const auto answer = [&](const httplib::Request&, httplib::Response& res) {
                res.status = c.status;
                res.set_content(c.body, "application/json");
            };
            // The pattern matches any path, so this test says nothing about the addresses used; it
            // checks just how the reply is read.
            s.Get(".*", answer);
            s.Post(".*", answer);
            s.Put(".*", answer);
            s.Delete(".*", answer);
        });
        ApiService api(AuthService(), server.base());
        Repos repos{ContactRepositoryImpl(api), LoanRepositoryImpl(api)};
        EXPECT_EQ(c.run(repos), c.expected);
    }
}

TEST_F(RepositoryRepliesTest, ANewLoanIsBuiltFromTheRequestAndTheGivenId)
{
    // The server knows the contact and the book; the answer still carries neither.
    LoopbackServer server([](httplib::Server& s) {
        // Here the path is exact: a loan posted to another address would get no 201 and the test
        // would fail.
        s.Post("/api/loans", [](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            res.set_content(
                R"({"loan": {"id": 9, "contact_name": "Lee", "book_title": "Emma", "status": "x"}})",
                "application/json");
        });
    });
    ApiService api(AuthService(), server.base());
    // kLoanRequest is const and used by other tests, so the extra keys go into a copy. The null
    // library_id has to read as 0 below, like an absent one.
    ordered_json request = kLoanRequest;
    request["notes"] = "careful";
    request["library_id"] = nullptr;
    // The temporary repository lives until the end of the full expression, so it is still there
    // while awaitTask runs the operation. Storing the task and awaiting it in a later statement
    // would lose that.
    const Loan loan = awaitTask(LoanRepositoryImpl(api).createLoan(request));
    EXPECT_EQ(loan.id(), 9);
    EXPECT_EQ(loan.copyId(), 11);
    EXPECT_EQ(loan.contactId(), 12);
    EXPECT_EQ(loan.libraryId(), 0);
    EXPECT_EQ(loan.loanDate(), "2024-05-01");
    EXPECT_EQ(loan.dueDate(), "2024-05-22");
    EXPECT_EQ(loan.notes(), "careful");
    // The reply said "x": the status of a new loan is not taken from it. Names and titles in the
    // reply, "Lee" and "Emma", are dropped in the same way, so both read as empty below.
    EXPECT_EQ(loan.status(), "active");
    EXPECT_EQ(loan.contactName(), "");
    EXPECT_EQ(loan.bookTitle(), "");
    // One check for four optional values: the condition becomes true as soon as one of them is
    // set, and the test then fails without telling which.
    EXPECT_FALSE(loan.returnDate() || loan.bookId() || loan.coverUrl() || loan.isbn());
}

TEST_F(RepositoryRepliesTest, BridgeFailuresBecomeTheRepositoryErrors)
{
    // The native library and the facade are process-wide, so both are reset first; a core left
    // over from an earlier test could otherwise answer these calls.
    native::NativeLib::instance().resetForTests();
    FfiService::replaceInstanceForTests(nullptr); // the plain facade without a core
    ApiService api(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
    Repos repos{ContactRepositoryImpl(api), LoanRepositoryImpl(api)};

    // A failed listing looks the same as an empty library: the repository swallows the failure and
    // gives no items, whereas the writes below raise.
    EXPECT_EQ(outcome<QList<Contact>>(repos.contacts.getContacts(), count<Contact>), "0 items");
    EXPECT_EQ(outcome<Contact>(repos.contacts.getContact(1), contactName),
              "Exception: Contact not found");
    EXPECT_EQ(outcome<Contact>(repos.contacts.createContact({{"name", "Lee"}}), contactName),
              "Exception: Failed to create contact (status: 500)");
    EXPECT_EQ(outcome<Contact>(repos.contacts.updateContact(1, {{"name", "Lee"}}), contactName),
              "Exception: Failed to update contact (status: 500)");
    // The contact writes report 500 and the loan writes 400. The texts contain these numbers, so a
    // change of the synthetic status in bridge mode shows up here.
    EXPECT_EQ(outcome(repos.contacts.deleteContact(1)),
              "Exception: Failed to delete contact (status: 500)");
    EXPECT_EQ(outcome<QList<Loan>>(repos.loans.getLoans(), count<Loan>), "0 items");
    EXPECT_EQ(outcome<Loan>(repos.loans.createLoan(kLoanRequest),
                            [](const Loan& l) { return std::to_string(l.id()); }),
              "Exception: Failed to create loan (status: 400)");
    EXPECT_EQ(outcome(repos.loans.returnLoan(1)), "Exception: Failed to return loan (status: 400)");

    // The collections go to the facade, which raises without a core.
    CollectionRepositoryImpl collections(FfiService::instance());
    // This error arrives with its own type and is not rewritten into one of the "Exception: Failed
    // to ..." texts above.
    EXPECT_THROW(awaitTask(collections.getCollections()), native::NativeStateError);
    EXPECT_THROW(awaitTask(collections.getDeletionPreview("c")), native::NativeStateError);
}

// Creates the three repositories over the client of the base fixture, once per test and mode. The
// tests see them through their interfaces.
class CirculationRepositoriesTest : public CoreModesTest
{
protected:
    void SetUp() override
    {
        // Has to come first: the next lines dereference the api pointer that the base fixture
        // owns.
        CoreModesTest::SetUp();
        contacts = std::make_unique<ContactRepositoryImpl>(*api);
        loans = std::make_unique<LoanRepositoryImpl>(*api);
        collections = std::make_unique<CollectionRepositoryImpl>(FfiService::instance(), api.get());
    }
    void TearDown() override
    {
        // The repositories go before the base fixture takes down the client they were built on.
        contacts.reset();
        loans.reset();
        collections.reset();
        CoreModesTest::TearDown();
    }

    std::unique_ptr<ContactRepository> contacts;
    std::unique_ptr<LoanRepository> loans;
    std::unique_ptr<CollectionRepository> collections;
};

// Runs each TEST_P below once for every value in kBothModes, with modeName supplying the suffix of
// the test's name.
INSTANTIATE_TEST_SUITE_P(BothModes, CirculationRepositoriesTest, kBothModes, modeName);

TEST_P(CirculationRepositoriesTest, Contacts)
{
    const Contact created = awaitTask(contacts->createContact(
        {{"name", "Martin"}, {"first_name", "Ada"}, {"email", "ada@example.org"}}));
    // Fatal on failure, because the id is dereferenced in the steps that follow.
    ASSERT_TRUE(created.id());
    EXPECT_EQ(created.fullName(), "Ada Martin");
    awaitTask(contacts->createContact({{"name", "Parc"}, {"type", "library"}}));

    EXPECT_EQ(awaitTask(contacts->getContact(*created.id())).email(), "ada@example.org");
    // The names are sent again along with the changed address; what this shows is that the new
    // e-mail comes back in the answer.
    const Contact updated = awaitTask(contacts->updateContact(
        *created.id(), {{"name", "Martin"}, {"first_name", "Ada"}, {"email", "ada@example.com"}}));
    EXPECT_EQ(updated.email(), "ada@example.com");

    // Two contacts exist by now and one was created with the type "library", so the filter has to
    // leave out the other, which was created without a type.
    const QList<Contact> libraries = awaitTask(contacts->getContacts(std::nullopt, "library"));
    ASSERT_EQ(libraries.size(), 1);
    EXPECT_EQ(libraries[0].name(), "Parc");
    EXPECT_EQ(awaitTask(contacts->getContacts()).size(), 2);

    awaitTask(contacts->deleteContact(*created.id()));
    // The modes differ for a contact that is gone. Over HTTP the 404 surfaces as a request error,
    // while in bridge mode the repository reports a missing contact itself.
    if (bridgeMode()) {
        EXPECT_EQ(outcome<Contact>(contacts->getContact(*created.id()), contactName),
                  "Exception: Contact not found");
    } else {
        EXPECT_EQ(requestFailure(contacts->getContact(*created.id())).response()->statusCode, 404);
    }
    EXPECT_EQ(awaitTask(contacts->getContacts()).size(), 1);
}

TEST_P(CirculationRepositoriesTest, LoansAndBorrowedCopies)
{
    setUpLibrary();
    const std::int64_t bookId = createBook("Emma");
    const std::int64_t copy = createCopy(bookId);
    const std::int64_t contact = createContact("Lee");

    const Loan created = awaitTask(loans->createLoan({{"copy_id", copy},
                                                      {"contact_id", contact},
                                                      {"loan_date", "2024-05-01"},
                                                      {"due_date", "2024-05-22"}}));
    EXPECT_EQ(created.status(), "active");
    EXPECT_EQ(created.contactName(), "") << "the answer is built from the request";

    // Reading the list goes back to the core, which fills in the contact's name and the book's
    // title and id that the created loan lacked.
    const QList<Loan> listed = awaitTask(loans->getLoans("active"));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id(), created.id());
    EXPECT_EQ(listed[0].contactName(), "Lee");
    EXPECT_EQ(listed[0].bookTitle(), "Emma");
    EXPECT_EQ(listed[0].bookId(), bookId);

    // Returning a loan does not delete it: it leaves the "active" list but remains in the
    // unfiltered one, marked as returned.
    awaitTask(loans->returnLoan(created.id()));
    EXPECT_TRUE(awaitTask(loans->getLoans("active")).isEmpty());
    EXPECT_TRUE(awaitTask(loans->getLoans()).at(0).isReturned());

    // A second copy of the same book. The first one was lent and returned, and must not be listed
    // among the copies borrowed from others.
    const std::int64_t borrowed =
        createCopy(bookId, {{"status", "borrowed"}, {"lender_display_name", "Ann"}});
    const QList<Copy> copies = awaitTask(loans->getBorrowedCopies());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].id(), borrowed);
    EXPECT_EQ(copies[0].lenderDisplayName(), "Ann");
}

TEST_P(CirculationRepositoriesTest, CollectionsGoThroughTheFacadeInEitherMode)
{
    setUpLibrary();
    const Collection noir = awaitTask(collections->createCollection("Noir", "Dark ones"));
    const Collection classics = awaitTask(collections->createCollection("Classics", std::nullopt));
    const std::int64_t alone = createBook("Only in Noir");
    const std::int64_t shared = createBook("In both");
    const std::int64_t lent = createBook("Lent out");
    const std::int64_t spare = createBook("Not in any");

    // After these calls Noir holds alone, shared and lent, and Classics holds just shared. The
    // spare book joins neither, to show later that deleting Noir leaves outsiders in place.
    awaitTask(collections->updateBookCollections(alone, {noir.id()}));
    awaitTask(collections->updateBookCollections(shared, {noir.id(), classics.id()}));
    awaitTask(collections->updateBookCollections(lent, {noir.id(), classics.id()}));
    // The set is replaced, not added to.
    awaitTask(collections->updateBookCollections(lent, {noir.id()}));
    EXPECT_EQ(awaitTask(collections->getBookCollections(lent)).size(), 1);
    awaitTask(loans->createLoan({{"copy_id", createCopy(lent)},
                                 {"contact_id", createContact("Lee")},
                                 {"loan_date", "2024-05-01"},
                                 {"due_date", "2024-05-22"}}));

    QList<std::int64_t> members;
    for (const CollectionBook& b : awaitTask(collections->getCollectionBooks(noir.id())))
        members.append(b.bookId());
    // The order of the members is not under test, so they are sorted; the expected list follows
    // the order in which the books were created.
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (QList<std::int64_t>{alone, shared, lent}));
    EXPECT_EQ(awaitTask(collections->getCollections()).size(), 2);

    // A book in another collection and a lent book stay; the book only in Noir goes.
    const CollectionDeletionPreview preview = awaitTask(collections->getDeletionPreview(noir.id()));
    // The three members split into one to delete (alone) and two to keep: shared is also in
    // Classics and lent is on loan.
    EXPECT_EQ(preview.total(), 3);
    EXPECT_EQ(preview.toDelete(), 1);
    EXPECT_EQ(preview.toKeep(), 2);
    // The deletion returns the ids of the books it removed, which must agree with the preview
    // taken just before.
    EXPECT_EQ(awaitTask(collections->deleteCollectionWithBooks(noir.id())),
              (QList<std::int64_t>{alone}));
    EXPECT_THROW(awaitTask(server.get(QStringLiteral("/api/books/%1").arg(alone))),
                 ApiRequestError);
    EXPECT_TRUE(awaitTask(server.get(QStringLiteral("/api/books/%1").arg(spare))).isSuccess());

    awaitTask(collections->removeBookFromCollection(classics.id(), shared));
    EXPECT_TRUE(awaitTask(collections->getCollectionBooks(classics.id())).isEmpty());
    // The book is put back so that the deletion below acts on a collection that has a member; with
    // an empty one, the final check would prove nothing.
    awaitTask(collections->updateBookCollections(shared, {classics.id()}));
    awaitTask(collections->deleteCollection(classics.id()));
    EXPECT_TRUE(awaitTask(collections->getCollections()).isEmpty());
    EXPECT_TRUE(awaitTask(server.get(QStringLiteral("/api/books/%1").arg(shared))).isSuccess())
        << "a plain deletion keeps the books";
}

} // namespace
