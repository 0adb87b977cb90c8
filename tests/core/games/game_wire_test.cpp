// The game calls' argument bytes and record shapes, as the application and the core exchange them.

#include "protocol/calls/game_calls.h"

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

const Bytes kEasy = {4, 0, 0, 0, 'e', 'a', 's', 'y'};

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace

TEST(GameWire, ArgumentBytes)
{
    EXPECT_EQ(args<HangmanSetup>(std::string("easy"), std::vector<std::int32_t>{7, 12}),
              join({kEasy, {2, 0, 0, 0, 7, 0, 0, 0, 12, 0, 0, 0}}));
    EXPECT_EQ(args<HangmanSetup>(std::string("easy"), std::vector<std::int32_t>{}),
              join({kEasy, {0, 0, 0, 0}}));
    EXPECT_EQ(args<HangmanFinish>(7u, std::string("easy"), 61.0, 2u, 1u, true),
              join({{7, 0, 0, 0},
                    kEasy,
                    {0, 0, 0, 0, 0, 0x80, 0x4e, 0x40},
                    {2, 0, 0, 0},
                    {1, 0, 0, 0},
                    {1}}));
    EXPECT_EQ(args<MemoryGameFinish>(std::string("easy"), 95.25, 4u, 3u),
              join({kEasy, {0, 0, 0, 0, 0, 0xd0, 0x57, 0x40}, {4, 0, 0, 0}, {3, 0, 0, 0}}));
    EXPECT_EQ(args<PuzzleFinish>(std::string("easy"), std::uint8_t{3}, 12.5, 40u, 30u),
              join({kEasy, {3}, {0, 0, 0, 0, 0, 0, 0x29, 0x40}, {0x28, 0, 0, 0}, {0x1e, 0, 0, 0}}));
    EXPECT_EQ(args<PuzzleFinish>(std::string("easy"), std::uint8_t{5}, 12.5, 40u, 30u)[8], 5);
    EXPECT_EQ(args<PuzzleSetup>(std::string("easy")), kEasy);
    EXPECT_TRUE(args<PuzzleTopScores>().empty());
}

TEST(GameWire, RecordsDecodeEveryFieldInOrder)
{
    EXPECT_EQ(CoreHangmanSetup::fieldCount, 8u);
    EXPECT_EQ(CoreHangmanChar::fieldCount, 4u);
    EXPECT_EQ(CoreHangmanScore::fieldCount, 9u);
    EXPECT_EQ(CoreMemoryCard::fieldCount, 3u);
    EXPECT_EQ(CoreMemoryScore::fieldCount, 8u);
    EXPECT_EQ(CorePuzzleBoard::fieldCount, 7u);
    EXPECT_EQ(CorePuzzleScore::fieldCount, 9u);
    EXPECT_EQ(CoreHangmanLeaderboardEntry::fieldCount, 6u);
    EXPECT_EQ(CoreMemoryLeaderboardEntry::fieldCount, 6u);
    EXPECT_EQ(CorePuzzleLeaderboardEntry::fieldCount, 6u);

    // A leaderboard row: the leading number and the text after the difficulty take their bytes.
    const CoreMemoryLeaderboardEntry row{3, "Ana", 812.0, "hard", "x", true};
    wire::VectorWriter w(8);
    encode(w, std::vector<CoreMemoryLeaderboardEntry>{row, row});
    const Bytes bytes = w.take();
    EXPECT_EQ(bytes.size(), 4u + 2 * (4 + 7 + 8 + 8 + 5 + 1));
    wire::Reader r(bytes);
    const auto back = decode<std::vector<CoreMemoryLeaderboardEntry>>(r);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1], row);

    CorePuzzleBoard board{9, "Solaris", "c", 3, {1, 2, 3, 4, 5, 6, 7, 0, 8}, 7, 3};
    wire::VectorWriter bw(8);
    encode(bw, board);
    const Bytes boardBytes = bw.take();
    wire::Reader br(boardBytes);
    EXPECT_EQ(decode<CorePuzzleBoard>(br), board);
    EXPECT_EQ(boardBytes[4 + 4 + 7 + 4 + 1], 3); // gridSize is one byte, before the tiles
}
