/*
 * Turns connection bytes into one checked HTTP/1.x request, where a piece of input may end
 * anywhere. feed() drives it by state: head bytes collect in rawHead_ up to the blank line, then
 * parseHead() checks them, writes keptHead_ and picks the framing. Body bytes go by length or by
 * chunks through takeBody() into the decoder, which is given body_ to fill. finishBody() makes
 * head_ from keptHead_ and the unpacked length. Errors end in fail(); after a failure or a
 * complete request, feed() takes nothing more until reset().
 */
#include "base/http_front/request_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

namespace vellumora::http_front {

namespace {

// Holds for the whole line up to its LF, so chunk extensions and the CR count as well.
constexpr std::size_t kMaxChunkLine = 1024;
constexpr std::size_t kMaxTrailerBytes = 8 * 1024;

// Takes an unsigned char because std::isalnum is undefined for the negative values a plain char
// can have.
bool isTokenChar(unsigned char c)
{
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return isTokenChar(static_cast<unsigned char>(c));
    });
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The elements of a comma-separated header value, trimmed; empty elements left out.
std::vector<std::string_view> listElements(std::string_view value)
{
    std::vector<std::string_view> elements;
    std::size_t at = 0;
    // The last element has no comma, so its end is clamped to the size and the next start lies
    // past it, which ends the loop. In "a,,b" the elements end at 1, 2 and 4, the middle one is
    // empty and dropped, and 5 stops the loop.
    while (at <= value.size()) {
        const auto comma = std::min(value.find(',', at), value.size());
        if (const auto element = trimmed(value.substr(at, comma - at)); !element.empty())
            elements.push_back(element);
        at = comma + 1;
    }
    return elements;
}

// Up to 18 digits stay below 10^18 and fit 64 bits, so from_chars cannot overflow and its result
// needs no check. Signs are refused, leading zeros pass ("007" gives 7), and on failure the value
// is left as it was.
bool parseDecimal(std::string_view text, std::uint64_t& value)
{
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return true;
}

// The headers the plain form replaces or that only the connection's reader acts on; names that
// the HTTP library sets itself from the connection are never taken from the client.
bool isFramingHeader(std::string_view name)
{
    for (const char* framing : {"Content-Length", "Transfer-Encoding", "Content-Encoding", "Expect",
                                "Trailer", "REMOTE_ADDR", "REMOTE_PORT"})
        if (equalsIgnoringCase(name, framing))
            return true;
    return false;
}

} // namespace

RequestReader::RequestReader(Limits limits) : limits_(limits) {}

RequestReader::~RequestReader() = default;

// Keeps limits_ and reserve_, which belong to the reader and not to one request. A new per-request
// field must be added here: parseHead() only ever turns chunked_ on, for example, so a stale value
// would make the next Content-Length body be read as chunks.
void RequestReader::reset()
{
    state_ = State::head;
    failureStatus_ = 0;
    failureMessage_.clear();
    rawHead_.clear();
    head_.clear();
    keptHead_.clear();
    body_.clear();
    received_ = 0;
    decoder_.reset();
    announced_.reset();
    remaining_ = 0;
    chunked_ = false;
    chunk_ = Chunk::sizeLine;
    line_.clear();
    chunkLeft_ = 0;
    trailerBytes_ = 0;
    wireBytes_ = 0;
    expectsContinue_ = false;
    continueSent_ = false;
}

// The result is always false, so that parseHead() and takeBody() can fail in one return statement.
// The body is emptied, but received_ keeps its count for bodyReceived().
bool RequestReader::fail(int status, std::string message)
{
    state_ = State::failed;
    failureStatus_ = status;
    failureMessage_ = std::move(message);
    decoder_.reset();
    body_.clear();
    return false;
}

std::size_t RequestReader::feed(const char* data, std::size_t size)
{
    std::size_t used = 0;
    // When bytes follow a head without a body, feedBody() takes 0 of them and finishes the
    // request, so they stay for the next one. The check after the loop is for input that ends
    // exactly with the head.
    while (used < size && (state_ == State::head || state_ == State::body)) {
        if (state_ == State::head)
            used += feedHead(data + used, size - used);
        else
            used += feedBody(data + used, size - used);
    }
    // A request without a body is complete with its head.
    if (state_ == State::body && !chunked_ && remaining_ == 0)
        finishBody();
    return used;
}

std::size_t RequestReader::feedHead(const char* data, std::size_t size)
{
    std::size_t skipped = 0;
    // Blank lines before a request line are left over from the request before it.
    while (rawHead_.empty() && skipped < size && (data[skipped] == '\r' || data[skipped] == '\n'))
        ++skipped;
    if (skipped == size)
        return size;
    data += skipped;
    size -= skipped;

    // The blank line may be split between two calls, so the search steps back 3 bytes. If 10 bytes
    // are held and the last three are CR LF CR, the search starts at 7, finds the LF at 8, and a
    // new LF at 10 ends the head at 11.
    const auto searchFrom = rawHead_.size() >= 3 ? rawHead_.size() - 3 : 0;
    // Bounds what is stored to the limit plus 4 bytes for the closing line ends. A head without an
    // end fails once it passes the limit itself, so a later call still finds room for at least 4
    // bytes and makes progress.
    const auto room =
        limits_.maxHeadBytes + 4 - std::min(limits_.maxHeadBytes + 4, rawHead_.size());
    const auto taken = std::min(size, room);
    const auto before = rawHead_.size();
    rawHead_.append(data, taken);
    std::size_t end = std::string::npos;
    // A line may end in LF or CRLF, so the head ends at LF LF or LF CR LF. The end is the index
    // just past the last LF.
    for (auto at = rawHead_.find('\n', searchFrom); at != std::string::npos;
         at = rawHead_.find('\n', at + 1)) {
        if (at + 1 < rawHead_.size() && rawHead_[at + 1] == '\n') {
            end = at + 2;
            break;
        }
        if (at + 2 < rawHead_.size() && rawHead_[at + 1] == '\r' && rawHead_[at + 2] == '\n') {
            end = at + 3;
            break;
        }
    }
    if (end == std::string::npos) {
        if (rawHead_.size() > limits_.maxHeadBytes)
            fail(431, "The request's head is larger than " + std::to_string(limits_.maxHeadBytes) +
                          " bytes");
        return skipped + taken;
    }
    // Only the part of this piece up to the end of the head counts as used. Bytes appended beyond
    // it are cut from rawHead_ and offered again by feed() as body.
    const auto usedHere = end - before;
    rawHead_.resize(end);
    if (end > limits_.maxHeadBytes + 4) {
        fail(431, "The request's head is larger than " + std::to_string(limits_.maxHeadBytes) +
                      " bytes");
        return skipped + usedHere;
    }
    if (parseHead(rawHead_))
        state_ = State::body;
    return skipped + usedHere;
}

// The views taken here point into rawHead_, which must not change until this returns. On success
// the state is left to feedHead(); on failure fail() has already set it.
bool RequestReader::parseHead(std::string_view raw)
{
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < raw.size()) {
        // A newline is found each time because feedHead() cuts the head right after one.
        const auto newline = raw.find('\n', at);
        auto line = raw.substr(at, newline - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        at = newline + 1;
        if (line.empty())
            break;
        // One CR before the LF was removed above, so a CR still here stands inside the line, where
        // another reader might take it for a line break.
        if (line.find('\r') != std::string_view::npos || line.find('\0') != std::string_view::npos)
            return fail(400, "The request's head is malformed");
        lines.push_back(line);
    }
    if (lines.empty())
        return fail(400, "The request's head is malformed");

    // METHOD SP target SP HTTP/1.x
    const auto requestLine = lines.front();
    // Splitting at the first and the last space puts any extra space into the target, where the
    // check below refuses it: "GET /a b HTTP/1.1" gives the target "/a b". A line with a single
    // space has no version and fails at once.
    const auto firstSpace = requestLine.find(' ');
    const auto lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace)
        return fail(400, "The request line is malformed");
    const auto method = requestLine.substr(0, firstSpace);
    const auto target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const auto version = requestLine.substr(lastSpace + 1);
    if (!isToken(method) || target.empty() || std::any_of(target.begin(), target.end(), [](char c) {
            return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
        }))
        return fail(400, "The request line is malformed");
    if (target.size() > limits_.maxTargetBytes)
        return fail(414, "The request's address is longer than " +
                             std::to_string(limits_.maxTargetBytes) + " bytes");
    // The comparison is exact. "HTTP/2.0" is answered with 505 as a known protocol in another
    // version, anything not starting with "HTTP/" with 400.
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return version.substr(0, 5) == "HTTP/" ? fail(505, "Only HTTP/1.0 and HTTP/1.1 are served")
                                               : fail(400, "The request line is malformed");
    if (lines.size() - 1 > limits_.maxHeaderCount)
        return fail(431, "The request has more than " + std::to_string(limits_.maxHeaderCount) +
                             " headers");

    std::optional<std::uint64_t> length;
    std::vector<std::string_view> transferCodings;
    bool transferEncoding = false;
    int contentEncodings = 0;
    std::string_view contentEncoding;
    std::optional<std::string_view> expect;
    // Built without the closing blank line, because finishBody() still has to add the
    // Content-Length.
    keptHead_.assign(requestLine);
    keptHead_ += "\r\n";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto line = lines[i];
        // The name must be a token right up to the colon, so "Name : x" is refused, and so is a
        // folded line that starts with a blank.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return fail(400, "A header of the request is malformed");
        const auto name = line.substr(0, colon);
        const auto value = trimmed(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return (u < 0x20 && c != '\t') || u == 0x7f;
            }))
            return fail(400, "A header of the request is malformed");
        if (equalsIgnoringCase(name, "Content-Length")) {
            // Repeats are accepted when they agree, within one header or across several: "5, 5"
            // gives 5, while "5" and then "6" fails. length therefore lives outside the loop over
            // the headers.
            for (const auto element : listElements(value)) {
                std::uint64_t n = 0;
                if (!parseDecimal(element, n) || (length && *length != n))
                    return fail(400, "The request's Content-Length is not one number");
                length = n;
            }
            // Reached without a number when the value has no elements, such as an empty one or
            // ",".
            if (!length)
                return fail(400, "The request's Content-Length is not one number");
        } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            // Kept apart from the list of codings so that a header with an empty value still
            // counts as present and is refused with 501 below.
            transferEncoding = true;
            for (const auto element : listElements(value))
                transferCodings.push_back(element);
        } else if (equalsIgnoringCase(name, "Content-Encoding")) {
            ++contentEncodings;
            contentEncoding = value;
        } else if (equalsIgnoringCase(name, "Expect")) {
            expect = value;
        }
        if (isFramingHeader(name))
            continue;
        keptHead_.append(name);
        keptHead_ += ": ";
        keptHead_.append(value);
        keptHead_ += "\r\n";
    }

    if (transferEncoding) {
        // A body framed two ways is read one way here and maybe the other way by a proxy in
        // front: refused rather than guessed.
        if (length)
            return fail(400, "The request has both a Content-Length and a Transfer-Encoding");
        if (version == "HTTP/1.0")
            return fail(400, "HTTP/1.0 requests carry no Transfer-Encoding");
        if (transferCodings.size() != 1 || !equalsIgnoringCase(transferCodings.front(), "chunked"))
            return fail(501, "Only the chunked transfer encoding is accepted");
        chunked_ = true;
    }
    BodyDecoder::Kind kind = BodyDecoder::Kind::identity;
    // contentEncoding holds only the last such header, so more than one is refused before the
    // value is looked at.
    if (contentEncodings > 1 ||
        (contentEncodings == 1 && !BodyDecoder::kindOf(contentEncoding, kind)))
        return fail(415, "The request's content encoding is not accepted (gzip, deflate or br)");
    // Set before the size check so that announcedLength() also answers for a request refused with
    // 413.
    announced_ = length;
    // This length is counted before unpacking. It refuses an oversized body before any of it is
    // read; growth in unpacking and chunked bodies are bounded later, by the decoder and by
    // feedChunked().
    if (length && *length > limits_.maxBodyBytes)
        return fail(413, "The request body is larger than " + std::to_string(limits_.maxBodyBytes) +
                             " bytes");
    if (expect) {
        if (!equalsIgnoringCase(*expect, "100-continue"))
            return fail(417, "Only \"Expect: 100-continue\" is understood");
        // With HTTP/1.0, or with no body to come, the header is accepted but nobody is kept
        // waiting.
        expectsContinue_ = version == "HTTP/1.1" && (chunked_ || length.value_or(0) > 0);
    }
    announced_ = length;
    // Stays 0 for a chunked body too, which is why feed() tests chunked_ before it takes 0 for the
    // end.
    remaining_ = length.value_or(0);
    decoder_ = std::make_unique<BodyDecoder>(kind, body_, limits_.maxBodyBytes, reserve_);
    return true;
}

// Both framings pass their data through here, so the decoder's answers become HTTP statuses in one
// place. received_ is a copy of the body's size because body_ can be emptied by its user or by
// fail().
bool RequestReader::takeBody(const char* data, std::size_t size)
{
    switch (decoder_->feed(data, size)) {
    case BodyDecoder::Result::ok:
        received_ = body_.size();
        return true;
    case BodyDecoder::Result::tooLarge:
        return fail(413, "The request body is larger than " + std::to_string(limits_.maxBodyBytes) +
                             " bytes");
    case BodyDecoder::Result::overBudget:
        return fail(503, "This server holds too many requests at once; try again");
    case BodyDecoder::Result::corrupt:
        break;
    }
    return fail(400, "The request body does not unpack by its content encoding");
}

std::size_t RequestReader::feedBody(const char* data, std::size_t size)
{
    if (chunked_)
        return feedChunked(data, size);
    // Compared in 64 bits, so a long remainder is not cut down on a platform with a smaller
    // size_t; the result is at most size and fits. With 5 bytes remaining and 8 given, 5 are taken
    // and 3 are left for the next request.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, size));
    if (!takeBody(data, n))
        return n;
    remaining_ -= n;
    if (remaining_ == 0)
        finishBody();
    return n;
}

// Walks through the chunks with chunk_, line_ and chunkLeft_ kept between calls. For "5", "hello",
// "0" and a blank line, the size line sets chunkLeft_ to 5, the data runs it down to 0, dataEnd
// takes the line end, the size 0 leads to the trailers, and the blank line finishes the body.
std::size_t RequestReader::feedChunked(const char* data, std::size_t size)
{
    std::size_t used = 0;
    // Chunk framing of a body within the cap: some bytes per chunk beside the data itself.
    const auto wireCap = 2 * static_cast<std::uint64_t>(limits_.maxBodyBytes) + (1u << 20);
    while (used < size && state_ == State::body) {
        if (chunk_ == Chunk::data) {
            // chunkLeft_ is above 0 in this state, since a size of 0 goes to the trailers, so each
            // pass takes at least one byte.
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunkLeft_, size - used));
            if (!takeBody(data + used, n))
                return used + n;
            used += n;
            chunkLeft_ -= n;
            wireBytes_ += n;
            if (chunkLeft_ == 0)
                chunk_ = Chunk::dataEnd;
            continue;
        }
        const char c = data[used++];
        ++wireBytes_;
        // Stops bodies that are mostly framing. With the default cap of 16 MiB the wire may carry
        // 33 MiB; one-byte chunks cost 6 bytes each with CRLF, so they end at about 5.5 MiB of
        // data.
        if (wireBytes_ > wireCap) {
            fail(413, "The request body is larger than " + std::to_string(limits_.maxBodyBytes) +
                          " bytes");
            return used;
        }
        if (c != '\n') {
            line_.push_back(c);
            const auto limit = chunk_ == Chunk::trailers ? kMaxTrailerBytes : kMaxChunkLine;
            if (line_.size() > limit) {
                fail(400, "The request's chunks are malformed");
                return used;
            }
            continue;
        }
        // A view into line_, which is why line_ is cleared only after the switch.
        std::string_view line(line_);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        switch (chunk_) {
        case Chunk::sizeLine: {
            // Whatever follows a semicolon is an extension and is ignored: "1a;x=y" gives a size
            // of 26.
            const auto digits = trimmed(line.substr(0, line.find(';')));
            std::uint64_t n = 0;
            const auto* end = digits.data() + digits.size();
            const auto [ptr, ec] = std::from_chars(digits.data(), end, n, 16);
            // 15 hex digits stay below 2^60, so no size overflows. The end must be reached as
            // well: in "0x10" parsing stops at the x with 0, which would otherwise pass for the
            // last chunk.
            if (digits.empty() || digits.size() > 15 || ec != std::errc() || ptr != end) {
                fail(400, "The request's chunks are malformed");
                return used;
            }
            if (n == 0) {
                chunk_ = Chunk::trailers;
            } else {
                chunkLeft_ = n;
                chunk_ = Chunk::data;
            }
            break;
        }
        case Chunk::dataEnd:
            // The data must be followed directly by a line end; anything else means that the
            // announced size and the data disagree.
            if (!line.empty()) {
                fail(400, "The request's chunks are malformed");
                return used;
            }
            chunk_ = Chunk::sizeLine;
            break;
        case Chunk::trailers:
            // line_ still has its CR, and the 1 stands for the LF, so "A: b" with CRLF counts 6.
            // The sum bounds many short trailers, where the limit above bounds a single line.
            trailerBytes_ += line_.size() + 1;
            if (trailerBytes_ > kMaxTrailerBytes) {
                fail(431, "The request's trailers are too large");
                return used;
            }
            // Trailer fields are read and dropped: no handler reads them.
            if (line.empty())
                finishBody();
            break;
        case Chunk::data:
            break;
        }
        line_.clear();
    }
    return used;
}

// A stream that was cut short may show only when the decoder is asked to finish, so even a body
// received in full can still fail here.
void RequestReader::finishBody()
{
    if (decoder_) {
        const auto result = decoder_->finish();
        decoder_.reset();
        if (result != BodyDecoder::Result::ok) {
            fail(400, "The request body does not unpack by its content encoding");
            return;
        }
    }
    // The client's Content-Length was left out of keptHead_, so this one is the only one. A body
    // of 300 packed bytes that unpacks to 1000 gets 1000, and a request without a body gets 0.
    head_ = std::move(keptHead_);
    keptHead_.clear();
    head_ += "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n";
    // Set last, because readHead() switches from keptHead_ to head_ with this state.
    state_ = State::complete;
}

} // namespace vellumora::http_front
