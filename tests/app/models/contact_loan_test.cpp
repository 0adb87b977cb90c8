/*
 * Checks how Contact, Loan and BorrowedCopyDisplay read JSON and derive the values shown to a
 * user. Key rules are tested through fromJson and toJson, while names, addresses and the returned
 * state are tested on models built straight from a Fields struct. BorrowedCopyDisplay takes lender
 * and due date from a book map and falls back to the wording of its notes. Many cases are table
 * rows, with SCOPED_TRACE adding row text to a failure.
 */
#include "models/contacts/borrowed_copy_display.h"
#include "models/contacts/contact.h"
#include "models/contacts/loan.h"

#include "utils/json/json_errors.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vellumora;
using Json = nlohmann::ordered_json;

namespace {

TEST(Contact, TypeComesFromTypeThenContactType)
{
    // A null type counts as absent and lets contact_type decide; with neither key the result is
    // "borrower".
    const struct
    {
        const char* json;
        const char* type;
    } cases[] = {
        {R"({"name":"N","contact_type":"library"})", "library"},
        {R"({"name":"N","type":"borrower","contact_type":"library"})", "borrower"},
        {R"({"name":"N","type":null,"contact_type":"library"})", "library"},
        {R"({"name":"N"})", "borrower"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Contact::fromJson(Json::parse(c.json)).type(), c.type);
    }
    // Kinds are not converted: 1 is no bool and "48.8" is no latitude.
    for (const char* bad : {R"({"name":"N","contact_type":2})", R"({"name":5})", R"({})",
                            R"({"name":"N","latitude":"48.8"})", R"({"name":"N","is_active":1})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Contact::fromJson(Json::parse(bad)), JsonTypeError);
    }
}

TEST(Contact, OptionalKeysAreWrittenOnlyWhenKnown)
{
    const Contact fresh = Contact::fromJson(Json::parse(R"({"name":"Lee"})"));
    EXPECT_TRUE(fresh.isActive());
    const Json j = fresh.toJson();
    EXPECT_FALSE(j.contains("id"));
    EXPECT_FALSE(j.contains("has_book"));
    EXPECT_TRUE(j["is_active"].get<bool>());
    EXPECT_EQ(j.begin().key(), "type");
    // The 18 keys of the full object below, less id and has_book. The other fields are written
    // even though this contact has no value for them.
    EXPECT_EQ(j.size(), 16u);

    // The keys stand in the order toJson writes them; ordered_json equality depends on it, so
    // moving one here or there breaks the comparison.
    const Json full = Json::parse(R"({"id":4,"type":"library","name":"Lee","first_name":"Ann",
        "email":"a@x","phone":"1","address":"free","street_address":"1 Rd","postal_code":"75001",
        "city":"Paris","country":"FR","latitude":48.5,"longitude":2.25,"notes":"n","user_id":8,
        "library_owner_id":1,"is_active":false,"has_book":true})");
    EXPECT_EQ(Contact::fromJson(full).toJson(), full);
}

TEST(Contact, NamesAndAddress)
{
    const auto contact = [](std::optional<QString> first, QString name) {
        return Contact(Contact::Fields{.name = std::move(name), .firstName = std::move(first)});
    };
    EXPECT_EQ(contact("Ann", "Lee").fullName(), "Ann Lee");
    EXPECT_EQ(contact("", "Lee").fullName(), "Lee");
    EXPECT_EQ(contact(std::nullopt, "Lee").fullName(), "Lee");
    // Without a name the full name is empty, even though a first name is set.
    EXPECT_EQ(contact("Ann", "").fullName(), "");
    // The display name is the first name alone, and an empty one gives way to the name.
    EXPECT_EQ(contact("Ann", "Lee").displayName(), "Ann");
    EXPECT_EQ(contact("", "Lee").displayName(), "Lee");

    // One filled structured part is enough to set the free address aside, as the city does in the
    // first row. Empty parts are skipped without leaving a stray comma: the blank postal code
    // still gives "1 Rd, Paris". The free text is used only when the structured parts are empty.
    const struct
    {
        Contact::Fields fields;
        const char* expected;
    } addresses[] = {
        {{.address = "free", .city = "Paris", .country = "France"}, "Paris, France"},
        {{.address = "free", .streetAddress = "1 Rd", .postalCode = "", .city = "Paris"},
         "1 Rd, Paris"},
        {{.address = "12 rue X", .streetAddress = "", .city = ""}, "12 rue X"},
        {{}, ""},
    };
    for (const auto& a : addresses) {
        SCOPED_TRACE(a.expected);
        EXPECT_EQ(Contact(a.fields).formattedAddress(), a.expected);
    }
}

// Holds every required key plus an empty cover_url and an isbn, the pair that decides the cover.
const char* const kLoan = R"({"id":1,"copy_id":2,"contact_id":3,"library_id":4,
    "loan_date":"2024-05-01","due_date":"2024-05-15","return_date":null,"status":"active",
    "notes":null,"contact_name":"Ann","book_title":"T","book_id":9,
    "cover_url":"","isbn":"978"})";

TEST(Loan, ReadsWritesAndResolvesItsCover)
{
    const Loan loan = Loan::fromJson(Json::parse(kLoan));
    const Json j = loan.toJson();
    EXPECT_FALSE(j.contains("cover_url"));
    EXPECT_FALSE(j.contains("isbn"));
    // Of the 14 keys read, cover_url and isbn are not written back, which leaves 12.
    EXPECT_EQ(j.size(), 12u);
    EXPECT_EQ(Loan::fromJson(j).toJson(), j);
    // The empty cover_url counts as no cover, so the address is built from the isbn. It has to be
    // asked of the loan first read, as the JSON written from it no longer carries the isbn.
    ASSERT_TRUE(loan.resolvedCoverUrl());
    EXPECT_TRUE(loan.resolvedCoverUrl()->endsWith("/b/isbn/978-M.jpg?default=false"));

    // The dates "a" and "b" are accepted, so reading does not parse them. With neither cover_url
    // nor isbn there is no cover to resolve.
    const Loan bare = Loan::fromJson(Json::parse(R"({"id":1,"copy_id":2,"contact_id":3,
        "library_id":4,"loan_date":"a","due_date":"b","status":"active"})"));
    EXPECT_EQ(bare.contactName(), "");
    EXPECT_EQ(bare.bookTitle(), "");
    EXPECT_FALSE(bare.resolvedCoverUrl());
}

TEST(Loan, RequiredKeysAndKinds)
{
    for (const char* key :
         {"id", "copy_id", "contact_id", "library_id", "loan_date", "due_date", "status"}) {
        SCOPED_TRACE(key);
        // Parsed again for each key so that earlier removals do not add up.
        Json j = Json::parse(kLoan);
        j.erase(key);
        EXPECT_THROW(Loan::fromJson(j), JsonTypeError);
    }
    Json j = Json::parse(kLoan);
    j["copy_id"] = "2";
    EXPECT_THROW(Loan::fromJson(j), JsonTypeError);
}

TEST(Loan, IsReturned)
{
    // Either sign is enough: the status "returned" or a return date that is present. The QString()
    // row shows that presence counts, not content, since an optional holding an empty string is
    // still set.
    const struct
    {
        std::optional<QString> returnDate;
        const char* status;
        bool expected;
    } cases[] = {
        {std::nullopt, "returned", true},
        {QStringLiteral("2024-05-10"), "active", true},
        {QString(), "active", true},
        {std::nullopt, "active", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const Loan loan(Loan::Fields{.returnDate = c.returnDate, .status = c.status});
        EXPECT_EQ(loan.isReturned(), c.expected);
    }
}

TEST(BorrowedCopyDisplay, RecoversLenderAndDueDateFromNotes)
{
    // Each field falls back on its own: with a lender key but no due date key, Zoe is kept and
    // 2024-01-01 comes from the notes. The colon after the opening words is optional, spaces
    // around the name are trimmed, and the match is case-sensitive. The date is taken as written,
    // so "30/06" stays as it is.
    const struct
    {
        const char* json;
        const char* lender;
        const char* due;
    } cases[] = {
        {R"({"notes":"Emprunté de Marie jusqu'au 2024-06-30"})", "Marie", "2024-06-30"},
        {R"({"notes":"Borrowed from Paul"})", "Paul", ""},
        {R"({"notes":"Emprunté à: Jean Dupont  jusqu'au 30/06"})", "Jean Dupont", "30/06"},
        {R"({"notes":"Borrowed from:   Ann  "})", "Ann", ""},
        // "." stops at a line end and the end anchor is the end of the whole text.
        {R"({"notes":"Borrowed from Paul\nreturn soon"})", "", ""},
        {R"({"notes":"Borrowed from Paul\n"})", "", ""},
        {R"({"notes":"borrowed from Paul"})", "", ""},
        {R"({"lender_display_name":"Zoe","notes":"Borrowed from Paul jusqu'au 2024-01-01"})", "Zoe",
         "2024-01-01"},
        {R"({"lender_display_name":"Zoe","borrow_due_date":"2025-01-01",
             "notes":"jusqu'au 2024-01-01"})",
         "Zoe", "2025-01-01"},
        {R"({"lender_display_name":null,"borrow_due_date":null,"notes":null})", "", ""},
        {R"({})", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto d = BorrowedCopyDisplay::fromBookMap(Json::parse(c.json));
        EXPECT_EQ(d.lenderDisplayName(), QString::fromUtf8(c.lender));
        // QString treats null and empty as equal, so an expected "" does not tell which of the two
        // is returned.
        EXPECT_EQ(d.borrowDueDate(), QString::fromUtf8(c.due));
    }
    // Null notes are accepted above, but notes of another kind are an error, not a missing value.
    EXPECT_THROW(BorrowedCopyDisplay::fromBookMap(Json::parse(R"({"notes":5})")), JsonTypeError);
}

} // namespace
