/*
 * Checks the number conversions at the bridge: signedCount caps a count that is too large, whereas
 * wire32 throws for an id that does not fit.
 */
#include "services/bridge/ffi_wire_values.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vellumora::ffi_wire;

namespace {

TEST(FfiWireValues, AnUnsignedCountBeyondTheSignedRangeReadsAsTheLargest)
{
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    const struct
    {
        std::uint64_t count;
        std::int64_t read;
    } cases[] = {
        {0, 0},
        {42, 42},
        {static_cast<std::uint64_t>(largest), largest},
        {static_cast<std::uint64_t>(largest) + 1, largest},
        {std::numeric_limits<std::uint64_t>::max(), largest},
    };
    // The turning point is largest + 1: a plain cast would make it negative, and the cap keeps it
    // at largest.
    for (const auto& c : cases)
        EXPECT_EQ(signedCount(c.count), c.read) << c.count;
}

TEST(FfiWireValues, AWideIdFailsInsteadOfAddressingAnotherRecord)
{
    EXPECT_EQ(wire32(std::int64_t{-5}), -5);
    EXPECT_EQ(wire32(std::int64_t{std::numeric_limits<std::int32_t>::max()}),
              std::numeric_limits<std::int32_t>::max());
    // Cut to 32 bits this would be 5, a valid id of some other record.
    EXPECT_THROW(wire32((std::int64_t{1} << 32) + 5), std::out_of_range);
    EXPECT_THROW(wire32(std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1),
                 std::out_of_range);
    // An absent id stays absent and is not an error.
    EXPECT_EQ(wire32(std::optional<std::int64_t>{}), std::nullopt);
}

} // namespace
