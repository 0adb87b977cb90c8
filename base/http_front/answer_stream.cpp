#include "base/http_front/connection_state.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

// Large answers made a piece at a time as their readers take them: a slow reader holds a few
// pieces, never the whole answer, and one that goes takes its pieces with it.

namespace vellumora::http_front {

namespace {

// Pieces made in one turn for a reader that takes them as fast as they come, before the thread
// serves other connections.
constexpr int kPiecesPerTurn = 16;

// The next piece, or false at the end; a failure of the maker ends the answer as cut.
bool nextPiece(AnswerStream& stream, std::string& piece, bool& failed)
{
    piece.clear();
    try {
        const bool more = stream.next(piece);
        stream.produced += piece.size();
        return more;
    } catch (...) {
        failed = true;
        return false;
    }
}

} // namespace

void GuardedServer::streamAnswer(httplib::Response& response, const std::string& contentType,
                                 AnswerPieces next, std::optional<std::size_t> length)
{
    auto stream = std::make_shared<AnswerStream>();
    stream->next = std::move(next);
    stream->length = length;
    if (auto* c = answering_)
        c->stream = stream;
    if (length) {
        response.set_content_provider(
            *length, contentType,
            [stream](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (stream->taken) {
                    // Only the head is the HTTP library's to write.
                    stream->swallow = true;
                    static constexpr char kNothing = 0;
                    return sink.write(&kNothing, *stream->length - offset);
                }
                std::string piece;
                bool failed = false;
                const bool more = nextPiece(*stream, piece, failed);
                if (failed || stream->produced > *stream->length ||
                    (!more && stream->produced != *stream->length))
                    return false;
                return piece.empty() || sink.write(piece.data(), piece.size());
            });
        return;
    }
    response.set_chunked_content_provider(
        contentType, [stream](std::size_t, httplib::DataSink& sink) {
            if (stream->taken) {
                stream->swallow = true;
                sink.done();
                return true;
            }
            std::string piece;
            bool failed = false;
            const bool more = nextPiece(*stream, piece, failed);
            if (failed || (!piece.empty() && !sink.write(piece.data(), piece.size())))
                return false;
            if (!more)
                sink.done();
            return true;
        });
}

// The HTTP library writes the head as the handler set it; the body comes from pull(). Answers
// to HEAD and to ranges are left to the library, which makes the pieces as it writes them.
bool GuardedServer::takeStream(const httplib::Request& request, httplib::Response& response)
{
    auto* c = answering_;
    if (!c || !c->stream)
        return false;
    auto stream = c->stream;
    if (request.method == "HEAD" || request.has_header("Range") || !response.content_provider_ ||
        !response.body.empty()) {
        c->stream.reset();
        return false;
    }
    // Pieces go as they are made, not packed by the library.
    response.headers.erase("Content-Encoding");
    stream->taken = true;
    stream->since = stream->lastPiece = Clock::now();
    return true;
}

void GuardedServer::endStream(Connection& c)
{
    if (!c.stream)
        return;
    // A stream dropped before its end (its reader went) gives its memory back: its pieces were
    // freed one by one, each too small to be given back alone. One that ended whole leaves them
    // to the allocator for the next answer, as a body whose request succeeded does.
    const bool giveBack = !c.stream->done && c.stream->produced > kStreamAhead;
    c.stream.reset();
    // Asked for once the memory is free: asked before, the sweeper may give back what was free
    // then and leave this stream's pieces with the allocator.
    if (giveBack)
        trimWanted_ = true;
}

bool GuardedServer::pull(Connection& c)
{
    auto& stream = *c.stream;
    bool failed = false;
    for (int made = 0; !stream.done && c.unsent() < kStreamAhead && made < kPiecesPerTurn; ++made) {
        // What the piece will hold is reserved before it is made. The piece is the maker's own
        // for as long as it is made: a buffer kept per thread would stay with each of the many
        // threads once the answers are gone.
        reserveAnswer(c, kAnswerPiece);
        c.answerEstimate += kAnswerPiece;
        std::string piece;
        piece.reserve(kAnswerPiece + kAnswerPiece / 2);
        const bool more = nextPiece(stream, piece, failed);
        releaseAnswer(c, std::exchange(c.answerEstimate, 0));
        if (failed || (stream.length && stream.produced > *stream.length) ||
            (!more && stream.length && stream.produced != *stream.length) || c.closed)
            return false;
        stream.done = !more;
        stream.lastPiece = Clock::now();
        if (stream.length) {
            if (!piece.empty() && !send(c, piece.data(), piece.size()))
                return false;
            continue;
        }
        if (!piece.empty()) {
            std::array<char, 24> size{};
            const int n = std::snprintf(size.data(), size.size(), "%zx\r\n", piece.size());
            piece.append("\r\n");
            if (!send(c, size.data(), static_cast<std::size_t>(n)) ||
                !send(c, piece.data(), piece.size()))
                return false;
        }
        static constexpr std::string_view kLastChunk = "0\r\n\r\n";
        if (stream.done && !send(c, kLastChunk.data(), kLastChunk.size()))
            return false;
    }
    // The reader must take the answer at the slowest rate let in, and keep taking it.
    const auto atSlowest = std::chrono::milliseconds(
        stream.produced * 1000 / std::max<std::size_t>(1, limits_.slowestBytesPerSecond));
    c.deadline = std::min(stream.since + limits_.answerTimeout + atSlowest,
                          stream.lastPiece + limits_.answerTimeout);
    return true;
}

} // namespace vellumora::http_front
