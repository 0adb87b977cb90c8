/*
 * Unpacks a request body as it arrives, in pieces of any size, and keeps the plain bytes in blocks
 * that are freed as they are read. feed() sends each piece to the decoder for its encoding, and
 * all of their output goes through append(), the one place where the cap and the budget are
 * checked before bytes reach the BodyBuffer. finish() comes after the last piece, since only then
 * does a stream that has not reached its end count as cut short.
 */
#include "base/http_front/body_decoder.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vellumora::http_front {

namespace {

// The most output a decoder writes before append() checks the cap and the budget again.
constexpr std::size_t kOutputStep = 64 * 1024;

std::string lowerTrimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    // Blank text comes back empty, which kindOf() takes as identity.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    std::string value(text.substr(first, last - first + 1));
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value;
}

// The two bytes of a zlib header: deflate with a window of at most 32 KiB, checksum over both.
bool isZlibHeader(unsigned char cmf, unsigned char flg)
{
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

// take() frees whole blocks only, so this bounds the bytes already read that stay in memory.
constexpr std::size_t kBlockSize = 1u << 20;

} // namespace

void BodyBuffer::append(const char* data, std::size_t size)
{
    while (size > 0) {
        if (blocks_.empty() || blocks_.back().size() == kBlockSize) {
            blocks_.emplace_back();
            // A small body does not cost a full block: 100 bytes reserve 4096, while 3 MiB reserve
            // 1 MiB and go on into further blocks.
            blocks_.back().reserve(std::min(kBlockSize, std::max(size, std::size_t{4096})));
        }
        auto& block = blocks_.back();
        const auto n = std::min(size, kBlockSize - block.size());
        block.append(data, n);
        data += n;
        size -= n;
        size_ += n;
    }
}

// Answers less than `size` only when the buffer runs empty. With blocks of 1 MiB and 0.5 MiB,
// taking 1.25 MiB frees the first and leaves frontOffset_ at 0.25 MiB in the second.
std::size_t BodyBuffer::take(char* out, std::size_t size)
{
    std::size_t taken = 0;
    while (taken < size && !blocks_.empty()) {
        const auto& block = blocks_.front();
        const auto n = std::min(size - taken, block.size() - frontOffset_);
        std::copy_n(block.data() + frontOffset_, n, out + taken);
        taken += n;
        frontOffset_ += n;
        if (frontOffset_ == block.size()) {
            blocks_.pop_front();
            frontOffset_ = 0;
        }
    }
    size_ -= taken;
    return taken;
}

void BodyBuffer::clear()
{
    blocks_.clear();
    size_ = 0;
    frontOffset_ = 0;
}

struct BodyDecoder::Inflater
{
    explicit Inflater(int windowBits)
    {
        if (inflateInit2(&stream, windowBits) != Z_OK)
            throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&stream); }
    // Zeroed before inflateInit2 runs, so that zlib uses its own allocator.
    z_stream stream{};
    // Set at the end of a stream; input after it is either a further gzip member or an error.
    bool ended = false;
};

struct BodyDecoder::Brotli
{
    Brotli() : state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr))
    {
        if (!state)
            throw std::bad_alloc();
    }
    ~Brotli() { BrotliDecoderDestroyInstance(state); }
    BrotliDecoderState* state;
    bool ended = false;
};

// Case and outer blanks do not matter, and `kind` is left untouched when the answer is false.
bool BodyDecoder::kindOf(std::string_view contentEncoding, Kind& kind)
{
    const auto value = lowerTrimmed(contentEncoding);
    if (value.empty() || value == "identity")
        kind = Kind::identity;
    else if (value == "gzip" || value == "x-gzip")
        kind = Kind::gzip;
    else if (value == "deflate")
        kind = Kind::deflate;
    else if (value == "br")
        kind = Kind::brotli;
    else
        return false;
    return true;
}

BodyDecoder::BodyDecoder(Kind kind, BodyBuffer& out, std::size_t cap, Reserve reserve)
    : kind_(kind), out_(out), cap_(cap), reserve_(std::move(reserve))
{
    // Adding 16 makes zlib expect a gzip header and check its trailer. Deflate gets no inflater
    // yet: feed() makes it once two bytes have shown the format.
    if (kind == Kind::gzip)
        inflater_ = std::make_unique<Inflater>(16 + MAX_WBITS);
    else if (kind == Kind::brotli)
        brotli_ = std::make_unique<Brotli>();
}

// Defined here because the unique_ptrs need Inflater and Brotli to be complete types.
BodyDecoder::~BodyDecoder() = default;

BodyDecoder::Result BodyDecoder::append(const char* data, std::size_t size)
{
    // Compares with the room left, so no sum can overflow. With a cap of 100 and 90 produced, 10
    // more bytes pass and 11 are refused whole, before anything is reserved.
    if (size > cap_ - std::min(cap_, produced_))
        return Result::tooLarge;
    if (size > 0 && reserve_ && !reserve_(size))
        return Result::overBudget;
    out_.append(data, size);
    produced_ += size;
    return Result::ok;
}

BodyDecoder::Result BodyDecoder::feed(const char* data, std::size_t size)
{
    if (size == 0)
        return Result::ok;
    fedAny_ = true;
    switch (kind_) {
    case Kind::identity:
        return append(data, size);
    case Kind::deflate:
        if (!inflater_) {
            // The two bytes may come in separate pieces: after a first piece of one byte, a second
            // of five gives one here and leaves four for the inflater.
            const auto take = std::min(size, 2 - deflateStart_.size());
            deflateStart_.append(data, take);
            data += take;
            size -= take;
            if (deflateStart_.size() < 2)
                return Result::ok;
            const auto cmf = static_cast<unsigned char>(deflateStart_[0]);
            const auto flg = static_cast<unsigned char>(deflateStart_[1]);
            // A negative window size tells zlib to expect raw deflate. The bytes 78 9c pass as a
            // zlib header: method 8, window 7, and 0x789c is 31 times 996.
            inflater_ = std::make_unique<Inflater>(isZlibHeader(cmf, flg) ? MAX_WBITS : -MAX_WBITS);
            const std::string start = std::move(deflateStart_);
            deflateStart_.clear();
            // The bytes held back to choose the format are part of the stream, so they go in ahead
            // of the rest.
            if (const auto r = feedInflater(start.data(), start.size()); r != Result::ok)
                return r;
            if (size == 0)
                return Result::ok;
        }
        return feedInflater(data, size);
    case Kind::gzip:
        return feedInflater(data, size);
    case Kind::brotli:
        return feedBrotli(data, size);
    }
    return Result::corrupt;
}

BodyDecoder::Result BodyDecoder::feedInflater(const char* data, std::size_t size)
{
    auto& z = inflater_->stream;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    std::array<char, kOutputStep> buffer;
    while (z.avail_in > 0) {
        if (inflater_->ended) {
            // gzip bodies may hold several members one after the other; zlib and raw deflate end
            // with their stream.
            if (kind_ != Kind::gzip)
                return Result::corrupt;
            // The reset keeps the unread input and the gzip mode, so the next member starts where
            // the last one ended. Trailing bytes that form no member, such as zero padding,
            // therefore make the body corrupt.
            if (inflateReset(&z) != Z_OK)
                return Result::corrupt;
            inflater_->ended = false;
        }
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR only means that no progress was possible, which does not spoil the stream.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return Result::corrupt;
        const auto produced = buffer.size() - z.avail_out;
        if (const auto r = append(buffer.data(), produced); r != Result::ok)
            return r;
        if (rc == Z_STREAM_END)
            inflater_->ended = true;
        else if (rc == Z_BUF_ERROR && produced == 0)
            break;
    }
    return Result::ok;
}

// Goes by the decoder's result rather than by the input left: when it needs more output room, the
// loop runs again with an empty buffer, even if all input is used.
BodyDecoder::Result BodyDecoder::feedBrotli(const char* data, std::size_t size)
{
    if (brotli_->ended)
        return Result::corrupt;
    auto* next = reinterpret_cast<const std::uint8_t*>(data);
    std::size_t available = size;
    std::array<std::uint8_t, kOutputStep> buffer;
    for (;;) {
        auto* out = buffer.data();
        std::size_t room = buffer.size();
        const auto rc =
            BrotliDecoderDecompressStream(brotli_->state, &available, &next, &room, &out, nullptr);
        const auto produced = buffer.size() - room;
        // Output is kept before the result is looked at, so a body over the cap answers tooLarge
        // even when the same call finds an error.
        if (const auto r = append(reinterpret_cast<const char*>(buffer.data()), produced);
            r != Result::ok)
            return r;
        if (rc == BROTLI_DECODER_RESULT_ERROR)
            return Result::corrupt;
        if (rc == BROTLI_DECODER_RESULT_SUCCESS) {
            brotli_->ended = true;
            // A brotli body is a single stream, so bytes left after its end are an error, here or
            // in a later piece.
            return available == 0 ? Result::ok : Result::corrupt;
        }
        if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
            return Result::ok;
    }
}

// The verdict is given once: later calls answer ok whatever the first one said, so the caller must
// keep the first.
BodyDecoder::Result BodyDecoder::finish()
{
    if (ended_)
        return Result::ok;
    ended_ = true;
    // An empty body is empty in any encoding.
    if (!fedAny_)
        return Result::ok;
    switch (kind_) {
    case Kind::identity:
        return Result::ok;
    case Kind::deflate:
        // A deflate body of a single byte never got an inflater.
        if (!inflater_)
            return Result::corrupt;
        [[fallthrough]];
    case Kind::gzip:
        return inflater_->ended ? Result::ok : Result::corrupt;
    case Kind::brotli:
        return brotli_->ended ? Result::ok : Result::corrupt;
    }
    return Result::corrupt;
}

} // namespace vellumora::http_front
