/*
 * Holds ContactListJson::parse, which reads a whole document from text, to the behaviour of
 * Contact::fromJson, which reads one parsed object. A shared table of objects goes through both,
 * and they must either produce the same contact or refuse it with the same message. The second
 * test covers what surrounds the contacts: where the list is looked for, and when the text itself
 * is malformed.
 */
#include "models/contacts/contact_list_json.h"

#include "utils/json/json_errors.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using vellumora::Contact;
using vellumora::ContactListJson;
using vellumora::JsonParseError;
using vellumora::JsonTypeError;
using Json = nlohmann::ordered_json;

namespace {

// Contact objects that exercise every reading rule; the bulk reader must agree with
// Contact::fromJson on each, failures included.
const char* const kContactObjects[] = {
    R"({"name":"N"})",
    R"({"id":9007199254740993,"type":"library","name":"Caf\u00e9 \"q\"\n","first_name":"F",
        "email":"e@x.org","phone":"06","address":"free","street_address":"4 quai",
        "postal_code":"69007","city":"Lyon","country":"FR","latitude":45,"longitude":4.85,
        "notes":"n","user_id":7,"library_owner_id":8,"is_active":false,"has_book":true})",
    R"({"name":"N","id":null,"first_name":null,"is_active":null,"has_book":null,"latitude":null})",
    // The type: "type" first, then "contact_type", in whichever order they come.
    R"({"contact_type":"library","name":"N"})",
    R"({"contact_type":"library","type":"borrower","name":"N"})",
    R"({"type":null,"contact_type":"library","name":"N"})",
    R"({"contact_type":2,"type":"library","name":"N"})",
    R"({"name":"N","type":"library","contact_type":[1]})",
    R"({"name":"N","contact_type":null})",
    R"({"name":"N","skip":{"a":[1,{"b":"c"}]},"also":[[]],"created_at":"x"})",
    // Refused.
    R"({"name":"N","contact_type":2})",
    R"({"name":"N","type":3,"contact_type":"library"})",
    R"({})",
    R"({"name":null})",
    R"({"name":5})",
    R"({"name":"N","id":"1"})",
    R"({"name":"N","id":1.0})",
    R"({"name":"N","user_id":9223372036854775808})",
    R"({"name":"N","latitude":"48.8"})",
    R"({"name":"N","is_active":1})",
    R"({"name":"N","has_book":"yes"})",
    R"({"name":"N","email":["a"]})",
    R"("just a text")",
};

// Contact::fromJson goes first and sets the expectation: either a contact in exact or a message in
// exactError. A new row in the table is therefore checked against both readers without stating its
// result.
TEST(ContactListJson, BulkReaderAgreesWithTheSingleContactReader)
{
    for (const char* object : kContactObjects) {
        SCOPED_TRACE(object);
        std::optional<Contact> exact;
        std::string exactError;
        try {
            // Only JsonTypeError counts as a refusal, so a table row must be well-formed JSON; a
            // syntax error would escape and fail the test.
            exact = Contact::fromJson(Json::parse(object));
        } catch (const JsonTypeError& e) {
            exactError = e.what();
        }
        // The object becomes the sole list element. The bare string row gives {"contacts":["just a
        // text"]}, which must be refused, not skipped.
        const std::string document = std::string(R"({"contacts":[)") + object + "]}";
        if (exact) {
            const QList<Contact> bulk = ContactListJson::parse(document);
            ASSERT_EQ(bulk.size(), 1);
            EXPECT_EQ(bulk[0].toJson(), exact->toJson());
        } else {
            try {
                ContactListJson::parse(document);
                // Reached only when parse returns normally. The failure is not fatal, so the
                // remaining rows still run.
                ADD_FAILURE() << "bulk reader accepted what Contact::fromJson refused: "
                              << exactError;
            } catch (const JsonTypeError& e) {
                EXPECT_EQ(std::string(e.what()), exactError);
            }
        }
    }
}

TEST(ContactListJson, ReadsTheContactsListOnlyAndFailsOnMalformedText)
{
    // A list that is missing, null or of another kind gives no contacts instead of an error. The
    // name 1 under "other" would be refused inside contacts, so that part is passed over
    // unchecked. With a repeated key the last value wins: the null discards A.
    for (const char* document : {R"({})", R"({"contacts":null})", R"({"contacts":{"name":"N"}})",
                                 R"({"other":[{"name":1}]})", R"([{"name":"N"}])",
                                 R"({"contacts":[{"name":"A"}],"contacts":null})"}) {
        SCOPED_TRACE(document);
        EXPECT_TRUE(ContactListJson::parse(document).isEmpty());
    }
    const QList<Contact> contacts = ContactListJson::parse(
        R"({"total":2,"contacts":[{"name":"A"},{"name":"B","first_name":"b"}],"next":"c"})");
    ASSERT_EQ(contacts.size(), 2);
    EXPECT_EQ(contacts[1].fullName(), "b B");

    // Empty text is malformed, not an empty list. The third document ends after a complete contact
    // and still throws, so no partial list is returned.
    for (const char* document :
         {"", "{", R"({"contacts":[{"name":"N"})", R"({"contacts":[{"name":"N","id":nul}]})"}) {
        SCOPED_TRACE(document);
        EXPECT_THROW(ContactListJson::parse(document), JsonParseError);
    }
}

} // namespace
