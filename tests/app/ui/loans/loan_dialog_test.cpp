// The loan dialog's candidates (borrower contacts, then connected libraries) over scripted peer
// lists, and lending through it from a book's page over the real core.

#include "app/ui/catalogue/details/book_details_fixture.h"

#include "app/support/wait_until.h"
#include "services/app_exception.h"
#include "ui/loans/lists/loan_dialog_controller.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// A contact list that answers what it holds, or fails; a made contact is what was sent, with an id.
class ListedContacts : public ContactRepository
{
public:
    // Notes the type before it may fail, so a test can see what was asked either way. As this is a
    // coroutine, the exception is kept in the task and comes out where the task is awaited.
    QCoro::Task<QList<Contact>> getContacts(std::optional<std::int64_t>,
                                            std::optional<QString> type,
                                            std::optional<QString>) override
    {
        askedType = type;
        if (fail)
            throw AppException(QStringLiteral("contacts offline"));
        QList<Contact> out = listed;
        co_return out;
    }
    // Without co_return or co_await this is a plain function, so it throws at the call itself and
    // not from a task.
    QCoro::Task<Contact> getContact(std::int64_t) override { throw AppException("unused"); }
    // Fails before anything is noted, so sent holds the contacts that were really made. Ids count
    // up from there: the first one gets 100 + 1 = 101.
    QCoro::Task<Contact> createContact(ordered_json contact) override
    {
        if (failCreate)
            throw AppException(QStringLiteral("contacts offline"));
        sent.push_back(contact);
        contact["id"] = 100 + static_cast<int>(sent.size());
        co_return Contact::fromJson(contact);
    }
    QCoro::Task<Contact> updateContact(std::int64_t, ordered_json) override
    {
        throw AppException("unused");
    }
    QCoro::Task<void> deleteContact(std::int64_t) override { throw AppException("unused"); }

    QList<Contact> listed;
    bool fail = false;
    bool failCreate = false;
    std::optional<QString> askedType;
    std::vector<ordered_json> sent;
};

// A null first name leaves the field unset while "" sets an empty one; the two are different
// contacts but must get the same kind of label. Everyone has id 1, so these contacts are told
// apart by label alone.
Contact person(const char* first, const char* name)
{
    Contact::Fields f;
    f.id = 1;
    f.name = QString::fromUtf8(name);
    if (first)
        f.firstName = QString::fromUtf8(first);
    return Contact(f);
}

// The id is taken as JSON so that a test can pass a text in place of a number, and a null name
// leaves the key out altogether.
ordered_json peer(ordered_json id, const char* name, const char* status, const char* connection)
{
    ordered_json p = {{"id", std::move(id)}, {"status", status}, {"connection_status", connection}};
    if (name)
        p["name"] = name;
    return p;
}

// Gives a peer list that answers the same status and data on every call. The coroutine reads both
// from the closure, so the PeerList must outlive the task it returned.
LoanDialogController::PeerList answering(int status, ordered_json data)
{
    return [status, data]() -> QCoro::Task<ApiResponse> {
        co_return ApiResponse::withData(status, QStringLiteral("/api/peers"), {{"data", data}});
    };
}

// The prefix tells a contact from a library with the same label, so one list comparison checks
// kind, name and order together.
QStringList labels(const QList<BookLendRecipient>& recipients)
{
    QStringList out;
    for (const auto& r : recipients)
        out.append((r.isPeer() ? "peer:" : "contact:") + r.label());
    return out;
}

// Loads the recipients for one fixed set of contacts against several peer answers; the contacts
// must come out the same whatever happens to the peers.
TEST(LoanRecipients, ContactsComeFirstThenTheConnectedLibrariesInListOrder)
{
    ordered_json named = peer(4, "Quai", "active", "connected");
    ordered_json captioned = peer(5, "parc", "active", "connected");
    captioned["display_name"] = "Bibliothèque du Parc";
    // The display name wins over the name, and a peer with neither is still offered, with an empty
    // label. In the row with a text id, the library before it stays and the one after it is lost:
    // of Quai, "10" and parc, only Quai comes out.
    const struct
    {
        const char* what;
        int status;
        ordered_json peers;
        QStringList peerLabels;
    } cases[] = {
        {"connected peers, with and without display name",
         200,
         {captioned, named, peer(6, nullptr, "active", "connected")},
         {"peer:Bibliothèque du Parc", "peer:Quai", "peer:"}},
        {"a pending or refused connection is no recipient",
         200,
         {peer(7, "Pending", "active", "pending"), peer(8, "Refused", "rejected", "connected"),
          peer(9, "Inactive", "inactive", "connected")},
         {}},
        {"an id given as text stops the peer read",
         200,
         {named, peer("10", "Texted", "active", "connected"), captioned},
         {"peer:Quai"}},
        {"a failed peer list leaves the contacts", 500, {named}, {}},
        {"no peer list at all", 200, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListedContacts contacts;
        contacts.listed = {person("Marie", "Curie"), person("", "Achebe"), person(nullptr, "Ba")};
        const auto found =
            awaitTask(LoanDialogController::loadRecipients(contacts, answering(c.status, c.peers)));
        EXPECT_EQ(labels(found),
                  QStringList({"contact:Marie Curie", "contact:Achebe", "contact:Ba"}) +
                      c.peerLabels);
        // The repository is asked for borrowers alone, so contacts of type "library" are not
        // fetched as people to lend to.
        EXPECT_EQ(contacts.askedType, QString("borrower"));
    }
}

// The two reads fail independently: the contact list throws, and the peers are still returned.
TEST(LoanRecipients, AFailedContactListStillOffersTheLibrariesAndPeersCarryTheirIds)
{
    ListedContacts contacts;
    contacts.fail = true;
    const auto found = awaitTask(LoanDialogController::loadRecipients(
        contacts, answering(200, {peer(42, "Quai", "active", "connected")})));
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].isPeer());
    EXPECT_EQ(found[0].peerId, 42);
    EXPECT_EQ(found[0].peerName, QString("Quai"));
    // The answer had no display name, which stays unset rather than becoming an empty text.
    EXPECT_FALSE(found[0].peerDisplayName);
}

TEST(LoanRecipients, TheDialogChoosesOnlyAmongWhatItLoaded)
{
    ListedContacts contacts;
    contacts.listed = {person("Marie", "Curie")};
    LoanDialogController dialog(contacts, answering(200, ordered_json::array()));
    // The dialog starts loading when it is made. The loop is bounded, so one that never finishes
    // fails the assertion below instead of hanging the test.
    for (int i = 0; i < 100 && dialog.loading(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(dialog.loading());
    // A single candidate is not chosen for the user; lending waits for select().
    EXPECT_FALSE(dialog.canLend());
    EXPECT_EQ(dialog.recipients()->count(), 1);
    // With one row the valid index is 0, so 3 is out of range and must leave the choice empty.
    dialog.select(3);
    EXPECT_FALSE(dialog.selected());
    EXPECT_FALSE(dialog.canLend());
    dialog.select(0);
    ASSERT_TRUE(dialog.selected());
    EXPECT_EQ(dialog.selected()->label(), QString("Marie Curie"));
    EXPECT_TRUE(dialog.canLend());
}

// With nobody to lend to, a name typed in the dialog is saved as a borrower of the library and
// chosen; it comes before the connected libraries. A blank name or a failed save chooses nobody.
TEST(LoanRecipients, ANameTypedInTheDialogBecomesTheChosenBorrower)
{
    ListedContacts contacts;
    // The third argument leaves the loan terms out; the last one answers the library id that a new
    // borrower is saved under.
    LoanDialogController dialog(contacts, answering(200, {peer(4, "Quai", "active", "connected")}),
                                {}, []() -> QCoro::Task<std::optional<qint64>> { co_return 7; });
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));

    // Blanks are refused here, unlike in the contact form, where they count as a name.
    awaitTask(dialog.addBorrowerNow(QStringLiteral("  ")));
    EXPECT_EQ(dialog.borrowerErrorKey(), QString("contact_name_required"));
    contacts.failCreate = true;
    awaitTask(dialog.addBorrowerNow(QStringLiteral("Ann")));
    EXPECT_EQ(dialog.borrowerErrorKey(), QString("error_creating_contact"));
    EXPECT_FALSE(dialog.addingBorrower());
    // Neither attempt got as far as a stored contact: the blank name was refused, and the failing
    // save throws before it notes anything.
    EXPECT_TRUE(contacts.sent.empty());
    EXPECT_FALSE(dialog.canLend());

    contacts.failCreate = false;
    // The blanks around the name are cut off before it is sent, and the success also clears the
    // error left by the attempt before.
    awaitTask(dialog.addBorrowerNow(QStringLiteral(" Margaret Dashwood ")));
    ASSERT_EQ(contacts.sent.size(), 1u);
    EXPECT_EQ(contacts.sent[0].value("type", ""), "borrower");
    EXPECT_EQ(contacts.sent[0].value("name", ""), "Margaret Dashwood");
    EXPECT_EQ(contacts.sent[0].value("library_owner_id", 0), 7);
    EXPECT_TRUE(dialog.borrowerErrorKey().isEmpty());
    EXPECT_EQ(labels(dialog.candidates()), QStringList({"contact:Margaret Dashwood", "peer:Quai"}));
    EXPECT_EQ(dialog.recipients()->count(), 2);
    ASSERT_TRUE(dialog.canLend());
    // The choice carries the id the repository gave, 100 + 1, which a loan needs to name its
    // borrower.
    EXPECT_EQ(dialog.selected()->contact->id(), 101);
}

// Lending from a book's page: the dialog opens over the real core's contacts, and its choice
// becomes the loan.
class LendThroughDialog : public BookDetailsTest
{
protected:
    void openWithDialog(std::int64_t id, LoanDialogController::LoanTerms terms = {})
    {
        BookDetailsController::Deps d = deps();
        // Each call makes a new dialog, which reads the contacts again; that is how a contact
        // stored between two lendings gets offered in the second.
        d.loanDialog = [this, terms] {
            return new LoanDialogController(
                *contacts, [this] { return api->getPeers(); }, terms);
        };
        page = std::make_unique<BookDetailsController>(std::move(d), id, std::nullopt);
        QObject::connect(
            page->prompts(), &ViewPrompts::requested,
            [this](int serial, const QString& kind, const QVariantMap& args) {
                asked.append(kind);
                auto* dialog =
                    qobject_cast<LoanDialogController*>(args.value("dialog").value<QObject*>());
                QVariant value;
                // An answer without a value means the dialog was left, so value stays invalid
                // unless the dialog can lend.
                if (dialog) {
                    // The candidates arrive through the event loop, so it has to be turned here,
                    // inside the signal handler, before they can be counted.
                    while (dialog->loading())
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                    offered = dialog->recipients()->count();
                    // Read before the test's own duration is set, so this is what the dialog
                    // proposed.
                    askedDuration = dialog->perBookDuration() ? dialog->durationDays() : 0;
                    if (pickedDuration)
                        dialog->setDurationDays(pickedDuration);
                    // Typing a name is tried when nobody is offered; otherwise the first row is
                    // taken. offered was counted before, so it stays 0 for a borrower added here.
                    if (offered == 0 && !newBorrower.isEmpty())
                        awaitTask(dialog->addBorrowerNow(newBorrower));
                    else if (offered > 0)
                        dialog->select(0);
                    if (dialog->canLend())
                        value = true;
                }
                ViewPrompts* prompts = page->prompts();
                // The answer is queued so that it arrives after the signal handler has returned,
                // and not while the page is still sending its request. With prompts as the context
                // object, the call is dropped if that object is gone by then.
                QMetaObject::invokeMethod(
                    prompts, [=] { prompts->answer(serial, value); }, Qt::QueuedConnection);
            });
        reload();
    }
    // Stays -1 until a dialog has opened, which keeps "never asked" apart from "offered nobody".
    int offered = -1;
    QString newBorrower;    // the name typed in a dialog that offers nobody, when any
    int pickedDuration = 0; // what the user sets in the dialog, when anything
    int askedDuration = -1; // the duration the dialog offered (0: none asked)
};

TEST_P(LendThroughDialog, TheChosenContactGetsTheLoanAndNoRecipientLendsNothing)
{
    const auto id = createBook("Lent through the dialog");
    createCopy(id, {{"status", "available"}});
    openWithDialog(id);
    ASSERT_TRUE(page->actions().value("lend").toBool());

    // Nobody to lend to: the dialog offers nobody and nothing is lent.
    awaitTask(page->lendBook());
    // 0 rather than -1 proves that the dialog did open.
    EXPECT_EQ(offered, 0);
    EXPECT_TRUE(awaitTask(loans->getLoans(QStringLiteral("active"))).isEmpty());

    // Stored straight through the server, past the page, so the second dialog has to find the
    // contact by reading the list itself.
    awaitTask(server.post("/api/contacts",
                          nlohmann::ordered_json{{"name", "Curie"}, {"first_name", "Marie"}}));
    awaitTask(page->lendBook());
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(messages.last(), QString("info: book_lent_to Marie Curie"));
    const QList<Loan> active = awaitTask(loans->getLoans(QStringLiteral("active")));
    ASSERT_EQ(active.size(), 1);
    reload();
    EXPECT_EQ(page->loanRows().size(), 1);
    // The page must not stay busy once the loan is made, or the book could not be lent again.
    EXPECT_FALSE(page->actions().value("lendBusy").toBool());
}

// Follows a typed name all the way: saved as a contact of type "borrower", then used by id for the
// loan.
TEST_P(LendThroughDialog, ABorrowerAddedInTheDialogIsSavedAndGetsTheLoan)
{
    const auto id = createBook("Lent to a newcomer");
    createCopy(id, {{"status", "available"}});
    newBorrower = QStringLiteral("Margaret Dashwood");
    openWithDialog(id);
    awaitTask(page->lendBook());
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(messages.last(), QString("info: book_lent_to Margaret Dashwood"));
    const QList<Contact> borrowers =
        awaitTask(contacts->getContacts(std::nullopt, QStringLiteral("borrower")));
    ASSERT_EQ(borrowers.size(), 1);
    EXPECT_EQ(borrowers[0].name(), QString("Margaret Dashwood"));
    const QList<Loan> active = awaitTask(loans->getLoans(QStringLiteral("active")));
    ASSERT_EQ(active.size(), 1);
    // A contact without an id would give 0 here and fail the comparison instead of throwing.
    EXPECT_EQ(active[0].contactId(), borrowers[0].id().value_or(0));
}

// The loan settings' terms, as the settings page's loan card left them.
LoanDialogController::LoanTerms terms(int days, bool perBook)
{
    // Answers fixed settings on every call; days is the default duration and perBook says whether
    // the dialog lets the user change it.
    return [days, perBook]() -> QCoro::Task<protocol::CoreLoanSettings> {
        co_return protocol::CoreLoanSettings{days, perBook, 3};
    };
}

// The due dates count from 31 January 2025: 14 days give 14 February, 30 give 2 March and 21 give
// 21 February. The 900 days are cut to 365, which gives 31 January 2026.
TEST_P(LendThroughDialog, ALoanLastsTheDefaultDurationOrTheOneSetForThisBook)
{
    const auto id = createBook("Lent for a while");
    createCopy(id, {{"status", "available"}});
    awaitTask(server.post("/api/contacts",
                          nlohmann::ordered_json{{"name", "Curie"}, {"first_name", "Marie"}}));
    // Gives an empty text when nothing is lent, so a failed lending shows up as a wrong date and
    // not as a read from an empty list.
    const auto dueOfTheLoan = [&] {
        const QList<Loan> active = awaitTask(loans->getLoans(QStringLiteral("active")));
        return active.isEmpty() ? QString() : active.first().dueDate();
    };
    // The book has a single copy, so each loan must be returned before the next case can lend it;
    // it also keeps the first active loan the one just made.
    const auto returnIt = [&] {
        for (const Loan& loan : awaitTask(loans->getLoans(QStringLiteral("active"))))
            awaitTask(loans->returnLoan(loan.id()));
    };
    // clang-format off
    const struct
    {
        LoanDialogController::LoanTerms terms;
        // 0 leaves the dialog's duration as it is. The first row sets 30 although the dialog does
        // not ask, and the default must still win.
        int picked;
        int asked;
        const char* due;
    } cases[] = {
        {terms(14, false), 30, 0, "2025-02-14"},  // no duration per book: the default holds
        {terms(14, true), 0, 14, "2025-02-14"},   // asked, starting from the default
        {terms(14, true), 30, 14, "2025-03-02"},  // set for this book
        {terms(14, true), 900, 14, "2026-01-31"}, // at most a year
        {[]() -> QCoro::Task<protocol::CoreLoanSettings> {
             // The co_return after the throw is never reached, but it makes the lambda a
             // coroutine, so the error comes out when the settings are awaited and not at the
             // call.
             throw std::runtime_error("no core");
             co_return protocol::CoreLoanSettings{};
         }, 0, 0, "2025-02-21"},                  // unreadable settings: three weeks
    };
    // clang-format on
    for (const auto& c : cases) {
        pickedDuration = c.picked;
        // Every case gets a fresh page with its own terms; the one before it is destroyed by the
        // assignment.
        openWithDialog(id, c.terms);
        awaitTask(page->lendBook());
        EXPECT_EQ(askedDuration, c.asked) << c.due;
        EXPECT_EQ(dueOfTheLoan(), QString(c.due));
        returnIt();
    }
}

INSTANTIATE_TEST_SUITE_P(Core, LendThroughDialog, kBothModes, modeName);

} // namespace
