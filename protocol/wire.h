#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "the bridge encoding is little-endian and is copied as raw memory");

namespace vellumora::wire {

// Base of every encoding failure; the reply of the call that hit it fails with it.
class WireError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A reply ran out of bytes before the value it should hold.
class RangeError : public WireError
{
public:
    using WireError::WireError;
};

// Bytes that cannot be the value they should be (malformed UTF-8, a negative count).
class FormatError : public WireError
{
public:
    using WireError::WireError;
};

// Appends values to a byte block that grows through a caller-supplied function, so that the
// application can write straight into memory the core allocated and later takes over.
class Writer
{
public:
    // Grows `data` from `oldCapacity` to `newCapacity` bytes, keeping the content; returns the
    // (possibly moved) block.
    using GrowFn = std::uint8_t* (*)(void* context, std::uint8_t* data, std::int32_t oldCapacity,
                                     std::int32_t newCapacity);

    Writer(std::uint8_t* data, std::int32_t capacity, GrowFn grow, void* context)
        : data_(data), capacity_(capacity), grow_(grow), context_(context)
    {
    }

    void putByte(std::uint8_t b)
    {
        if (size_ >= capacity_)
            growFor(1);
        data_[size_++] = b;
    }

    void put(const void* src, std::size_t n)
    {
        if (n == 0)
            return;
        if (n == 1) {
            putByte(*static_cast<const std::uint8_t*>(src));
            return;
        }
        if (static_cast<std::size_t>(size_) + n >= static_cast<std::size_t>(capacity_))
            growFor(n);
        std::memcpy(data_ + size_, src, n);
        size_ += static_cast<std::int32_t>(n);
    }

    template <class T> void putLE(T value) { put(&value, sizeof(T)); }

    // Makes room for `n` bytes in all, so that writing up to that needs no growing.
    void reserve(std::size_t n)
    {
        if (n > static_cast<std::size_t>(capacity_))
            growFor(n - static_cast<std::size_t>(size_));
    }

    // Writes an element count (texts: bytes) as the uint32 the encoding uses.
    void putCount(std::size_t n) { putLE(static_cast<std::uint32_t>(n)); }

    // Makes room for `n` bytes at the end and counts them as written; the caller fills them
    // (from other threads too, as long as nothing else is written meanwhile).
    std::uint8_t* extend(std::size_t n)
    {
        reserve(static_cast<std::size_t>(size_) + n + 1);
        std::uint8_t* room = data_ + size_;
        size_ += static_cast<std::int32_t>(n);
        return room;
    }

    std::uint8_t* data() const { return data_; }
    std::int32_t capacity() const { return capacity_; }
    std::int32_t size() const { return size_; }

protected:
    void reseat(std::uint8_t* data, std::int32_t capacity, std::int32_t size)
    {
        data_ = data;
        capacity_ = capacity;
        size_ = size;
    }

private:
    // Grows to the larger of twice the capacity and the size needed.
    void growFor(std::size_t n);

    std::uint8_t* data_;
    std::int32_t capacity_;
    std::int32_t size_ = 0;
    GrowFn grow_;
    void* context_;
};

// A writer over its own std::vector, for replies and tests.
class VectorWriter : public Writer
{
public:
    explicit VectorWriter(std::int32_t initialCapacity = 64);
    VectorWriter(const VectorWriter&) = delete;
    VectorWriter& operator=(const VectorWriter&) = delete;

    // The written bytes (the buffer is cut to the written size).
    std::vector<std::uint8_t> take();

private:
    static std::uint8_t* growVector(void* context, std::uint8_t* data, std::int32_t oldCapacity,
                                    std::int32_t newCapacity);
    std::vector<std::uint8_t> bytes_;
};

// A writer over a block of its own grown with realloc: no zero-filling and, for large blocks, no
// copy on growth (the allocator remaps pages). Replies of large lists go through this one.
class HeapWriter : public Writer
{
public:
    explicit HeapWriter(std::int32_t initialCapacity = 256);
    ~HeapWriter();
    HeapWriter(const HeapWriter&) = delete;
    HeapWriter& operator=(const HeapWriter&) = delete;

    // Hands the written block (from malloc, to be freed with free) to the caller; the writer is
    // left empty.
    std::uint8_t* release();

    // How its blocks grow (realloc, in huge pages when large), for writers that start elsewhere.
    static std::uint8_t* growHeap(void* context, std::uint8_t* data, std::int32_t oldCapacity,
                                  std::int32_t newCapacity);
};

// Reads values from a byte range at a cursor that only moves forward.
class Reader
{
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Any block of bytes with data() and size(): a vector, a reply message.
    template <class Bytes>
    requires requires(const Bytes& b)
    {
        {
            b.data()
            } -> std::convertible_to<const std::uint8_t*>;
        b.size();
    }
    explicit Reader(const Bytes& bytes) : Reader(bytes.data(), bytes.size()) {}

    const std::uint8_t* take(std::size_t n)
    {
        require(n);
        const std::uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

    std::uint8_t byte() { return *take(1); }

    template <class T> T getLE()
    {
        T value;
        std::memcpy(&value, take(sizeof(T)), sizeof(T));
        return value;
    }

    // Counts travel as uint32 and are read back as signed 32-bit values.
    std::size_t count()
    {
        const auto n = getLE<std::int32_t>();
        if (n < 0)
            throw RangeError("Negative count in the message: " + std::to_string(n));
        return static_cast<std::size_t>(n);
    }

    // Throws the range error unless `n` more bytes are there; moves nothing.
    void require(std::size_t n) const
    {
        if (n > size_ - pos_) [[unlikely]]
            outOfBytes(n);
    }

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }

    // A reader of the same bytes from `from` to `to` (within these), at the same offsets.
    Reader window(std::size_t from, std::size_t to) const
    {
        if (from > to || to > size_)
            throw RangeError("A window of the message beyond its end: " + std::to_string(from) +
                             " to " + std::to_string(to) + " of " + std::to_string(size_));
        Reader part(data_, to);
        part.pos_ = from;
        return part;
    }

private:
    // Kept out of line so that the inlined reads stay small.
    [[noreturn]] void outOfBytes(std::size_t needed) const;

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool isValidUtf8(std::string_view bytes);

} // namespace vellumora::wire
