/*
 * Compares the encoded arguments of a few declared calls with literal bytes, so a change in
 * argument order, width or option marking shows up as a failure.
 */
#include "call_args.h"
#include "protocol/calls/book_calls.h"
#include "protocol/calls/note_calls.h"
#include "protocol/calls/system_calls.h"
#include "protocol/records/hub_records.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::protocol;

using vellumora::testing::callArgs;

TEST(CallArguments, WireOrderGoldens)
{
    EXPECT_EQ(callArgs<GetAllBooks>(Unset{}, std::nullopt, std::nullopt), (Bytes{0, 0, 0}));
    // 8000 is 0x1F40, and the low byte goes first.
    EXPECT_EQ(callArgs<StartServer>(std::uint16_t{8000}), (Bytes{0x40, 0x1F}));
    EXPECT_EQ(callArgs<GetBookById>(7), (Bytes{7, 0, 0, 0}));
    EXPECT_EQ(callArgs<CreateTag>(std::string("a"), std::nullopt), (Bytes{1, 0, 0, 0, 'a', 0}));
    // Four zero bytes for the empty text, 0 for the absent option, then 1 and 0 for an option
    // holding false.
    EXPECT_EQ(
        callArgs<SearchAllCoversByTitle>(std::string(), std::nullopt, std::optional<bool>{false}),
        (Bytes{0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(CoreBook::fieldCount, 24u);
    EXPECT_EQ(CoreHubFollow::fieldCount, 9u);
}
