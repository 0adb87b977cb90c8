#include "protocol/calls/book_calls.h"
#include "src/native/call_each.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace vellumora;
using namespace vellumora::native;
using protocol::CoreBook;

namespace {

// Books whose fields differ from one to the next (absent, empty, long, non-ASCII, lists).
std::vector<CoreBook> booksOf(std::size_t count)
{
    std::vector<CoreBook> books(count);
    for (std::size_t i = 0; i < count; ++i) {
        CoreBook& b = books[i];
        b.id = static_cast<std::int32_t>(i + 1);
        b.title = "Book " + std::to_string(i) + (i % 7 == 0 ? " — Ünïcödé 書" : "");
        if (i % 3)
            b.author = "Author " + std::to_string(i % 50);
        if (i % 5 == 0)
            b.summary = std::string(i % 400, 's');
        if (i % 11 == 0)
            b.digitalFormats = std::vector<std::string>(i % 3, "epub");
        if (i % 2)
            b.price = 0.5 * static_cast<double>(i);
        b.owned = i % 4 != 0;
        b.isPrivate = i % 9 == 0;
    }
    return books;
}

// The reply the core sends for the catalogue: the action, the watermark, then the books.
std::vector<std::uint8_t> replyOf(const std::vector<CoreBook>& books)
{
    wire::VectorWriter w;
    w.putByte(0);
    protocol::encode(w, std::optional<std::string>("2026-01-01T00:00:00Z"));
    protocol::encode(w, books);
    return w.take();
}

Message messageOf(const std::vector<std::uint8_t>& bytes)
{
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size() + 1));
    std::memcpy(block, bytes.data(), bytes.size());
    return Message(block, bytes.size(), [](std::uint8_t* b) { std::free(b); });
}

struct RunsRead
{
    std::exception_ptr failure;
    std::optional<std::string> watermark;
    std::size_t count = 0, runs = 0, ends = 0;
    std::vector<std::vector<CoreBook>> byRun;
};

RunsRead readInRuns(const std::vector<std::uint8_t>& bytes, std::size_t most)
{
    RunsRead read;
    std::mutex mutex;
    auto head = [&](wire::Reader& r) { protocol::decodeInto(r, read.watermark); };
    auto begin = [&](std::size_t count, std::size_t runs) {
        read.count = count;
        read.runs = runs;
        read.byRun.resize(runs);
    };
    auto each = [&](std::size_t run, const CoreBook& book) { read.byRun[run].push_back(book); };
    auto end = [&] {
        const std::lock_guard lock(mutex);
        ++read.ends;
    };
    const Message message = messageOf(bytes);
    read.failure = detail::readRunsOf<protocol::GetLibraryCatalogue, CoreBook>(message, most, head,
                                                                               begin, each, end);
    return read;
}

std::string messageOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace

// A long list is read in runs side by side: the runs hold the elements in order, each once, and
// the end comes once after them; short lists stay one run.
TEST(CallEachInRuns, TheRunsTogetherAreTheListInOrder)
{
    struct Case
    {
        std::size_t books, most, runs;
    };
    for (const Case c : {Case{0, 4, 1}, Case{1, 4, 1}, Case{8191, 4, 1}, Case{8192, 4, 2},
                         Case{20'001, 4, 4}, Case{20'001, 1, 1}, Case{20'001, 0, 1}}) {
        const std::vector<CoreBook> books = booksOf(c.books);
        const RunsRead read = readInRuns(replyOf(books), c.most);
        ASSERT_FALSE(read.failure) << messageOf(read.failure);
        EXPECT_EQ(read.watermark, "2026-01-01T00:00:00Z");
        EXPECT_EQ(read.count, c.books);
        EXPECT_EQ(read.runs, c.runs) << c.books << " books";
        EXPECT_EQ(read.ends, 1u);
        std::vector<CoreBook> joined;
        for (const auto& run : read.byRun) {
            if (c.books > 0)
                EXPECT_FALSE(run.empty());
            joined.insert(joined.end(), run.begin(), run.end());
        }
        EXPECT_EQ(joined, books) << c.books << " books";
    }
}

// A damaged reply fails wherever the damage lies, and the end never comes.
TEST(CallEachInRuns, ADamagedReplyFailsWithoutAnEnd)
{
    const std::vector<CoreBook> books = booksOf(20'000);
    const std::vector<std::uint8_t> whole = replyOf(books);

    std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 3);
    const RunsRead truncated = readInRuns(cut, 4);
    ASSERT_TRUE(truncated.failure);
    EXPECT_NE(messageOf(truncated.failure).find("Not enough bytes"), std::string::npos);
    EXPECT_EQ(truncated.ends, 0u);

    // An invalid UTF-8 byte in a title of the last run: passing over the books does not read
    // texts, reading them does.
    std::vector<std::uint8_t> bad = whole;
    const std::string last = books[19'990].title;
    const auto at = std::search(bad.begin(), bad.end(), last.begin(), last.end());
    ASSERT_NE(at, bad.end());
    *at = 0xFF;
    const RunsRead invalid = readInRuns(bad, 4);
    ASSERT_TRUE(invalid.failure);
    EXPECT_NE(messageOf(invalid.failure).find("Invalid UTF-8"), std::string::npos);
    EXPECT_EQ(invalid.ends, 0u);

    // A count beyond what the bytes hold.
    std::vector<std::uint8_t> forged = whole;
    const std::size_t countAt = 1 + 1 + 4 + std::string("2026-01-01T00:00:00Z").size();
    const std::uint32_t huge = 0x7FFFFFFF;
    std::memcpy(forged.data() + countAt, &huge, sizeof huge);
    const RunsRead overcounted = readInRuns(forged, 4);
    ASSERT_TRUE(overcounted.failure);
    EXPECT_EQ(overcounted.ends, 0u);
}
