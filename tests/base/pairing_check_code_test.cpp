/*
 * Checks the short code that two pairing sides compare, the commitment to the joining side's keys
 * and nonce, and the comparison of keys. Fixed blocks stand in for real keys and nonces, so the
 * outcomes do not vary by chance from run to run. Each test changes one part at a time, or its
 * length, and looks at what the result does.
 */
#include "base/pairing_check_code.h"

#include <gmock/gmock.h>

#include <array>
#include <set>

using namespace vellumora::base;

namespace {

using Block = std::array<std::uint8_t, 32>;

// Blocks with different first bytes differ in that byte alone, unless the fill is changed too.
Block blockOf(std::uint8_t first, std::uint8_t fill = 0x11)
{
    Block block;
    block.fill(fill);
    block[0] = first;
    return block;
}

// The six parts start with six different bytes, so mixing up any two of them changes the input.
struct Pairing
{
    Block joinerEd = blockOf(0x01), joinerX = blockOf(0x02), joinerNonce = blockOf(0x03);
    Block offererEd = blockOf(0xf0), offererX = blockOf(0xf1), offererNonce = blockOf(0xf2);

    std::string code() const
    {
        return pairingCheckCode({joinerEd, joinerX, joinerNonce},
                                {offererEd, offererX, offererNonce});
    }
};

} // namespace

TEST(PairingCheckCode, SixDigitsInTwoGroupsThatEveryKeyAndNonceChanges)
{
    const Pairing pairing;
    const auto code = pairing.code();
    EXPECT_THAT(code, ::testing::MatchesRegex("[0-9]{3} [0-9]{3}"));
    EXPECT_EQ(pairing.code(), code);

    // Something in between that answered either side with a key or a nonce of its own shows up
    // as another code; so do the two sides' parts swapped.
    std::set<std::string> codes = {code};
    // The changed byte lies past the first one, the only byte in which the parts differ, and goes
    // from 0x11 to 0x51.
    for (Block Pairing::*part : {&Pairing::joinerEd, &Pairing::joinerX, &Pairing::joinerNonce,
                                 &Pairing::offererEd, &Pairing::offererX, &Pairing::offererNonce}) {
        Pairing changed = pairing;
        (changed.*part)[5] ^= 0x40;
        codes.insert(changed.code());
    }
    Pairing swapped = pairing;
    std::swap(swapped.joinerNonce, swapped.offererNonce);
    codes.insert(swapped.code());
    // One original code, six with a changed part and one with swapped nonces; any two alike would
    // leave fewer than eight in the set.
    EXPECT_EQ(codes.size(), 8u);
}

TEST(PairingCheckCode, TheCommitmentBindsTheJoiningKeysToItsNonce)
{
    const Pairing pairing;
    const auto commitment =
        pairingCommitment(pairing.joinerEd, pairing.joinerX, pairing.joinerNonce);
    // Without this check, two empty results would pass as equal below.
    ASSERT_TRUE(commitment);
    EXPECT_EQ(pairingCommitment(pairing.joinerEd, pairing.joinerX, pairing.joinerNonce),
              commitment);
    // Each call replaces one of the three parts with the offerer's.
    for (const auto& other :
         {pairingCommitment(pairing.joinerEd, pairing.joinerX, pairing.offererNonce),
          pairingCommitment(pairing.offererEd, pairing.joinerX, pairing.joinerNonce),
          pairingCommitment(pairing.joinerEd, pairing.offererX, pairing.joinerNonce)})
        EXPECT_NE(other, commitment);
}

TEST(PairingCheckCode, PartsOfTheWrongSizeGiveNothing)
{
    const Block block = blockOf(1);
    // One byte short of the 32 that a key or nonce has.
    const std::array<std::uint8_t, 31> shortBlock{};
    EXPECT_EQ(pairingCheckCode({block, block, block}, {block, shortBlock, block}), "");
    EXPECT_EQ(pairingCheckCode({block, block, shortBlock}, {block, block, block}), "");
    EXPECT_EQ(pairingCheckCode({{}, block, block}, {block, block, block}), "");
    EXPECT_FALSE(pairingCommitment(block, block, shortBlock));
    EXPECT_FALSE(pairingCommitment(block, {}, block));
}

TEST(PairingCheckCode, SameKeyComparesWholeKeys)
{
    // c shares its first byte with a and differs in all the others.
    const Block a = blockOf(1), b = blockOf(1), c = blockOf(1, 0x12);
    EXPECT_TRUE(sameKey(a, b));
    EXPECT_FALSE(sameKey(a, c));
    // The 31 bytes given are equal, so only the length tells the two apart.
    EXPECT_FALSE(sameKey(a, std::span<const std::uint8_t>(b).first(31)));
    EXPECT_TRUE(sameKey({}, {}));
}
