// The contact form: its checks and the record it saves, and edits against the real core that
// keep what the form does not show.

#include "app/ui/loans/loans_fixture.h"

#include "ui/loans/contacts/add_contact_controller.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Drives the contact form the way its page does: fields are set on the controller, then either
// validate() or record() is called directly, or saveContact() carries the values through to the
// repository. The fixture collects what the controller sends back, snack bar texts in messages and
// the closing value in closedWith, and the stored contact is read again to see what arrived. Each
// test builds its own form from an optional contact: none means a new contact, one means an edit
// of it.
class ContactForm : public LoansTest
{
protected:
    std::unique_ptr<AddContactController> form(std::optional<Contact> contact,
                                               std::optional<qint64> libraryId = 3)
    {
        // The library id comes from a coroutine lambda, which reads libraryId out of the closure
        // itself, so that callback has to stay alive until its task is done.
        return std::make_unique<AddContactController>(
            AddContactController::Deps{
                *contacts,
                [libraryId]() -> QCoro::Task<std::optional<qint64>> { co_return libraryId; },
                snackBars, &LoansTest::key, close()},
            std::move(contact));
    }
};

// Typing leaves the errors alone; validate() fills them for both fields in one go, which the last
// row shows by expecting two errors at once.
TEST_P(ContactForm, ChecksRunOnSaveAndOnlyAnEmptyNameOrAnEmailWithoutAtSignStopIt)
{
    const struct
    {
        QString name;
        QString email;
        QString nameError;
        // The email check looks for the sign and no further, so "a@" passes while "marie" is
        // stopped.
        QString emailError;
    } cases[] = {
        {"", "", "contact_name_required", ""},
        {"   ", "", "", ""}, // blanks are a name, saved as typed
        {"Curie", "marie", "", "contact_email_invalid"},
        {"Curie", "a@", "", ""},
        {"", "marie", "contact_name_required", "contact_email_invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.name + "/" + c.email).toStdString());
        auto f = form(std::nullopt);
        f->setField("name", c.name);
        f->setField("email", c.email);
        EXPECT_TRUE(f->errors().isEmpty()) << "nothing is checked while typing";
        // A row is valid when both of its expected errors are empty, so the result needs no column
        // of its own.
        EXPECT_EQ(f->validate(), c.nameError.isEmpty() && c.emailError.isEmpty());
        EXPECT_EQ(f->errors().value("name").toString(), c.nameError);
        EXPECT_EQ(f->errors().value("email").toString(), c.emailError);
    }
}

// Calls record() without saving, so the library id is the argument given here and the one from
// form() plays no part.
TEST_P(ContactForm, TheRecordHoldsEveryKeyInOrderWithEmptyTextsAsNull)
{
    auto f = form(std::nullopt);
    f->setField("name", "Curie");
    f->setField("city", "Paris");
    // Comparing the dumped text pins the order of the keys as well as their values, since
    // ordered_json writes keys in the order they were inserted.
    EXPECT_EQ(f->record(3).dump(), ordered_json({{"type", "borrower"},
                                                 {"name", "Curie"},
                                                 {"first_name", nullptr},
                                                 {"email", nullptr},
                                                 {"phone", nullptr},
                                                 {"street_address", nullptr},
                                                 {"postal_code", nullptr},
                                                 {"city", "Paris"},
                                                 {"country", nullptr},
                                                 {"notes", nullptr},
                                                 {"library_owner_id", 3},
                                                 {"is_active", true}})
                                       .dump());
    EXPECT_TRUE(f->record(std::nullopt)["library_owner_id"].is_null());

    // A library keeps its type; its first name is hidden and goes back as it was.
    Contact::Fields library{
        .type = "library", .name = "Parc", .firstName = "Hidden", .isActive = false};
    auto edit = form(Contact(library));
    EXPECT_TRUE(edit->editing());
    EXPECT_FALSE(edit->showFirstName());
    const ordered_json record = edit->record(std::nullopt);
    EXPECT_EQ(record["type"], "library");
    EXPECT_EQ(record["first_name"], "Hidden");
    // The contact came in with isActive false, yet its record says true: the form does not carry
    // the old flag over.
    EXPECT_EQ(record["is_active"], true);
}

TEST_P(ContactForm, ANewContactIsStoredAndTheFormClosesWithTrue)
{
    // No library is known here, and the save must still go through.
    auto f = form(std::nullopt, std::nullopt);
    f->setField("name", "Curie");
    f->setField("first_name", "Marie");
    f->setField("email", "marie@example.org");
    awaitTask(f->saveContact());
    EXPECT_EQ(closedWith, QVariantList({true}));
    EXPECT_EQ(messages.last(), QString("success: contact_created"));
    const QList<Contact> stored = awaitTask(contacts->getContacts());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].fullName(), QString("Marie Curie"));
    EXPECT_EQ(stored[0].email(), QString("marie@example.org"));
    // A field never filled is stored as no value, not as an empty text.
    EXPECT_FALSE(stored[0].phone());
}

// Stores a contact with values the form has no part in, such as the coordinates and the user id,
// changes two fields and reads the contact back; a save that replaced the whole record would lose
// the rest.
TEST_P(ContactForm, AnEditChangesOnlyWhatTheFormSendsAndKeepsTheRest)
{
    const Contact stored = storedContact({{"name", "Curie"},
                                          {"first_name", "Marie"},
                                          {"phone", "01 02"},
                                          {"address", "Quai 4, Lyon"},
                                          {"latitude", 45.75},
                                          {"longitude", 4.85},
                                          {"user_id", 7},
                                          {"notes", "Prefers mornings"}});
    // The id is dereferenced for the second read below, so the test has to stop here without one.
    ASSERT_TRUE(stored.id());
    auto f = form(stored);
    // The free address stands in for the missing street address.
    EXPECT_EQ(f->fields().value("street_address"), QString("Quai 4, Lyon"));
    f->setField("phone", "06 07");
    f->setField("notes", "");
    awaitTask(f->saveContact());
    EXPECT_EQ(messages.last(), QString("success: contact_updated"));
    EXPECT_EQ(closedWith, QVariantList({true}));

    const Contact after = awaitTask(contacts->getContact(*stored.id()));
    EXPECT_EQ(after.phone(), QString("06 07"));
    EXPECT_FALSE(after.notes()) << "a cleared field is cleared";
    EXPECT_EQ(after.firstName(), QString("Marie"));
    EXPECT_EQ(after.address(), QString("Quai 4, Lyon"));
    // The prefilled text now reads back as the street address, while the free address it came from
    // is still there.
    EXPECT_EQ(after.streetAddress(), QString("Quai 4, Lyon"));
    EXPECT_EQ(after.latitude(), 45.75);
    EXPECT_EQ(after.longitude(), 4.85);
    EXPECT_EQ(after.userId(), 7);
}

TEST_P(ContactForm, AFailedSaveKeepsTheFormOpenAndFilled)
{
    // No stored contact has this id, so the form opens as an edit whose update the core refuses.
    Contact::Fields gone{.id = 987654, .name = "Gone"};
    auto f = form(Contact(gone));
    f->setField("phone", "06 07");
    awaitTask(f->saveContact());
    EXPECT_TRUE(closedWith.isEmpty());
    // The flag has to fall back after a failure too, or the form would stay busy.
    EXPECT_FALSE(f->saving());
    // An update that fails uses the same message key as a failed creation; the text after the
    // colon is the error's own, so only the prefix is compared.
    EXPECT_TRUE(messages.last().startsWith("error: error_creating_contact: "))
        << messages.last().toStdString();
    EXPECT_EQ(f->fields().value("phone"), QString("06 07"));
}

INSTANTIATE_TEST_SUITE_P(Core, ContactForm, kBothModes, modeName);

} // namespace
