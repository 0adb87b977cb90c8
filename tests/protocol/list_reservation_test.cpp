// A list's element count comes from the message itself: the reader must not make room for more
// elements than the bytes that remain could hold. Every allocation of this test program passes
// through the probe below, which remembers the largest one asked for while it watches.

#include "protocol/records/book_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
thread_local bool g_watching = false;
thread_local std::size_t g_largest = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (g_watching && size > g_largest)
        g_largest = size;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace vellumora;
using namespace vellumora::protocol;

namespace {

// The largest single allocation made while decoding `bytes` as T, and whether it failed with the
// range error.
template <class T> std::pair<std::size_t, bool> decodeWatched(const Bytes& bytes)
{
    bool rangeError = false;
    g_largest = 0;
    g_watching = true;
    try {
        wire::Reader r(bytes);
        decode<T>(r);
    } catch (const wire::RangeError&) {
        rangeError = true;
    }
    g_watching = false;
    return {g_largest, rangeError};
}

// A count of 2^31 - 1 followed by 1 MiB of zero bytes (each zero byte an absent option or part
// of an empty text).
Bytes forgedList()
{
    Bytes bytes(4 + (1 << 20), 0);
    bytes[0] = bytes[1] = bytes[2] = 0xFF;
    bytes[3] = 0x7F;
    return bytes;
}

} // namespace

TEST(WireListReservation, ForgedCountReservesNoMoreThanTheMessageHolds)
{
    const Bytes message = forgedList();
    const auto limit = message.size();
    const auto books = decodeWatched<std::vector<CoreBook>>(message);
    EXPECT_TRUE(books.second);
    EXPECT_LE(books.first, limit) << "records";
    const auto texts = decodeWatched<std::vector<std::string>>(message);
    EXPECT_TRUE(texts.second);
    EXPECT_LE(texts.first, limit) << "texts";
    const auto options = decodeWatched<std::vector<std::optional<std::int32_t>>>(message);
    EXPECT_TRUE(options.second);
    EXPECT_LE(options.first, limit) << "options";
}

TEST(WireListReservation, CountThatFitsTheBytesDecodesEveryElement)
{
    // Three empty books take exactly three times the smallest record.
    wire::VectorWriter w;
    encode(w, std::vector<CoreBook>(3));
    const Bytes exact = w.take();
    wire::Reader r(exact);
    EXPECT_EQ(decode<std::vector<CoreBook>>(r).size(), 3u);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(exact.size(), 4 + 3 * minWireSize<CoreBook>());

    Bytes shortOne(exact.begin(), exact.end() - 1);
    wire::Reader cut(shortOne);
    EXPECT_THROW(decode<std::vector<CoreBook>>(cut), wire::RangeError);
}
