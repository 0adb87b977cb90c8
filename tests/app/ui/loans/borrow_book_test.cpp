// Borrowing a book from a contact against the real core: a catalogued ISBN gets only a borrowed
// copy naming the lender, an unknown one a book not owned, and an ISBN changed after its look-up
// never lands the copy on the book of the old one. The outside catalogues know nothing.

#include "app/support/outside_catalogues.h"
#include "app/ui/loans/loans_fixture.h"

#include "ui/loans/borrow_sale/borrow_book_controller.h"
#include "ui/loans/contacts/contact_details_controller.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Every test starts with a lender, one catalogued book with an available copy, and a local server
// standing in for the outside catalogues. open() then makes the controller, which a test drives by
// setting or looking up an ISBN, typing a title and confirming. The outcome is read from the core
// rather than from the controller: how many books there are, and which copies have the status
// "borrowed". open() must come after SetUp, because it passes on the lender stored there.
constexpr const char* kCatalogued = "9780140449136";
// A well-formed ISBN-13 that no book from SetUp has: 9 + 3 × 7 + 8 is 38, and the check digit 2
// brings it to 40.
constexpr const char* kUnknown = "9780000000002";

class BorrowBook : public LoansTest
{
protected:
    // The base set-up comes first because the contact, the book and the copy are written through
    // what it creates. The copy is "available", so it never counts as a borrowed one.
    void SetUp() override
    {
        LoansTest::SetUp();
        serveOutsideCatalogues(catalogues_, cataloguesThread_);
        lender = storedContact({{"name", "Curie"}, {"first_name", "Marie"}});
        catalogued = createBook("Crime and Punishment", kCatalogued);
        createCopy(catalogued, {{"status", "available"}});
    }
    // Takes things down against the order they were made: the controller goes first, as it was
    // handed references to objects of the base fixture. The server must be stopped before the
    // join, which would otherwise wait for a thread that is still listening, and a thread left
    // joinable would end the program when destroyed.
    void TearDown() override
    {
        screen.reset();
        catalogues_.stop();
        if (cataloguesThread_.joinable())
            cataloguesThread_.join();
        LoansTest::TearDown();
    }
    // Fixes today as 14 March 2025, so the acquisition date of a borrowed copy can be compared as
    // plain text.
    void open()
    {
        screen = std::make_unique<BorrowBookController>(
            BorrowBookController::Deps{*books, *api, *copies, snackBars, *settings, &LoansTest::key,
                                       push(), close(), [] { return QDate(2025, 3, 14); }},
            lender);
    }
    // Leaves out copies of any other status, so the catalogued book gives an empty array until
    // something is borrowed.
    ordered_json borrowedCopies(std::int64_t bookId)
    {
        ordered_json out = ordered_json::array();
        for (const auto& copy : copiesOf(bookId)) {
            if (copy["status"] == "borrowed")
                out.push_back(copy);
        }
        return out;
    }
    // Compares the stored text exactly, without hyphens or blanks being removed; a book whose ISBN
    // is null matches nothing.
    std::optional<std::int64_t> bookWithIsbn(const char* isbn)
    {
        for (const auto& book : allBooks()) {
            if (book["isbn"] == isbn)
                return book["id"].get<std::int64_t>();
        }
        return std::nullopt;
    }

    // An empty contact until SetUp puts the stored one, with its id, in its place.
    Contact lender{Contact::Fields{}};
    std::int64_t catalogued = 0;
    std::unique_ptr<BorrowBookController> screen;

private:
    httplib::Server catalogues_;
    std::thread cataloguesThread_;
};

TEST_P(BorrowBook, ACataloguedIsbnAddsOnlyABorrowedCopyNamingTheLender)
{
    open();
    const auto before = allBooks().size();
    // The hyphens must not matter: this is kCatalogued as printed on a book, and it has to find
    // the one stored as bare digits.
    awaitTask(screen->lookUp(QStringLiteral("978-0-14-044913-6")));
    EXPECT_EQ(screen->existing().value("title"), QString("Crime and Punishment"));
    EXPECT_EQ(screen->title(), QString("Crime and Punishment"));
    // A book of the library is shown through existing(); the preview stays empty for it.
    EXPECT_TRUE(screen->preview().isEmpty());

    awaitTask(screen->confirmBorrow());
    EXPECT_EQ(closedWith, QVariantList({true}));
    EXPECT_EQ(messages.last(), QString("success: book_borrowed_success Marie"));
    EXPECT_EQ(allBooks().size(), before);
    const ordered_json borrowed = borrowedCopies(catalogued);
    ASSERT_EQ(borrowed.size(), 1u);
    EXPECT_EQ(borrowed[0]["is_temporary"], true);
    EXPECT_EQ(borrowed[0]["lender_display_name"], "Marie Curie");
    EXPECT_EQ(borrowed[0]["acquisition_date"], "2025-03-14");
    // The note names the lender by first name and id, while the display name above holds the full
    // name.
    EXPECT_EQ(borrowed[0]["notes"].get<std::string>(),
              "borrowed_from: Marie (ID: " + std::to_string(*lender.id()) + ")");
}

TEST_P(BorrowBook, AnUnknownIsbnBecomesABookNotOwnedWithThatIsbn)
{
    open();
    screen->setIsbn(QString::fromLatin1(kUnknown));
    awaitTask(screen->lookUp(screen->isbn()));
    // A look-up that finds nothing reports it but does not block borrowing; the title is then up
    // to the user.
    EXPECT_EQ(screen->errorText(), QString("book_not_found"));
    awaitTask(screen->confirmBorrow());
    // With neither a library book nor a title there is nothing to name the new book by, so
    // confirming stops and the form stays open.
    EXPECT_EQ(screen->titleError(), QString("title_required"));
    EXPECT_TRUE(closedWith.isEmpty());

    screen->setTitle(QStringLiteral("X"));
    awaitTask(screen->confirmBorrow());
    EXPECT_EQ(closedWith, QVariantList({true}));
    const auto created = bookWithIsbn(kUnknown);
    ASSERT_TRUE(created);
    EXPECT_EQ(awaitTask(books->getBook(*created)).title(), QString("X"));
    // The book is recorded as not owned, and its one copy is the borrowed one.
    EXPECT_FALSE(awaitTask(books->getBook(*created)).owned());
    EXPECT_EQ(borrowedCopies(*created).size(), 1u);
}

TEST_P(BorrowBook, AnIsbnChangedAfterItsLookUpDropsTheLibraryBook)
{
    open();
    awaitTask(screen->lookUp(QString::fromLatin1(kCatalogued)));
    ASSERT_FALSE(screen->existing().isEmpty());
    // Changing the ISBN must drop the book found for the old one at once; if it were kept,
    // confirming would add the copy to that book.
    screen->setIsbn(QString::fromLatin1(kUnknown));
    EXPECT_TRUE(screen->existing().isEmpty());
    EXPECT_TRUE(screen->preview().isEmpty());
    screen->setTitle(QStringLiteral("X"));
    awaitTask(screen->confirmBorrow());

    const auto created = bookWithIsbn(kUnknown);
    ASSERT_TRUE(created);
    EXPECT_EQ(borrowedCopies(*created).size(), 1u);
    EXPECT_TRUE(borrowedCopies(catalogued).empty()) << "the copy went to the old ISBN's book";
}

TEST_P(BorrowBook, ConfirmingACataloguedIsbnWithoutLookUpCreatesNoBook)
{
    open();
    const auto before = allBooks().size();
    // The blanks and the missing look-up are both deliberate: confirming has to find the
    // catalogued book by itself, or a second book with the typed title would appear.
    screen->setIsbn(QStringLiteral(" 9780140449136 "));
    screen->setTitle(QStringLiteral("Whatever was typed"));
    awaitTask(screen->confirmBorrow());
    EXPECT_EQ(allBooks().size(), before);
    EXPECT_EQ(borrowedCopies(catalogued).size(), 1u);
}

TEST_P(BorrowBook, NoIsbnCreatesABookWithoutOneAndAScanFillsAndLooksUp)
{
    open();
    // pushResult is what the pushed scan page answers with, here the scanned ISBN.
    pushResult = QString::fromLatin1(kCatalogued);
    awaitTask(screen->scanIsbn());
    EXPECT_EQ(pushed, QStringList({"/scan"}));
    EXPECT_EQ(screen->isbn(), QString::fromLatin1(kCatalogued));
    EXPECT_FALSE(screen->existing().isEmpty());

    // Leaving the scan without a result changes nothing.
    pushResult = QVariant();
    awaitTask(screen->scanIsbn());
    EXPECT_EQ(screen->isbn(), QString::fromLatin1(kCatalogued));

    // An emptied ISBN also lets go of the scanned book, so the title typed next makes a book of
    // its own.
    screen->setIsbn(QString());
    screen->setTitle(QStringLiteral("Handwritten"));
    awaitTask(screen->confirmBorrow());
    // Without this flag the loop would pass even when no such book had been created.
    bool found = false;
    for (const auto& book : allBooks()) {
        if (book["title"] == "Handwritten") {
            found = true;
            EXPECT_TRUE(book["isbn"].is_null()) << book.dump();
        }
    }
    EXPECT_TRUE(found);
}

TEST_P(BorrowBook, TheContactPageOpensTheFormsAndReadsTheContactAgainAfterAnEdit)
{
    ContactDetailsController details(
        ContactDetailsController::Deps{*contacts, *settings, &LoansTest::key, pushPage(), [] {}},
        lender);
    EXPECT_EQ(details.fullName(), QString("Marie Curie"));
    EXPECT_TRUE(details.canBorrow());

    // Left without saving: nothing is read again.
    awaitTask(server.put(QStringLiteral("/api/contacts/%1").arg(*lender.id()),
                         ordered_json{{"name", "Sklodowska"}}));
    // pushResult is still unset, as when the user goes back, so the page keeps the name it had
    // although the core already holds the new one.
    awaitTask(details.editContact());
    EXPECT_EQ(pushed, QStringList({"AddContactScreen"}));
    EXPECT_EQ(details.fullName(), QString("Marie Curie"));

    pushResult = true;
    awaitTask(details.editContact());
    // The request above sent a name alone, so the first name is still Marie.
    EXPECT_EQ(details.fullName(), QString("Marie Sklodowska"));

    awaitTask(details.borrowFromContact());
    EXPECT_EQ(pushed.last(), QString("BorrowBookScreen"));
    const QVariant handed = pushedArgs.last().toMap().value("contact");
    // The cast below trusts the type of the QVariant blindly, so the test must stop here if the
    // page hands over anything other than a Contact.
    ASSERT_EQ(handed.metaType(), QMetaType::fromType<Contact>());
    EXPECT_EQ(static_cast<const Contact*>(handed.constData())->id(), lender.id());

    QStringList labels;
    for (const QVariant& card : details.cards())
        labels.append(card.toMap().value("key").toString());
    // The lender has no email, phone or address, and no cards are made for them.
    EXPECT_EQ(labels, QStringList({"name", "first_name", "status"}));
}

INSTANTIATE_TEST_SUITE_P(Core, BorrowBook, kBothModes, modeName);

} // namespace
