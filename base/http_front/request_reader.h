#pragma once

#include "base/http_front/body_decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vellumora::http_front {

// Reads one HTTP/1.x request from the bytes of a connection as they arrive, whole and bounded:
// the head within its size, the body by its Content-Length or its chunks, unpacked from its
// content encoding, and never more of it than the cap, counted after unpacking. What the
// handlers then see is the same request in one plain form: the head without the framing and
// encoding headers, a Content-Length of the unpacked body, and the body.
class RequestReader
{
public:
    struct Limits
    {
        std::size_t maxBodyBytes = 16u * 1024u * 1024u;
        std::size_t maxHeadBytes = 32u * 1024u;
        std::size_t maxHeaderCount = 100;
        std::size_t maxTargetBytes = 8192;
    };
    enum class State { head, body, complete, failed };

    explicit RequestReader(Limits limits);
    ~RequestReader();

    // Takes bytes of the request and answers how many it took: it stops at the end of the request
    // (what follows is the next one) and at a failure.
    std::size_t feed(const char* data, std::size_t size);
    // Forgets the request, for the next one on the connection.
    void reset();
    // Asked before each piece of unpacked body is kept; refused, the request fails with 503.
    void setReserve(BodyDecoder::Reserve reserve) { reserve_ = std::move(reserve); }

    State state() const { return state_; }
    // Whether any byte of a request arrived (blank lines before a request do not count).
    bool started() const { return state_ != State::head || !rawHead_.empty(); }
    int failureStatus() const { return failureStatus_; }
    const std::string& failureMessage() const { return failureMessage_; }

    // The head is read and the client waits for "100 Continue" before it sends the body.
    bool expectsContinue() const { return expectsContinue_ && !continueSent_; }
    void continueSent() { continueSent_ = true; }
    // The body length the head announced (Content-Length); none for chunks or no body.
    std::optional<std::uint64_t> announcedLength() const { return announced_; }
    // Unpacked body bytes received so far.
    std::size_t bodyReceived() const { return received_; }

    // The complete request in its plain form.
    const std::string& head() const { return head_; }
    // The request line and the headers the handlers will see, once the head is read (before the
    // body arrives), each line ending in CRLF.
    const std::string& readHead() const { return state_ == State::complete ? head_ : keptHead_; }
    // The body; handing it on empties it.
    BodyBuffer& body() { return body_; }

private:
    enum class Chunk { sizeLine, data, dataEnd, trailers };

    std::size_t feedHead(const char* data, std::size_t size);
    std::size_t feedBody(const char* data, std::size_t size);
    std::size_t feedChunked(const char* data, std::size_t size);
    bool parseHead(std::string_view head);
    bool takeBody(const char* data, std::size_t size);
    void finishBody();
    bool fail(int status, std::string message);

    Limits limits_;
    BodyDecoder::Reserve reserve_;
    State state_ = State::head;
    int failureStatus_ = 0;
    std::string failureMessage_;

    std::string rawHead_;
    std::string head_;
    std::string keptHead_;
    BodyBuffer body_;
    std::size_t received_ = 0;
    std::unique_ptr<BodyDecoder> decoder_;
    std::optional<std::uint64_t> announced_;
    std::uint64_t remaining_ = 0;
    bool chunked_ = false;
    Chunk chunk_ = Chunk::sizeLine;
    std::string line_;
    std::uint64_t chunkLeft_ = 0;
    std::size_t trailerBytes_ = 0;
    std::uint64_t wireBytes_ = 0;
    bool expectsContinue_ = false;
    bool continueSent_ = false;
};

} // namespace vellumora::http_front
