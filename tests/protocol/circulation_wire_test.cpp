// The argument bytes of the collection, contact and loan calls, as the application writes them.

#include "call_args.h"
#include "protocol/calls/collection_calls.h"
#include "protocol/calls/contact_calls.h"
#include "protocol/calls/loan_calls.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::protocol;
using vellumora::testing::callArgs;
using vellumora::testing::joinBytes;

// Numbers, counts and text lengths here take four bytes, low byte first. The ids and texts in one
// call differ, so swapped arguments would change the bytes.
TEST(CirculationWire, CollectionArgumentBytes)
{
    // No collections: the book id, then a count of zero.
    EXPECT_EQ(callArgs<UpdateBookCollections>(std::int32_t{5}, std::vector<std::string>{}),
              (Bytes{5, 0, 0, 0, 0, 0, 0, 0}));
    // The count comes first, then each text with its own length: 4 + 4 + 5 + 6 = 19 bytes.
    EXPECT_EQ(callArgs<UpdateBookCollections>(std::int32_t{5}, std::vector<std::string>{"a", "bc"}),
              (Bytes{5, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 2, 0, 0, 0, 'b', 'c'}));
    // A name without description: the text, then the absent option.
    EXPECT_EQ(callArgs<CreateCollection>(std::string("Noir"), std::nullopt),
              (Bytes{4, 0, 0, 0, 'N', 'o', 'i', 'r', 0}));
    // The collection id goes before the book id.
    EXPECT_EQ(callArgs<RemoveBookFromCollection>(std::string("ab"), std::int32_t{7}),
              (Bytes{2, 0, 0, 0, 'a', 'b', 7, 0, 0, 0}));
    // A call without arguments encodes to nothing at all, not to a zero count.
    EXPECT_TRUE(callArgs<GetAllCollections>().empty());
    // Adding or dropping a record field changes its count, so these lines fail until the
    // expectation is updated with it.
    EXPECT_EQ(CoreCollection::fieldCount, 8u);
    EXPECT_EQ(CoreCollectionBook::fieldCount, 9u);
    EXPECT_EQ(CoreCollectionDeletionPreview::fieldCount, 3u);
}

// After the count the numbers follow back to back, four bytes each with no marker between them; -1
// is four 0xFF bytes.
TEST(CirculationWire, DeletedBookIdsArriveAsOnePackedBlock)
{
    wire::VectorWriter w;
    encode(w, std::vector<std::int32_t>{3, -1});
    EXPECT_EQ(w.take(), (Bytes{2, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(CirculationWire, ContactArgumentBytes)
{
    EXPECT_EQ(callArgs<GetAllContacts>(std::nullopt, std::nullopt), (Bytes{0, 0}));
    // A present option writes 1 before its value, an absent one just 0, so this takes 1 + 4 + 1 =
    // 6 bytes.
    EXPECT_EQ(callArgs<GetAllContacts>(std::optional<std::int32_t>{3}, std::nullopt),
              (Bytes{1, 3, 0, 0, 0, 0}));
    // A new contact: id absent, the two texts, thirteen absent options, then the flag.
    CoreContact contact;
    contact.contactType = "library";
    contact.name = "X";
    contact.isActive = true;
    Bytes expected =
        joinBytes({{0x00}, {7, 0, 0, 0, 'l', 'i', 'b', 'r', 'a', 'r', 'y'}, {1, 0, 0, 0, 'X'}});
    // One absent id, two texts, thirteen options and the flag make 17 fields, which matches the
    // field count checked below.
    expected.insert(expected.end(), 13, 0x00);
    expected.push_back(0x01);
    EXPECT_EQ(callArgs<CreateContact>(contact), expected);
    EXPECT_EQ(CoreContact::fieldCount, 17u);
}

TEST(CirculationWire, LoanArgumentBytes)
{
    // Unset and an absent option both write a single zero byte, so the bytes do not tell them
    // apart.
    EXPECT_EQ(callArgs<GetAllLoans>(Unset{}, std::nullopt, Unset{}), (Bytes{0, 0, 0}));
    EXPECT_EQ(callArgs<GetAllLoans>(Unset{}, std::optional<std::string>("active"), Unset{}),
              (Bytes{0, 1, 6, 0, 0, 0, 'a', 'c', 't', 'i', 'v', 'e', 0}));
    // A date travels as ordinary text: length 10, then its characters.
    const Bytes date = {10, 0, 0, 0, '2', '0', '2', '4', '-', '0', '5', '-', '0', '1'};
    // Three numbers (12 bytes), two dates of 14 bytes and one absent option make 41 bytes.
    EXPECT_EQ(callArgs<CreateLoan>(std::int32_t{4}, std::int32_t{9}, std::int32_t{0},
                                   std::string("2024-05-01"), std::string("2024-05-01"),
                                   std::nullopt),
              joinBytes({{4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}, date, date, {0x00}}));
    // The flag takes one byte and no padding follows it, so the last number starts at offset 5 and
    // the whole is 9 bytes.
    EXPECT_EQ(callArgs<UpdateLoanSettings>(std::int32_t{21}, true, std::int32_t{3}),
              (Bytes{21, 0, 0, 0, 1, 3, 0, 0, 0}));
    EXPECT_EQ(callArgs<CheckLoanReminders>(std::string("fr")), (Bytes{2, 0, 0, 0, 'f', 'r'}));
    EXPECT_EQ(CoreLoan::fieldCount, 14u);
    EXPECT_EQ(CoreLoanSettings::fieldCount, 3u);
}
