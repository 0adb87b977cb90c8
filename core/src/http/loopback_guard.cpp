/*
 * Judges from a request's headers whether it comes from a program of this machine or from a web
 * page. The refusal check looks at the headers a browser adds first and at Host last, and gives
 * the first reason it finds. Host and Referer both end in the same host-and-port test, so one rule
 * decides what counts as this server's address. Nothing is kept between calls: the caller passes
 * the port the server is bound to.
 */
#include "core/http/loopback_guard.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vellumora::core::http {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Dotted-quad decimal with the first octet 127.
bool isLoopbackV4(std::string_view text)
{
    int octets = 0;
    int first = -1;
    std::size_t pos = 0;
    // "<=" gives one more turn when the text ends in a dot: "127.0.0.1." then yields an empty part
    // and is refused, as is an empty text.
    while (pos <= text.size()) {
        const auto end = std::min(text.find('.', pos), text.size());
        const auto part = text.substr(pos, end - pos);
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        int value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        if (value > 255)
            return false;
        if (octets == 0)
            first = value;
        ++octets;
        pos = end + 1;
    }
    // The count refuses short forms such as "127.1", which has two parts.
    return octets == 4 && first == 127;
}

bool portMatches(std::string_view text, std::uint16_t port)
{
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Five digits at most fit here, and the comparison is made unnarrowed: "65616" stays 65616
    // instead of wrapping to port 80.
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value == port;
}

// A Referer of a page served by this server itself: "http://" and a loopback host with our port.
bool isOwnReferer(std::string_view referer, std::uint16_t port)
{
    constexpr std::string_view kScheme = "http://";
    if (referer.size() < kScheme.size() || !equalsIgnoringCase(referer.substr(0, 7), kScheme))
        return false;
    referer.remove_prefix(kScheme.size());
    return LoopbackGuard::isLoopbackHost(referer.substr(0, referer.find_first_of("/?#")), port);
}

} // namespace

bool LoopbackGuard::isLoopbackHost(std::string_view host, std::uint16_t port)
{
    std::string_view name;
    // No port and an empty port differ: "localhost" passes when the port is 80, while "localhost:"
    // leaves an empty text that never matches.
    std::optional<std::string_view> portText;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        name = host.substr(1, close - 1);
        const auto rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return false;
            portText = rest.substr(1);
        }
        if (name != "::1")
            return false;
    } else {
        // An IPv6 address without brackets is split at its last colon, so "::1" gives the name ":"
        // and is refused.
        const auto colon = host.rfind(':');
        name = host.substr(0, colon);
        if (colon != std::string_view::npos)
            portText = host.substr(colon + 1);
        if (!equalsIgnoringCase(name, "localhost") && !isLoopbackV4(name))
            return false;
    }
    return portText ? portMatches(*portText, port) : port == 80;
}

std::optional<std::string> LoopbackGuard::refusal(const httplib::Request& request,
                                                  std::uint16_t port)
{
    // A page's image or link sends no Origin with a GET, but a browser names the page's site and
    // address: anything other than our own origin or the user's own typing is another site.
    if (request.has_header("Origin"))
        return "Requests from web pages are not accepted";
    if (request.has_header("Sec-Fetch-Site")) {
        const auto site = request.get_header_value("Sec-Fetch-Site");
        if (site != "same-origin" && site != "none")
            return "Requests from web pages are not accepted";
    }
    // A missing Referer passes, but an empty one is refused because it lacks the scheme.
    if (request.has_header("Referer") && !isOwnReferer(request.get_header_value("Referer"), port))
        return "Requests from web pages are not accepted";
    // Exactly one Host is required, since the value read below is only the first.
    if (!request.has_header("Host") || request.get_header_value_count("Host") != 1 ||
        !isLoopbackHost(request.get_header_value("Host"), port))
        return "Requests must be addressed to this machine's loopback address";
    return std::nullopt;
}

} // namespace vellumora::core::http
