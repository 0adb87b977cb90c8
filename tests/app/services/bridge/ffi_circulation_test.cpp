// The collection, contact and loan methods of the facade: their failure branches with the bridge
// not initialised, then the real core of this build.

#include "ffi_branch_table.h"
#include "src/native/api/core_books.h"
#include "src/native/api/core_loans.h"
#include "src/native/native_errors.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Drives the collection, contact and loan methods of FfiService in two settings. Before
// initialisation, a table of calls goes through expectBranchBeforeInit, which checks whether the
// error is raised or replaced by a fixed answer, and what is logged. With the real core, the tests
// create records through the facade or the native calls, read them back, and then provoke
// refusals. Those tests run as sequences in which later checks depend on the records left by
// earlier steps, so reordering the calls changes the expected values.
Contact borrower(const QString& name)
{
    Contact::Fields f;
    f.name = name;
    return Contact(f);
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A method that changes its way of failing needs its row changed here.
const std::vector<BranchCase>& circulationCases()
{
    using F = FfiService;
    // Only fall-back rows carry a fourth value, the answer as show() writes it: a count of zero is
    // "0". The rethrowing rows leave it empty because no answer is compared for them.
    static const std::vector<BranchCase> table = {
        {"createCollection", Branch::Rethrow,
         [](F& f) { return shown(f.createCollection("Noir", std::nullopt)); }},
        {"deleteCollection", Branch::Rethrow, [](F& f) { return shown(f.deleteCollection("c")); }},
        {"deleteCollectionWithBooks", Branch::Rethrow,
         [](F& f) { return shown(f.deleteCollectionWithBooks("c")); }},
        {"getCollections", Branch::Rethrow, [](F& f) { return shown(f.getCollections()); }},
        {"getBookCollections", Branch::Rethrow,
         [](F& f) { return shown(f.getBookCollections(1)); }},
        {"getCollectionBooks", Branch::Rethrow,
         [](F& f) { return shown(f.getCollectionBooks("c")); }},
        {"getCollectionDeletionPreview", Branch::Rethrow,
         [](F& f) { return shown(f.getCollectionDeletionPreview("c")); }},
        {"removeBookFromCollection", Branch::Rethrow,
         [](F& f) { return shown(f.removeBookFromCollection("c", 1)); }},
        {"updateBookCollections", Branch::Rethrow,
         [](F& f) { return shown(f.updateBookCollections(1, {"c"})); }},
        {"getContacts", Branch::Rethrow, [](F& f) { return shown(f.getContacts()); }},
        {"getContact", Branch::Rethrow, [](F& f) { return shown(f.getContact(1)); }},
        {"createContact", Branch::Rethrow,
         [](F& f) { return shown(f.createContact(borrower("Lee"))); }},
        {"updateContact", Branch::Rethrow,
         [](F& f) { return shown(f.updateContact(borrower("Lee"))); }},
        {"deleteContact", Branch::Rethrow, [](F& f) { return shown(f.deleteContact(1)); }},
        {"checkLoanReminders", Branch::Fallback,
         [](F& f) { return shown(f.checkLoanReminders("en")); }, "0"},
        {"countReturnedLoans", Branch::Fallback, [](F& f) { return shown(f.countReturnedLoans()); },
         "0"},
        {"deleteReturnedLoans", Branch::Rethrow,
         [](F& f) { return shown(f.deleteReturnedLoans()); }},
        {"getLoanSettings", Branch::Rethrow, [](F& f) { return shown(f.getLoanSettings()); }},
        {"updateLoanSettings", Branch::Rethrow,
         [](F& f) { return shown(f.updateLoanSettings(21, false, 3)); }},
    };
    return table;
}

// Goes to the native call directly, because the test needs only the new id. The id is optional and
// is dereferenced unchecked, so the core must have assigned one.
std::int64_t createBook(const std::string& title)
{
    protocol::CoreBook book;
    book.title = title;
    book.owned = true;
    return *awaitTask(native::createBook(book)).id;
}

// Keeps the order of the list, so comparing the result also checks the order in which the core
// answers.
QStringList names(const QList<Collection>& list)
{
    QStringList out;
    for (const auto& c : list)
        out.append(c.name());
    return out;
}

} // namespace

TEST_F(FfiUninitialisedTest, EachCirculationMethodTakesItsBranchBeforeTheBridgeIsInitialised)
{
    // The log is cleared at the start of each row, so a line left by one method cannot satisfy or
    // spoil the check of the next.
    for (const BranchCase& c : circulationCases())
        expectBranchBeforeInit(c, ffi, log);
}

TEST_F(FfiCoreTest, CollectionsThroughTheFacade)
{
    const Collection noir = awaitTask(ffi.createCollection("Noir", QString("Polars")));
    const Collection empty = awaitTask(ffi.createCollection("Vide", std::nullopt));
    EXPECT_EQ(noir.source(), "manual");
    EXPECT_EQ(noir.description(), "Polars");
    EXPECT_EQ(names(awaitTask(ffi.getCollections())), (QStringList{"Noir", "Vide"}));

    const auto maigret = createBook("Maigret");
    const auto marlowe = createBook("Marlowe");
    // Maigret is first put in both collections, so that the next call can show that Vide is
    // dropped when it is missing from the new set.
    awaitTask(ffi.updateBookCollections(maigret, {noir.id(), empty.id()}));
    awaitTask(ffi.updateBookCollections(maigret, {noir.id()})); // replaces the set
    awaitTask(ffi.updateBookCollections(marlowe, {noir.id()}));
    EXPECT_EQ(names(awaitTask(ffi.getBookCollections(maigret))), QStringList{"Noir"});

    // The member times parse strictly; the conversion keeps the book fields.
    const auto books = awaitTask(ffi.getCollectionBooks(noir.id()));
    // Stops the test here if the size is wrong, because the lines below index into the list.
    ASSERT_EQ(books.size(), 2);
    EXPECT_EQ(books[0].bookId(), maigret);
    EXPECT_EQ(books[0].title(), "Maigret");
    EXPECT_TRUE(books[0].owned());
    EXPECT_TRUE(awaitTask(ffi.getCollectionBooks(empty.id())).isEmpty());

    // At this point both books belong to Noir and to no other collection, and the preview counts
    // both as to delete and none as to keep.
    const auto preview = awaitTask(ffi.getCollectionDeletionPreview(noir.id()));
    EXPECT_EQ(preview.total(), 2);
    EXPECT_EQ(preview.toDelete(), 2);
    EXPECT_EQ(preview.toKeep(), 0);
    EXPECT_EQ(awaitTask(ffi.getCollectionDeletionPreview(empty.id())).total(), 0);

    // Marlowe leaves the collection first, so deleting Noir with its books must report Maigret's
    // id alone.
    awaitTask(ffi.removeBookFromCollection(noir.id(), marlowe));
    EXPECT_EQ(awaitTask(ffi.deleteCollectionWithBooks(noir.id())), QList<std::int64_t>{maigret});
    EXPECT_TRUE(awaitTask(ffi.deleteCollectionWithBooks(empty.id())).isEmpty());
    EXPECT_TRUE(awaitTask(ffi.getCollections()).isEmpty());
    // Checked before the failure below is provoked, so that the one line found afterwards can only
    // come from that failure.
    EXPECT_TRUE(log.startingWith("FFI ").isEmpty()) << log.lines().join('\n').toStdString();

    // The core's own text reaches the caller, logged once under the method's name.
    EXPECT_THROW(awaitTask(ffi.deleteCollection(noir.id())), native::CoreErrorReply);
    // Noir is already gone, but the local value still holds its id, which the core repeats in its
    // message.
    EXPECT_EQ(log.startingWith("FFI "),
              QStringList{"FFI deleteCollection error: Collection " + noir.id() + " not found"});
}

TEST_F(FfiCoreTest, ContactsThroughTheFacade)
{
    // Several fields are given values other than their defaults, so that the replacement below can
    // be seen to reset them.
    Contact::Fields f;
    f.type = "library";
    f.name = "Médiathèque";
    f.firstName = QString("Centre");
    f.latitude = 48.86;
    f.libraryOwnerId = 1;
    f.isActive = false;
    f.hasBook = true; // not the core's to store
    const Contact created = awaitTask(ffi.createContact(Contact(f)));
    ASSERT_TRUE(created.id().has_value());
    EXPECT_EQ(created.type(), "library");
    EXPECT_EQ(created.firstName(), "Centre");
    EXPECT_EQ(created.latitude(), 48.86);
    EXPECT_FALSE(created.isActive());
    EXPECT_FALSE(created.hasBook().has_value());

    // A whole replace: only the name and the defaults remain.
    Contact::Fields replacement;
    // The id selects the contact to replace. Everything else not set here falls back: the type to
    // "borrower", the active flag to true, the first name and latitude to nothing.
    replacement.id = created.id();
    replacement.name = "Durand";
    const Contact updated = awaitTask(ffi.updateContact(Contact(replacement)));
    EXPECT_EQ(updated.type(), "borrower");
    EXPECT_EQ(updated.firstName(), std::nullopt);
    EXPECT_EQ(updated.latitude(), std::nullopt);
    EXPECT_TRUE(updated.isActive());
    EXPECT_EQ(awaitTask(ffi.getContact(*created.id())).name(), "Durand");

    awaitTask(ffi.createContact(borrower("Aubert")));
    const auto listed = awaitTask(ffi.getContacts(1, QString("borrower")));
    ASSERT_EQ(listed.size(), 2);
    // Aubert was created after Durand yet comes first, so the list is not in order of creation.
    EXPECT_EQ(listed[0].name(), "Aubert");
    // The only library contact became a borrower through the replacement, so this filter now finds
    // nothing.
    EXPECT_TRUE(awaitTask(ffi.getContacts(std::nullopt, QString("library"))).isEmpty());

    awaitTask(ffi.deleteContact(*created.id()));
    try {
        awaitTask(ffi.getContact(*created.id()));
        // FAIL() leaves the test at once, and it throws nothing that the handler below could
        // catch.
        FAIL() << "a deleted contact was found";
    } catch (const native::CoreErrorReply& e) {
        EXPECT_EQ(e.what(), "Contact " + std::to_string(*created.id()) + " not found");
    }
    // An empty name is the core's to refuse; the failure is logged and passed on.
    EXPECT_THROW(awaitTask(ffi.createContact(borrower(""))), native::CoreErrorReply);
    // The prefix includes the method's name, which keeps the failed getContact above out of the
    // count.
    EXPECT_EQ(log.startingWith("FFI createContact error: ").size(), 1);
}

TEST_F(FfiCoreTest, LoanSettingsCountsAndReminders)
{
    const auto defaults = awaitTask(ffi.getLoanSettings());
    // The settings of a new library, before any update: 21, false and 3.
    EXPECT_EQ(defaults, (protocol::CoreLoanSettings{21, false, 3}));
    EXPECT_EQ(awaitTask(ffi.updateLoanSettings(30, true, 10)),
              (protocol::CoreLoanSettings{30, true, 10}));
    // 366 fits the wire type, so it is the core that refuses it; the next check shows that the
    // refused call changed none of the stored settings.
    EXPECT_THROW(awaitTask(ffi.updateLoanSettings(366, true, 10)), native::CoreErrorReply);
    EXPECT_EQ(awaitTask(ffi.getLoanSettings()), (protocol::CoreLoanSettings{30, true, 10}));
    // A value beyond the wire's 32 bits fails before anything is sent.
    EXPECT_THROW(awaitTask(ffi.updateLoanSettings(std::int64_t{1} << 32, true, 3)),
                 std::out_of_range);

    EXPECT_EQ(awaitTask(ffi.countReturnedLoans()), 0);
    EXPECT_EQ(awaitTask(ffi.deleteReturnedLoans()), 0);
    EXPECT_EQ(awaitTask(ffi.checkLoanReminders("fr")), 0);

    // The API client's direct calls: a loan of an unknown copy fails with the core's text.
    try {
        // Calls the native function without the facade. The first argument, 5, is the copy, as the
        // expected message shows.
        awaitTask(native::createLoan(5, 6, 0, "2024-05-01", "2024-05-22", std::nullopt));
        FAIL() << "a loan of a missing copy was made";
    } catch (const native::CoreErrorReply& e) {
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(e.what(), "Copy 5 not found");
    }
    // The refused loan must not have left an active one behind.
    EXPECT_TRUE(awaitTask(native::getAllLoans(std::string("active"))).empty());
}
