/*
 * Implements the parts of the byte writers and the reader that are not inlined, and the UTF-8
 * check. A write that finds too little room goes to growFor, which picks the new capacity and
 * calls the grow function given at construction: a vector resize for VectorWriter, a realloc for
 * HeapWriter. Each of these two then hands its bytes over, through take or release, and is left
 * empty but usable, because the next write simply grows it again from capacity 0.
 */
#include "protocol/wire.h"

#include <simdjson.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace vellumora::wire {

// With capacity 64, size 60 and n 10, needed is 70 and doubled 128, so the block grows to 128;
// with n 200 it grows to 260. The sums are made in size_t so that they cannot wrap at 32 bits
// before the limit is checked.
void Writer::growFor(std::size_t n)
{
    const std::size_t needed = static_cast<std::size_t>(size_) + n;
    const std::size_t doubled = static_cast<std::size_t>(capacity_) * 2;
    const std::size_t target = std::max(doubled, needed);
    if (target > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("argument buffer would exceed 2 GiB");
    // If the grow function throws, neither field has changed yet and the writer still holds its
    // old block.
    data_ = grow_(context_, data_, capacity_, static_cast<std::int32_t>(target));
    capacity_ = static_cast<std::int32_t>(target);
}

// The base is built before bytes_ exists, so it starts with no block and is pointed at the
// vector's storage in the body.
VectorWriter::VectorWriter(std::int32_t initialCapacity)
    : Writer(nullptr, 0, &VectorWriter::growVector, this)
{
    bytes_.resize(static_cast<std::size_t>(initialCapacity));
    reseat(bytes_.data(), initialCapacity, 0);
}

// The vector owns the block and moves its own content, so the old pointer and capacity are not
// needed.
std::uint8_t* VectorWriter::growVector(void* context, std::uint8_t*, std::int32_t,
                                       std::int32_t newCapacity)
{
    auto* self = static_cast<VectorWriter*>(context);
    self->bytes_.resize(static_cast<std::size_t>(newCapacity));
    return self->bytes_.data();
}

std::vector<std::uint8_t> VectorWriter::take()
{
    bytes_.resize(static_cast<std::size_t>(size()));
    std::vector<std::uint8_t> out = std::move(bytes_);
    bytes_.clear();
    // The moved-out storage now belongs to the caller; without this the writer would go on writing
    // into it.
    reseat(bytes_.data(), 0, 0);
    return out;
}

// At least one byte is requested, since malloc(0) may return null, which would look like a failed
// allocation.
HeapWriter::HeapWriter(std::int32_t initialCapacity)
    : Writer(static_cast<std::uint8_t*>(
                 std::malloc(static_cast<std::size_t>(std::max<std::int32_t>(initialCapacity, 1)))),
             std::max<std::int32_t>(initialCapacity, 1), &HeapWriter::growHeap, nullptr)
{
    if (!data())
        throw std::bad_alloc();
}

HeapWriter::~HeapWriter()
{
    std::free(data());
}

std::uint8_t* HeapWriter::release()
{
    // Once the writer holds null, its destructor frees nothing and the caller is the sole owner.
    std::uint8_t* block = data();
    reseat(nullptr, 0, 0);
    return block;
}

std::uint8_t* HeapWriter::growHeap(void*, std::uint8_t* data, std::int32_t,
                                   std::int32_t newCapacity)
{
    auto* grown =
        static_cast<std::uint8_t*>(std::realloc(data, static_cast<std::size_t>(newCapacity)));
    // A failed realloc leaves the old block allocated; the writer still points at it and its
    // destructor frees it.
    if (!grown)
        throw std::bad_alloc();
#if defined(__linux__)
    // A reply of tens of megabytes (the whole catalogue) is written once, front to back: in huge
    // pages it costs a few dozen page faults instead of thousands.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (static_cast<std::size_t>(newCapacity) >= 4 * kHuge) {
        // The start is rounded up and the end down to 2 MiB, so that the advice covers only whole
        // huge pages inside the block. An 8 MiB block starting 1 MiB past a boundary gets 6 MiB
        // advised. It is a hint, so its result is not checked.
        const auto begin = (reinterpret_cast<std::uintptr_t>(grown) + kHuge - 1) & ~(kHuge - 1);
        const auto end =
            (reinterpret_cast<std::uintptr_t>(grown) + static_cast<std::size_t>(newCapacity)) &
            ~(kHuge - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#endif
    return grown;
}

void Reader::outOfBytes(std::size_t needed) const
{
    throw RangeError("Not enough bytes in the message: needed " + std::to_string(needed) +
                     " at offset " + std::to_string(pos_) + ", have " +
                     std::to_string(size_ - pos_));
}

bool isValidUtf8(std::string_view bytes)
{
    // Long texts (summaries) through simdjson's vectorised check; the short ones most fields hold
    // are quicker through the ASCII fast path below than through its dispatch.
    if (bytes.size() >= 64)
        return simdjson::validate_utf8(bytes.data(), bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Fast path over ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t chunk;
            std::memcpy(&chunk, s + i, 8);
            // The mask picks the top bit of each of the eight bytes; a set one means a byte
            // outside ASCII, and the loop below steps up to it.
            if (chunk & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // The lead byte gives the length and the first bits of the code point. C3 A9 has length 2
        // and starts at 3; the continuation byte adds 0x29, giving 0xE9.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end never
        // reads past it.
        if (i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Each length has a smallest code point it may carry: C0 80 decodes to 0, which one byte
        // can hold, so it is refused.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000))
            return false; // overlong
        // ED A0 80 decodes to 0xD800, a surrogate, and F4 90 80 80 to 0x110000, just past the last
        // code point; both fail here.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

} // namespace vellumora::wire
