// A library's copy on its way, a sealed piece at a time: the target takes only the pieces of the
// answer the source signed for its request, in their order, all of them and nothing after them.

#include "devices/second_installation.h"

#include "core/devices/sync/copy_pieces.h"

#include <gmock/gmock.h>

#include <functional>

using namespace vellumora;
using core::devices::CopyPieces;
using ::testing::HasSubstr;

namespace {

constexpr std::string_view kContext = "vellumora-clone";

// Plays both ends in one process: framesOf writes as the source, take reads as the target. The
// defaults "request" and "1700000000" in framesOf match what take expects, so a test that passes
// another value gets an answer the reader should not accept.
class CopyPiecesTest : public ::testing::Test
{
protected:
    // The frames of `document` as the source sends them, one string each.
    std::vector<std::string> framesOf(const std::string& document,
                                      const std::string& requestSignature = "request",
                                      const std::string& answeredAt = "1700000000")
    {
        CopyPieces::Writer writer(source.keys->unlock(), target.keys->x25519(), "library-source",
                                  document, requestSignature, answeredAt, kContext);
        std::vector<std::string> frames;
        std::size_t length = 0;
        // next fills the frame and tells whether another follows, so the last frame is already
        // stored when it returns false.
        for (bool more = true; more;) {
            frames.emplace_back();
            more = writer.next(frames.back());
            length += frames.back().size();
        }
        // The length the writer reports must equal the bytes it really produced, counted over the
        // frames.
        EXPECT_EQ(length, writer.length());
        return frames;
    }

    // Three outcomes are told apart: whole, refused with a reason, or neither, when whole is false
    // and refusal is empty because the bytes ran out too early.
    struct Taken
    {
        bool whole = false;
        std::string refusal;
        std::string document;
    };
    // What the target makes of `bytes`, given `step` bytes at a time.
    Taken take(const std::string& bytes, std::size_t step = 1u << 16)
    {
        // Kept in a local declared before the reader, so the unlocked keys live at least as long
        // as it does.
        const auto keys = target.keys->unlock();
        CopyPieces::Reader reader(keys, source.keys->x25519(), source.keys->ed25519(), "request",
                                  kContext, 64u << 20);
        // The time of the answer reaches the reader apart from the frames and has to be set before
        // the first bytes are taken; the end of an answer given at another time is refused.
        reader.setAnsweredAt("1700000000");
        // Stops at the first refusal, as take then returns false. std::min trims the last slice:
        // 10 bytes in steps of 4 go in as 4, 4 and 2.
        for (std::size_t at = 0; at < bytes.size(); at += step)
            if (!reader.take(bytes.data() + at, std::min(step, bytes.size() - at)))
                break;
        Taken taken{reader.whole(), reader.refusal(), {}};
        if (taken.whole) {
            EXPECT_EQ(reader.libraryUuid(), "library-source");
            // The document is taken out just when the reader has it whole; otherwise the field
            // stays empty.
            taken.document = reader.takeDocument();
        }
        return taken;
    }

    static std::string joined(const std::vector<std::string>& frames)
    {
        std::string all;
        for (const auto& frame : frames)
            all += frame;
        return all;
    }

    vellumora::testing::SecondInstallation source{"library-source"};
    vellumora::testing::SecondInstallation target{"library-target"};
};

} // namespace

TEST_F(CopyPiecesTest, TheDocumentArrivesWholeHoweverTheBytesAreCut)
{
    // Three pieces, the last one short.
    std::string document(2 * CopyPieces::kPieceBytes + 1234, '\0');
    // Multiplication and remainder come before the addition, so the text runs a, h, o, v, c and on
    // through the alphabet. Neighbouring bytes differ, so a lost or shifted byte shows in the
    // comparison.
    for (std::size_t i = 0; i < document.size(); ++i)
        document[i] = static_cast<char>('a' + i * 7 % 26);
    const auto frames = framesOf(document);
    ASSERT_EQ(frames.size(), 5u) << "the head, three pieces and the end";
    // The small steps cut the stream inside frames, so the reader has to carry a partial frame
    // over from one call to the next.
    for (const std::size_t step : {std::size_t{1u << 20}, std::size_t{7}, std::size_t{4}}) {
        const auto taken = take(joined(frames), step);
        EXPECT_TRUE(taken.whole) << step << ": " << taken.refusal;
        EXPECT_EQ(taken.document, document) << step;
    }
}

TEST_F(CopyPiecesTest, AnyOtherRunOfPiecesIsRefusedOrNotWhole)
{
    // Two full pieces and a short one again give five frames: 0 is the head, 1 to 3 are the pieces
    // and 4 is the end. Both full pieces hold the same text, so a swap cannot be noticed from the
    // document and has to be caught by what the source signed.
    const std::string document(2 * CopyPieces::kPieceBytes + 10, 'x');
    const auto frames = framesOf(document);
    // The same document sealed for another request and, below, for a time one second later. Their
    // frames are put among the good ones, so the mismatch lies in the answer and not in the text.
    const auto otherRequest = framesOf(document, "another request");
    const auto otherTime = framesOf(document, "request", "1700000001");
    using Frames = std::vector<std::string>;
    struct Case
    {
        const char* what;
        // Run when its case is reached; the lambdas capture by reference, so the frames must
        // outlive the table.
        std::function<std::string()> bytes;
        const char* refusal; // none: not refused, but not whole either
    };
    // The cases with a null refusal are the ones that give fewer bytes than the full answer. The
    // reader cannot tell them from a transfer still under way, so it reports no error but must not
    // call the document whole.
    const Case cases[] = {
        {"two pieces swapped",
         [&] {
             return joined({frames[0], frames[2], frames[1], frames[3], frames[4]});
         },
         "not the ones its source signed"},
        {"a piece left out",
         [&] {
             return joined({frames[0], frames[1], frames[3], frames[4]});
         },
         nullptr},
        {"a piece twice",
         [&] {
             return joined({frames[0], frames[1], frames[1], frames[2], frames[3], frames[4]});
         },
         "not of a size"},
        {"a piece of another answer",
         [&] {
             return joined({frames[0], otherRequest[1], frames[2], frames[3], frames[4]});
         },
         "not the ones its source signed"},
        {"the end of an answer to another request",
         [&] {
             return joined({frames[0], frames[1], frames[2], frames[3], otherRequest[4]});
         },
         "not the ones its source signed"},
        {"the end of an answer given at another time",
         [&] {
             return joined({frames[0], frames[1], frames[2], frames[3], otherTime[4]});
         },
         "not the ones its source signed"},
        {"a byte changed",
         [&] {
             auto all = joined(frames);
             // Skipping the head and 100 bytes more lands inside the first piece. Flipping one bit
             // leaves the length as it was, so the frame is still read in full and fails on its
             // signature.
             all[frames[0].size() + 100] ^= 0x20;
             return all;
         },
         "bad signature"},
        {"bytes after the end", [&] { return joined(frames) + "x"; }, "follow its end"},
        {"a length past a piece", [&] { return std::string("\x7f\xff\xff\xff", 4); },
         "not of a size"},
        {"without its end", [&] { return joined(Frames(frames.begin(), frames.end() - 1)); },
         nullptr},
        {"cut inside a piece", [&] { return joined(frames).substr(0, frames[0].size() + 50); },
         nullptr},
    };
    for (const auto& c : cases) {
        // Uses the default step of 65536 bytes, so longer input reaches the reader in several
        // calls here too.
        const auto taken = take(c.bytes());
        EXPECT_FALSE(taken.whole) << c.what;
        if (c.refusal)
            EXPECT_THAT(taken.refusal, HasSubstr(c.refusal)) << c.what;
        else
            EXPECT_EQ(taken.refusal, "") << c.what;
    }
}
