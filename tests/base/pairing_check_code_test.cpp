#include "base/pairing_check_code.h"

#include <gmock/gmock.h>

#include <array>
#include <set>

using vellumora::base::pairingCheckCode;
using vellumora::base::sameKey;

namespace {

using Key = std::array<std::uint8_t, 32>;

Key keyOf(std::uint8_t first, std::uint8_t fill = 0x11)
{
    Key key;
    key.fill(fill);
    key[0] = first;
    return key;
}

} // namespace

TEST(PairingCheckCode, BothSidesReadTheSameSixDigitsInTwoGroups)
{
    const Key edA = keyOf(0x01), xA = keyOf(0x02), edB = keyOf(0xf0), xB = keyOf(0x03);
    const auto code = pairingCheckCode(edA, xA, edB, xB);
    EXPECT_THAT(code, ::testing::MatchesRegex("[0-9]{3} [0-9]{3}"));
    EXPECT_EQ(pairingCheckCode(edB, xB, edA, xA), code) << "whichever side is own";
}

TEST(PairingCheckCode, AnyKeySwappedInBetweenChangesTheCode)
{
    const Key edA = keyOf(0x01), xA = keyOf(0x02), edB = keyOf(0xf0), xB = keyOf(0x03);
    const auto code = pairingCheckCode(edA, xA, edB, xB);
    // A relay in the middle that replaced one agreement key (to read the sealed sync) or one
    // signing key shows up as another code; and keys swapped between the two halves do too.
    const Key other = keyOf(0x7f, 0x22);
    std::set<std::string> codes = {code};
    for (const auto& changed :
         {pairingCheckCode(other, xA, edB, xB), pairingCheckCode(edA, other, edB, xB),
          pairingCheckCode(edA, xA, other, xB), pairingCheckCode(edA, xA, edB, other),
          pairingCheckCode(edA, xB, edB, xA)})
        codes.insert(changed);
    EXPECT_EQ(codes.size(), 6u);
}

TEST(PairingCheckCode, KeysOfTheWrongSizeGiveNoCode)
{
    const Key key = keyOf(1);
    const std::array<std::uint8_t, 31> shortKey{};
    EXPECT_EQ(pairingCheckCode(key, key, key, shortKey), "");
    EXPECT_EQ(pairingCheckCode({}, key, key, key), "");
}

TEST(PairingCheckCode, SameKeyComparesWholeKeys)
{
    const Key a = keyOf(1), b = keyOf(1), c = keyOf(1, 0x12);
    EXPECT_TRUE(sameKey(a, b));
    EXPECT_FALSE(sameKey(a, c));
    EXPECT_FALSE(sameKey(a, std::span<const std::uint8_t>(b).first(31)));
    EXPECT_TRUE(sameKey({}, {}));
}
