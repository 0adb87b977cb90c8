#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vellumora::http_front {

// A request body held in blocks, so that handing it on frees what was handed (a body of a few
// hundred megabytes is not held twice while the handler layer copies it).
class BodyBuffer
{
public:
    void append(const char* data, std::size_t size);
    std::size_t size() const { return size_; }
    // Moves up to `size` bytes from the front into `out`; answers how many.
    std::size_t take(char* out, std::size_t size);
    void clear();

private:
    std::deque<std::string> blocks_;
    std::size_t size_ = 0;
    std::size_t frontOffset_ = 0;
};

// Unpacks a request body sent with a content encoding into `out`, stopping as soon as the unpacked
// size would pass the cap: a few megabytes of gzip can unpack to gigabytes, so the cap counts what
// the handler would receive, never what travelled. Each piece is reserved before it is kept (the
// server's budget of bodies held at once): refused, the body ends there.
class BodyDecoder
{
public:
    enum class Kind { identity, gzip, deflate, brotli };
    enum class Result { ok, tooLarge, corrupt, overBudget };
    using Reserve = std::function<bool(std::size_t bytes)>;

    // The encoding named by a Content-Encoding value ("gzip", "x-gzip", "deflate", "br",
    // "identity" or nothing); none for anything else, lists included.
    static bool kindOf(std::string_view contentEncoding, Kind& kind);

    BodyDecoder(Kind kind, BodyBuffer& out, std::size_t cap, Reserve reserve = {});
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    Result feed(const char* data, std::size_t size);
    // The encoded stream ended: corrupt when it stopped inside a compressed stream.
    Result finish();

private:
    struct Inflater;
    struct Brotli;

    Result feedInflater(const char* data, std::size_t size);
    Result feedBrotli(const char* data, std::size_t size);
    Result append(const char* data, std::size_t size);

    Kind kind_;
    BodyBuffer& out_;
    std::size_t cap_;
    Reserve reserve_;
    std::size_t produced_ = 0;
    std::unique_ptr<Inflater> inflater_;
    std::unique_ptr<Brotli> brotli_;
    // A deflate body may come with or without its zlib header: the first two bytes tell.
    std::string deflateStart_;
    bool fedAny_ = false;
    bool ended_ = false;
};

} // namespace vellumora::http_front
