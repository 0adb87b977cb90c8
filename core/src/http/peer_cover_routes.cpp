// GET /api/peers/cover-proxy?peer_url=<address>&book_id=<id>: the cover of a book in a peer's
// catalogue, fetched from the peer, for covers the peer stores as a path on its own API.
//
// Not a general proxy: the address must be a bare http(s) origin (scheme, host, optional port),
// the book id a number, and the only paths fetched are the peer's book record and the "/api/"
// cover path that record names, on that same origin. Only an image is passed on.

#include "http/json_reply.h"
#include "http/route_table.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <chrono>
#include <limits>
#include <regex>

using namespace vellumora::core;

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr auto kReadTimeout = std::chrono::seconds(10);
constexpr std::size_t kMaxCoverBytes = 10u * 1024u * 1024u;

// "http://host", "https://host:port" (an IPv6 host in brackets), one trailing "/" allowed.
bool isPeerOrigin(const std::string& url)
{
    static const std::regex origin(
        R"(https?://([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(:([0-9]{1,5}))?/?)",
        std::regex::ECMAScript | std::regex::icase);
    std::smatch parts;
    if (!std::regex_match(url, parts, origin))
        return false;
    if (!parts[4].matched)
        return true;
    const int port = std::stoi(parts[4].str());
    return port >= 1 && port <= 65535;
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
bool isApiPath(const std::string& path)
{
    static const std::regex safe(R"(/api/[A-Za-z0-9_./-]+)");
    return std::regex_match(path, safe) && path.find("..") == std::string::npos &&
           path.find("//") == std::string::npos;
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

    httplib::Client client(origin);
    client.set_connection_timeout(kConnectTimeout);
    client.set_read_timeout(kReadTimeout);
    client.set_follow_location(false);

    const auto record = client.Get("/api/books/" + std::to_string(*bookId));
    if (!record)
        return http::replyError(response, 502, "The peer did not answer");
    if (record->status == 404)
        return http::replyError(response, 404, "The peer has no such book");
    if (record->status != 200)
        return http::replyError(response, 502,
                                "The peer answered " + std::to_string(record->status));
    const auto book = nlohmann::json::parse(record->body, nullptr, false);
    const auto cover = book.is_object() ? book.find("cover_url") : book.end();
    if (cover == book.end() || !cover->is_string() || !isApiPath(cover->get<std::string>()))
        return http::replyError(response, 404, "The peer's book has no cover on its API");

    std::string bytes;
    bool tooLarge = false;
    const auto image = client.Get(cover->get<std::string>(), httplib::Headers{},
                                  [&](const char* data, std::size_t length) {
                                      if (bytes.size() + length > kMaxCoverBytes) {
                                          tooLarge = true;
                                          return false;
                                      }
                                      bytes.append(data, length);
                                      return true;
                                  });
    if (tooLarge)
        return http::replyError(response, 502, "The peer's cover is too large");
    if (!image || image->status != 200)
        return http::replyError(response, 502, "The peer did not send the cover");
    const auto type = image->get_header_value("Content-Type");
    if (type.rfind("image/", 0) != 0)
        return http::replyError(response, 502, "The peer's cover is not an image");
    response.status = 200;
    response.set_content(std::move(bytes), type);
}

} // namespace

VL_HTTP_ROUTES(peer_cover)
{
    routes.get("/api/peers/cover-proxy", proxyCover);
}
