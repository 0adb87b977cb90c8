// GET /api/peers/cover-proxy?peer_url=<address>&book_id=<id>: the cover of a book in a peer's
// catalogue, fetched from the peer, for covers the peer stores as a path on its own API.
//
// Not a general proxy: the address must be a bare http(s) origin (scheme, host, optional port) of
// a saved, active peer, the book id a number, and the only paths fetched are the peer's book
// record and the "/api/" cover path that record names, on that same origin. Only an image is
// passed on.
//
// A peer that answers slowly holds one of the server's threads until the fetch's deadline, so
// only a few fetches run at once: the others are answered 503 at once, and the rest of the local
// API keeps its threads.

#include "core/base/bounded_answer.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/http/route_table.h"
#include "core/peers/peer_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <limits>
#include <string_view>

using namespace vellumora::core;

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr auto kReadTimeout = std::chrono::seconds(10);
// The record and the cover together, however the peer trickles them.
constexpr auto kCoverFetchTime = std::chrono::seconds(15);
// Fetches running at once, of the 8 threads of each listening address.
constexpr int kMaxRunningCoverFetches = 4;
constexpr std::size_t kMaxCoverBytes = 10u * 1024u * 1024u;
// A book record of ours stays far below this (its longest text is a 100 kB summary); only its
// cover path is read.
constexpr std::size_t kMaxBookRecordBytes = 1u * 1024u * 1024u;

// Longest accepted peer address and cover path: a host name has at most 253 characters, and no
// cover path of ours comes near the other bound.
constexpr std::size_t kMaxOriginLength = 300;
constexpr std::size_t kMaxCoverPathLength = 2048;

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A host name of letters, digits, dots and hyphens that starts and ends with a letter or digit,
// or an IPv6 address in brackets.
bool isHost(std::string_view host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        const auto inside = host.substr(1, host.size() - 2);
        return !inside.empty() && std::all_of(inside.begin(), inside.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
    }
    return !host.empty() && isAlnum(host.front()) && isAlnum(host.back()) &&
           std::all_of(host.begin(), host.end(),
                       [](char c) { return isAlnum(c) || c == '.' || c == '-'; });
}

// "http://host", "https://host:port" (an IPv6 host in brackets), one trailing "/" allowed.
bool isPeerOrigin(std::string_view url)
{
    if (url.size() > kMaxOriginLength)
        return false;
    if (startsWithNoCase(url, "http://"))
        url.remove_prefix(7);
    else if (startsWithNoCase(url, "https://"))
        url.remove_prefix(8);
    else
        return false;
    if (!url.empty() && url.back() == '/')
        url.remove_suffix(1);
    // The port follows the last ":" after the host (an IPv6 host holds colons of its own).
    const auto bracket = url.rfind(']');
    const auto colon = url.rfind(':');
    if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket))
        return isHost(url);
    const auto port = url.substr(colon + 1);
    int number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    return isHost(url.substr(0, colon)) && !port.empty() && port.size() <= 5 && ec == std::errc() &&
           end == port.data() + port.size() && number >= 1 && number <= 65535;
}

std::optional<std::int32_t> bookIdOf(const std::string& text)
{
    std::int32_t id = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || ptr != text.data() + text.size() || id < 1)
        return std::nullopt;
    return id;
}

// A cover path on the peer's API: "/api/..." of plain path characters, never leaving it.
bool isApiPath(std::string_view path)
{
    return path.size() > 5 && path.size() <= kMaxCoverPathLength && path.substr(0, 5) == "/api/" &&
           std::all_of(
               path.begin(), path.end(),
               [](char c) { return isAlnum(c) || c == '_' || c == '.' || c == '/' || c == '-'; }) &&
           path.find("..") == std::string_view::npos && path.find("//") == std::string_view::npos;
}

// One of the few places for a running fetch; empty when they are all taken.
class CoverFetchPlace
{
public:
    CoverFetchPlace() : taken_(running().fetch_add(1) < kMaxRunningCoverFetches)
    {
        if (!taken_)
            running().fetch_sub(1);
    }
    ~CoverFetchPlace()
    {
        if (taken_)
            running().fetch_sub(1);
    }
    CoverFetchPlace(const CoverFetchPlace&) = delete;
    CoverFetchPlace& operator=(const CoverFetchPlace&) = delete;
    explicit operator bool() const { return taken_; }

private:
    static std::atomic<int>& running()
    {
        static std::atomic<int> count{0};
        return count;
    }
    bool taken_;
};

bool isSavedCoverPeer(const std::string& origin)
{
    return peers::PeerStore(*CoreContext::instance().database())
        .findActiveByAddress(origin)
        .has_value();
}

void proxyCover(const httplib::Request& request, httplib::Response& response)
{
    std::string origin = request.get_param_value("peer_url");
    const auto bookId = bookIdOf(request.get_param_value("book_id"));
    if (!isPeerOrigin(origin))
        return http::replyError(response, 400, "peer_url must be an http or https address");
    if (!bookId)
        return http::replyError(response, 400, "book_id must be a book id");
    if (origin.back() == '/')
        origin.pop_back();
    if (!isSavedCoverPeer(origin))
        return http::replyError(response, 403, "Covers are fetched only from saved peers");
    const CoverFetchPlace place;
    if (!place) {
        response.set_header("Retry-After", "1");
        return http::replyError(response, 503,
                                "Too many covers are being fetched from peers; try again shortly");
    }
    const auto deadline = answerDeadline(kCoverFetchTime);

    httplib::Client client(origin);
    client.set_connection_timeout(kConnectTimeout);
    client.set_read_timeout(kReadTimeout);
    client.set_follow_location(false);

    const auto record = boundedGet(client, "/api/books/" + std::to_string(*bookId),
                                   httplib::Headers{}, kMaxBookRecordBytes, deadline);
    if (record.late)
        return http::replyError(response, 504, "The peer did not answer in time");
    if (record.tooLarge)
        return http::replyError(response, 502, "The peer's book record is too large");
    if (!record.result)
        return http::replyError(response, 502, "The peer did not answer");
    if (record.result->status == 404)
        return http::replyError(response, 404, "The peer has no such book");
    if (record.result->status != 200)
        return http::replyError(response, 502,
                                "The peer answered " + std::to_string(record.result->status));
    const auto book = nlohmann::json::parse(record.body, nullptr, false);
    const auto cover = book.is_object() ? book.find("cover_url") : book.end();
    if (cover == book.end() || !cover->is_string() || !isApiPath(cover->get<std::string>()))
        return http::replyError(response, 404, "The peer's book has no cover on its API");

    auto image =
        boundedGet(client, cover->get<std::string>(), httplib::Headers{}, kMaxCoverBytes, deadline);
    if (image.late)
        return http::replyError(response, 504, "The peer did not send the cover in time");
    if (image.tooLarge)
        return http::replyError(response, 502, "The peer's cover is too large");
    if (!image.result || image.result->status != 200)
        return http::replyError(response, 502, "The peer did not send the cover");
    const auto type = image.result->get_header_value("Content-Type");
    if (type.rfind("image/", 0) != 0)
        return http::replyError(response, 502, "The peer's cover is not an image");
    response.status = 200;
    response.set_content(std::move(image.body), type);
}

} // namespace

VL_HTTP_ROUTES(peer_cover)
{
    routes.get("/api/peers/cover-proxy", proxyCover);
}
