// The loans pages and the loan dialog drawn offscreen over the real core: the forms check and
// save, the contact page shows a library as such, the borrowing page shows what the library
// holds, the sale page refuses a bad price, and the dialog lends only once something is chosen
// and adds the borrower it has not.

#include "app/ui/loans/loans_fixture.h"

#include "ui/loans/borrow_sale/borrow_book_controller.h"
#include "ui/loans/borrow_sale/record_sale_controller.h"
#include "ui/loans/contacts/add_contact_controller.h"
#include "ui/loans/contacts/contact_details_controller.h"
#include "ui/loans/lists/loan_dialog_controller.h"

#include <QQmlComponent>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Runs each test on the LoansTest fixture with the parameter from the instantiation at the end.
// Tests that open the dialog keep its controller themselves, while `window` belongs to the fixture
// and lives longer than their local variables.
class LoansScene : public LoansTest
{
protected:
    // The loan dialog open over `state` in a window of its own, once it has loaded; the window's
    // "result" is what it closed with ("pending" until then).
    void openLoanDialog(LoanDialogController* state)
    {
        scene = std::make_unique<ViewScene>(*settings);
        QQmlComponent component(scene->engine());
        // The dialog opens itself as soon as it is complete. `result` starts as "pending" so that
        // any value it finishes with, even false, can be told from not having closed. The URL
        // passed along only gives the inline text a base and a name for error messages.
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Vellumora.Ui
            ApplicationWindow {
                id: scene
                width: 400; height: 700; visible: true
                property LoanDialogController dialogState
                property var result: "pending"
                LoanDialog {
                    controller: scene.dialogState
                    Component.onCompleted: open()
                    onFinished: value => scene.result = value
                }
            }
        )",
                          QUrl::fromLocalFile(path("Dialog.qml")));
        // The controller goes in as an initial property, so it is already set when the dialog
        // completes and opens. If the QML does not compile the cast gives null, and the assertion
        // below prints the reason.
        window.reset(qobject_cast<QQuickWindow*>(
            component.createWithInitialProperties({{"dialogState", QVariant::fromValue(state)}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        // Loading is asynchronous, so the items that depend on the loaded people can be looked for
        // only after it ends.
        ASSERT_TRUE(waitUntil([&] { return !state->loading(); }));
        settle();
    }
    QString textOf(const char* name) const
    {
        QQuickItem* item = shown(name);
        // A missing item gives a text with its name in it, so a failed comparison says which item
        // was not there instead of showing an empty text.
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
};

TEST_P(LoansScene, TheContactFormShowsItsChecksAndSaves)
{
    showPage(
        "AddContactScreen",
        new AddContactController(
            AddContactController::Deps{
                *contacts, []() -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; },
                snackBars, &LoansTest::key, close()},
            std::nullopt));
    // The page holds the controller now, so the test takes it back from there to read the errors.
    auto* form = qobject_cast<AddContactController*>(routePage->controller());
    EXPECT_EQ(textOf("pageTitle"), QString("add_contact_title"));
    ASSERT_NE(shown("contactFirstNameField"), nullptr);
    // The first save is tried on an empty form, where the missing name is what gets refused.
    click("saveContactButton");
    EXPECT_EQ(form->errors().value("name"), QString("contact_name_required"));
    type("contactEmailField", QStringLiteral("marie"));
    click("saveContactButton");
    EXPECT_EQ(form->errors().value("email"), QString("contact_email_invalid"));
    // Neither of the two refused saves may have closed the page.
    EXPECT_TRUE(closedWith.isEmpty());
    type("contactNameField", QStringLiteral("<b>Curie</b>"));
    // The check on the address is a loose one: "marie" is refused for lack of an @, but "a@"
    // passes and is stored as typed.
    type("contactEmailField", QStringLiteral("a@"));
    click("saveContactButton");
    // Saving runs through the core and ends later; the page closing is the sign that the contact
    // is stored and can be read back.
    ASSERT_TRUE(waitUntil([&] { return !closedWith.isEmpty(); }));
    const QList<Contact> stored = awaitTask(contacts->getContacts());
    ASSERT_EQ(stored.size(), 1);
    // The markup comes back exactly as typed, neither stripped nor escaped.
    EXPECT_EQ(stored[0].name(), QString("<b>Curie</b>"));
    EXPECT_EQ(stored[0].email(), QString("a@"));
}

TEST_P(LoansScene, ALibraryContactIsPurpleAndWithoutBorrowingHasNoBorrowButton)
{
    // The preference has to be written before loadSettings reads it, and both come before the page
    // is drawn, or the borrow button would be judged by the old value.
    prefs().set(QStringLiteral("canBorrowBooks"), false);
    awaitTask(settings->loadSettings());
    const Contact library = storedContact(
        {{"name", "Bibliothèque du Parc"}, {"type", "library"}, {"address", "Quai 4, Lyon"}});
    showPage("ContactDetailsScreen",
             new ContactDetailsController(ContactDetailsController::Deps{*contacts, *settings,
                                                                         &LoansTest::key,
                                                                         pushPage(), [] {}},
                                          library));
    EXPECT_EQ(textOf("contactFullName"), QString("Bibliothèque du Parc"));
    EXPECT_EQ(textOf("contactRoleLabel"), QString("role_library"));
    ASSERT_NE(shown("contactAvatar"), nullptr);
    // Compared as colours rather than as text, so the way the value is written does not matter.
    EXPECT_EQ(shown("contactAvatar")->property("color").value<QColor>(), QColor("#8E24AA"));
    EXPECT_EQ(shown("borrowFromContactButton"), nullptr);
    EXPECT_EQ(textOf("contactCardValue_address"), QString("Quai 4, Lyon"));
    EXPECT_EQ(textOf("contactCardValue_status"), QString("status_active"));
    // Plain text makes a name that contains markup appear as it was typed instead of being
    // rendered.
    EXPECT_EQ(shown("contactFullName")->property("textFormat").toInt(), Qt::PlainText);
}

TEST_P(LoansScene, TheBorrowPageShowsTheBookTheLibraryHolds)
{
    // The book and a copy of it are in the library before the page opens, so the ISBN typed below
    // is one the library already holds.
    const auto book = createBook("Crime and Punishment", "9780140449136");
    createCopy(book, {{"status", "available"}});
    const Contact lender = storedContact({{"name", "Curie"}, {"first_name", "Marie"}});
    showPage(
        "BorrowBookScreen",
        new BorrowBookController(
            BorrowBookController::Deps{*books, *api, *copies, snackBars, *settings, &LoansTest::key,
                                       push(), close(), [] { return QDate::currentDate(); }},
            lender));
    // The lender is stored as Marie Curie, but the page shows the first name alone.
    EXPECT_EQ(textOf("lenderName"), QString("Marie"));
    // Checked before the search, so that the alert appearing later can only come from the search.
    EXPECT_EQ(shown("existingBookAlert"), nullptr);
    type("borrowIsbnField", QStringLiteral("9780140449136"));
    click("searchIsbnButton");
    ASSERT_TRUE(waitUntil([&] { return shown("existingBookAlert") != nullptr; }));
    QQuickItem* title = shown("borrowTitleFieldBoxInput");
    ASSERT_NE(title, nullptr);
    // Nobody typed this title: the search filled it in from the book found under the ISBN.
    EXPECT_EQ(title->property("text").toString(), QString("Crime and Punishment"));
    click("confirmBorrowButton");
    ASSERT_TRUE(waitUntil([&] { return !closedWith.isEmpty(); }));
    // The page closes with true, which tells whoever opened it that the borrowing went through.
    EXPECT_EQ(closedWith.first(), QVariant(true));
}

TEST_P(LoansScene, TheSalePageRefusesABadPriceAndTurnsIntoItsErrorWithoutCommerce)
{
    // The copy costs 12.5 and the book 15, so the two prices can be told apart: the field starts
    // with the copy's price as it is, and the hint shows both with two decimals.
    Copy::Fields copy;
    copy.id = 12;
    copy.price = 12.5;
    auto* controller = new RecordSaleController(
        RecordSaleController::Deps{*api, *settings, snackBars, &LoansTest::key, close(), [] {},
                                   [] { return QDate(2024, 3, 5); }},
        Copy(copy), Book::fromJson({{"title", "Le Rouge et le Noir"}, {"price", 15}}));
    showPage("RecordSaleScreen", controller);
    EXPECT_EQ(textOf("saleBookTitle"), QString("Le Rouge et le Noir"));
    EXPECT_EQ(textOf("salePriceFieldBoxInput"), QString("12.5"));
    EXPECT_EQ(textOf("salePriceHint"), QString("copy_price: 12.50 EUR | book_price: 15.00 EUR"));
    EXPECT_EQ(textOf("saleDateText"), QString("Mar 5, 2024"));
    type("salePriceField", QStringLiteral("nan"));
    click("confirmSaleButton");
    EXPECT_EQ(controller->priceError(), QString("invalid_sale_price"));
    EXPECT_TRUE(closedWith.isEmpty());

    // Commerce is switched off while the page is already open, and the page must follow the
    // setting without being opened again.
    awaitTask(settings->setCommerceEnabled(false));
    settle();
    EXPECT_NE(shown("commerceDisabled"), nullptr);
    EXPECT_EQ(textOf("commerceDisabled"), QString("commerce_module_disabled"));
    EXPECT_EQ(textOf("pageTitle"), QString("error"));
}

TEST_P(LoansScene, TheLoanDialogLendsOnlyOnceSomeoneIsChosen)
{
    storedContact({{"name", "Curie"}, {"first_name", "Marie"}});
    auto dialogState =
        std::make_unique<LoanDialogController>(*contacts, [this] { return api->getPeers(); });
    openLoanDialog(dialogState.get());
    ASSERT_NE(shown("loanRecipientPicker"), nullptr);
    // Someone can already be lent to, so the form for a new borrower stays away.
    EXPECT_EQ(shown("newBorrower"), nullptr);
    // Being the only contact is not enough: nobody is chosen in advance, and the button stays
    // disabled until select() is called.
    EXPECT_FALSE(shown("loanDialogLend")->property("enabled").toBool());
    dialogState->select(0);
    settle();
    EXPECT_EQ(textOf("loanRecipientChosen"), QString("Marie Curie"));
    ASSERT_TRUE(shown("loanDialogLend")->property("enabled").toBool());
    click("loanDialogLend");
    // The dialog reports through its finished signal, so the test waits for `result` to leave
    // "pending" before comparing it.
    ASSERT_TRUE(waitUntil([&] { return window->property("result") != QVariant("pending"); }));
    EXPECT_EQ(window->property("result"), QVariant(true));
    // The window still uses the controller, which is a local of this test and goes away with it,
    // so the window has to be destroyed first.
    window.reset();
}

// With nobody to lend to, the dialog takes a name: the borrower is saved and chosen.
TEST_P(LoansScene, TheLoanDialogAddsTheBorrowerItHasNot)
{
    auto dialogState =
        std::make_unique<LoanDialogController>(*contacts, [this] { return api->getPeers(); });
    openLoanDialog(dialogState.get());
    ASSERT_NE(shown("noBorrowersFound"), nullptr);
    EXPECT_EQ(shown("loanRecipientPicker"), nullptr);
    // Adding with an empty name saves nothing and shows the error at the field, while the form
    // stays open for another try.
    click("newBorrowerAdd");
    ASSERT_NE(shown("newBorrowerNameBox"), nullptr);
    EXPECT_EQ(shown("newBorrowerNameBox")->property("error").toString(),
              QString("contact_name_required"));
    type("newBorrowerName", QStringLiteral("Margaret Dashwood"));
    click("newBorrowerAdd");
    // The picker replaces the form only once the list has someone in it, so its appearance means
    // the save has ended.
    ASSERT_TRUE(waitUntil([&] { return shown("loanRecipientPicker") != nullptr; }));
    EXPECT_EQ(shown("newBorrower"), nullptr);
    // The new borrower is chosen without a call to select(), and the lend button is enabled at
    // once.
    EXPECT_EQ(textOf("loanRecipientChosen"), QString("Margaret Dashwood"));
    EXPECT_TRUE(shown("loanDialogLend")->property("enabled").toBool());
    // Asking for the type "borrower" also proves which type the dialog gave the contact it saved.
    const QList<Contact> saved =
        awaitTask(contacts->getContacts(std::nullopt, QStringLiteral("borrower")));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].name(), QString("Margaret Dashwood"));
    // As in the test above, the window must go before the local controller it refers to.
    window.reset();
}

// Each test above runs once, with the parameter true, and modeName supplies the ending of its
// name. Without this line GoogleTest would have no parameter to run them with.
INSTANTIATE_TEST_SUITE_P(Core, LoansScene, ::testing::Values(true), modeName);

} // namespace
