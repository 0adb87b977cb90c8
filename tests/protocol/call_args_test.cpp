#include "protocol/calls/book_calls.h"
#include "protocol/calls/note_calls.h"
#include "protocol/calls/system_calls.h"
#include "protocol/records/hub_records.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::protocol;

namespace {
template <class C, class... A> Bytes args(A&&... a)
{
    wire::VectorWriter w(8);
    std::apply([&w](const auto&... v) { encodeAll(w, v...); },
               typename C::args_type{std::forward<A>(a)...});
    return w.take();
}
} // namespace

TEST(CallArguments, WireOrderGoldens)
{
    EXPECT_EQ(args<GetAllBooks>(Unset{}, std::nullopt, std::nullopt), (Bytes{0, 0, 0}));
    EXPECT_EQ(args<StartServer>(std::uint16_t{8000}), (Bytes{0x40, 0x1F}));
    EXPECT_EQ(args<GetBookById>(7), (Bytes{7, 0, 0, 0}));
    EXPECT_EQ(args<CreateTag>(std::string("a"), std::nullopt), (Bytes{1, 0, 0, 0, 'a', 0}));
    EXPECT_EQ(args<SearchAllCoversByTitle>(std::string(), std::nullopt, std::optional<bool>{false}),
              (Bytes{0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(CoreBook::fieldCount, 24u);
    EXPECT_EQ(CoreHubFollow::fieldCount, 9u);
}
