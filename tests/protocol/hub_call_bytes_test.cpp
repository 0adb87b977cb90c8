// The argument bytes of the hub calls as the application writes them: pages, decisions, follow ids
// beyond 32 bits and the registration record, byte for byte.

#include "call_args.h"
#include "protocol/calls/hub_calls.h"

#include <gtest/gtest.h>

using namespace vellumora::protocol;
using vellumora::testing::callArgs;
using vellumora::testing::joinBytes;

namespace {

// Takes the low `size` bytes of the value, lowest first: le(3, 4) gives 3, 0, 0, 0. Higher bytes
// are dropped silently, and `size` must not exceed 8, because a shift by 64 bits is undefined.
Bytes le(std::uint64_t value, int size)
{
    Bytes out;
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}
// The cast to unsigned keeps the bit pattern, so a negative number would come out in two's
// complement: -1 as eight FF bytes.
Bytes i64(std::int64_t value)
{
    return le(static_cast<std::uint64_t>(value), 8);
}
// The length counts bytes, not characters, and no terminator follows: "FR" is 2, 0, 0, 0, 'F',
// 'R'.
Bytes text(const std::string& value)
{
    return joinBytes({le(value.size(), 4), Bytes(value.begin(), value.end())});
}

// 2147483653, six above the largest int32; forced into one it would turn into -2147483643. The
// cast comes before the shift so that the arithmetic is done in 64 bits.
constexpr std::int64_t kBeyond32 = (std::int64_t{1} << 31) + 5;

TEST(HubCallBytes, DirectoryPage)
{
    EXPECT_EQ(callArgs<HubDirectoryList>(std::int64_t{20}, std::int64_t{40},
                                         std::optional<std::string>("FR"), std::nullopt,
                                         std::optional<std::int64_t>(kBeyond32)),
              joinBytes({i64(20), i64(40), {1}, text("FR"), {0}, {1}, i64(kBeyond32)}));
    // The two text options have the same type, so only their place tells them apart: here the
    // first is absent and the second set, the reverse of the call above.
    EXPECT_EQ(callArgs<HubDirectoryList>(std::int64_t{20}, std::int64_t{0}, std::nullopt,
                                         std::optional<std::string>("dune"), std::nullopt),
              joinBytes({i64(20), i64(0), {0}, {1}, text("dune"), {0}}));
}

TEST(HubCallBytes, FollowDecisionsKeepWideIds)
{
    // The low four bytes of 2^40 are all zero, so an id cut to 32 bits would arrive as 0. The last
    // case has a small id, which still takes eight bytes, and sets the optional text.
    const struct
    {
        std::int64_t id;
        const char* decision;
        std::optional<std::string> sealed;
        Bytes bytes;
    } cases[] = {
        {kBeyond32, "reject", std::nullopt, joinBytes({i64(kBeyond32), text("reject"), {0}})},
        {std::int64_t{1} << 40, "block", std::nullopt,
         joinBytes({i64(std::int64_t{1} << 40), text("block"), {0}})},
        {7, "approve", "sealed", joinBytes({i64(7), text("approve"), {1}, text("sealed")})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(callArgs<HubDirectoryResolveFollow>(c.id, std::string(c.decision), c.sealed),
                  c.bytes)
            << c.decision;

    // Each list has its own four-byte count, and the second starts right after the last id of the
    // first.
    EXPECT_EQ(callArgs<HubDirectorySyncContacts>(std::vector<std::int64_t>{kBeyond32, 3},
                                                 std::vector<std::string>{"a", "b"}),
              joinBytes({le(2, 4), i64(kBeyond32), i64(3), le(2, 4), text("a"), text("b")}));
    EXPECT_EQ(
        callArgs<HubDirectoryResolveBorrowRequest>(kBeyond32, std::string("reject"), std::nullopt),
        joinBytes({i64(kBeyond32), text("reject"), {0}}));
    // The option holds an int32, so 30 takes four bytes after its presence byte, while the id
    // before it takes eight.
    EXPECT_EQ(callArgs<HubDirectoryResolveBorrowRequest>(std::int64_t{7}, std::string("accept"),
                                                         std::optional<std::int32_t>{30}),
              joinBytes({i64(7), text("accept"), {1}, le(30, 4)}));
}

TEST(HubCallBytes, RegistrationSendsTheDescriptionAbsent)
{
    // The optional fields not assigned below stay empty, and each must still send its zero byte to
    // keep later fields in place.
    CoreRegisterParams p;
    p.nodeId = "n";
    p.displayName = "Moulin";
    p.bookCount = 3;
    p.isListed = true;
    p.requiresApproval = false;
    p.acceptFrom = "all";
    p.locationCountry = "FR";
    p.allowBorrowing = true;
    const Bytes absent{0};
    // The 1 and 0 after the book count are the two flags themselves, while the 1 before "FR" is a
    // presence byte; the last single 1 is allowBorrowing. Bytes(9, 0) needs its parentheses: with
    // braces it would be the two bytes 9 and 0 instead of nine zeros.
    EXPECT_EQ(callArgs<HubDirectoryRegister>(p),
              joinBytes({text("n"),
                         text("Moulin"),
                         le(3, 4),
                         {1},
                         {0},
                         text("all"),
                         absent /*description*/,
                         {1},
                         text("FR"),
                         absent /*city*/,
                         {1},
                         // key, website, device model and fingerprint, version, relay address,
                         // mailbox, write token, avatar
                         Bytes(9, 0)}));
}

} // namespace
