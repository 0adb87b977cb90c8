// The contact calls through the core's C exports.

#include "circulation/circulation_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora;
using ::testing::HasSubstr;

namespace {

using ContactCalls = vellumora::testing::CirculationFixture;
using vellumora::testing::sampleLibraryContact;

// Takes contacts through creation, update, filtered listing and deletion, comparing whole records
// so that a field lost on the way shows up. Refusals are checked by their message and then by what
// is still stored. The last test ties contacts to loans: a contact can't be deleted while a copy
// is out with them, and their finished loans disappear together with them.
std::vector<std::string> names(const std::vector<protocol::CoreContact>& contacts)
{
    std::vector<std::string> out;
    for (const auto& c : contacts)
        out.push_back(c.name);
    return out;
}

} // namespace

TEST_F(ContactCalls, EveryFieldRoundTripsAndUpdateReplacesTheWholeContact)
{
    const auto created = core.call<protocol::CreateContact>(sampleLibraryContact());
    ASSERT_TRUE(created.id.has_value());
    EXPECT_NE(*created.id, 77);
    auto expected = sampleLibraryContact();
    // The id is the one field allowed to differ from the sample; all the others must come back as
    // they were sent.
    expected.id = created.id;
    EXPECT_EQ(created, expected);
    EXPECT_EQ(core.call<protocol::GetContactById>(*created.id), expected);

    // A whole replace: what the record leaves absent is cleared.
    protocol::CoreContact replacement;
    // Built from an empty record, not from the stored one. Equality with it proves that the
    // sample's other details are gone and were not merged in.
    replacement.id = created.id;
    replacement.contactType = "borrower";
    replacement.name = "Durand";
    replacement.isActive = true;
    EXPECT_EQ(core.call<protocol::UpdateContact>(replacement), replacement);
    EXPECT_EQ(core.call<protocol::GetContactById>(*created.id), replacement);
}

TEST_F(ContactCalls, ListsByNameWithTheirFilters)
{
    auto library = sampleLibraryContact(); // kept for library 1
    library.name = "bibliothèque";
    core.call<protocol::CreateContact>(library);
    auto elsewhere = sampleLibraryContact();
    elsewhere.name = "Annexe";
    elsewhere.libraryOwnerId = 2;
    core.call<protocol::CreateContact>(elsewhere);
    createContact("Zola", "Émile"); // kept for no library in particular
    createContact("Aubert");

    using Filter = std::pair<std::optional<std::int32_t>, std::optional<std::string>>;
    // The first filter is the library, the second the contact type. A contact kept for no library
    // passes each library filter: for 1 just "Annexe" (library 2) drops out, and {2, "borrower"}
    // still gives Aubert and Zola. Sorting ignores case, since by bytes "bibliothèque" would come
    // after "Zola". An unknown type gives an empty list, not an error.
    const std::vector<std::pair<Filter, std::vector<std::string>>> cases = {
        {{std::nullopt, std::nullopt}, {"Annexe", "Aubert", "bibliothèque", "Zola"}},
        {{1, std::nullopt}, {"Aubert", "bibliothèque", "Zola"}},
        {{std::nullopt, "library"}, {"Annexe", "bibliothèque"}},
        {{2, "borrower"}, {"Aubert", "Zola"}},
        {{std::nullopt, "nobody"}, {}},
    };
    for (const auto& [filter, expected] : cases)
        EXPECT_EQ(names(core.call<protocol::GetAllContacts>(filter.first, filter.second)),
                  expected);
}

TEST_F(ContactCalls, RefusesInvalidContactsAndUnknownIds)
{
    auto blank = sampleLibraryContact();
    // Blanks and tabs alone don't make a name.
    blank.name = " \t";
    EXPECT_THAT(errorOf<protocol::CreateContact>(blank), HasSubstr("needs a name"));
    auto oddType = sampleLibraryContact();
    oddType.contactType = "friend";
    EXPECT_THAT(errorOf<protocol::CreateContact>(oddType),
                HasSubstr("\"borrower\" or \"library\""));
    // Neither of the two refused contacts left a row.
    EXPECT_EQ(countRows("contacts"), 0);

    auto ghost = sampleLibraryContact();
    ghost.id = 404;
    EXPECT_THAT(errorOf<protocol::UpdateContact>(ghost), HasSubstr("Contact 404 not found"));
    // A missing id and an unknown id are separate refusals with separate messages; an update
    // without an id doesn't create a contact.
    ghost.id.reset();
    EXPECT_THAT(errorOf<protocol::UpdateContact>(ghost), HasSubstr("needs its id"));
    EXPECT_THAT(errorOf<protocol::GetContactById>(404), HasSubstr("Contact 404 not found"));
    EXPECT_THAT(errorOf<protocol::DeleteContact>(404), HasSubstr("Contact 404 not found"));

    // An invalid update leaves the stored contact as it was.
    const auto stored = createContact("Kept");
    // Copied from the stored contact with just the name emptied, so the refusal can come from
    // nothing else.
    auto broken = stored;
    broken.name = "";
    EXPECT_THAT(errorOf<protocol::UpdateContact>(broken), HasSubstr("needs a name"));
    EXPECT_EQ(core.call<protocol::GetContactById>(*stored.id), stored);
}

TEST_F(ContactCalls, AContactHoldingALentCopyCannotBeDeleted)
{
    const auto reader = createContact("Martin");
    const auto copy = addCopy(*createBook("Lent").id);
    const auto loanId = lend(copy, *reader.id);

    EXPECT_THAT(errorOf<protocol::DeleteContact>(*reader.id), HasSubstr("on loan"));
    EXPECT_EQ(
        core.call<protocol::GetAllLoans>(protocol::Unset{}, std::nullopt, protocol::Unset{}).size(),
        1u);

    // Once the copy is back the contact goes, and its loan history with it.
    core.call<protocol::ReturnLoan>(loanId);
    core.call<protocol::DeleteContact>(*reader.id);
    EXPECT_EQ(countRows("contacts"), 0);
    // The returned loan still had its row until now; deleting the contact removes it too.
    EXPECT_EQ(countRows("loans"), 0);
}
