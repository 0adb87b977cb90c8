/*
 * Decides whether an address given by a peer is acceptable and brings it into one form. parse()
 * splits the text and reports the first rule it breaks, kindOf() sorts the host into a class, and
 * refusal() joins the two. normalise() rebuilds the address from its parts only after refusal()
 * has found nothing against it.
 */
#include "core/peers/peer_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vellumora::core::peers {

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct Parsed
{
    std::string scheme;
    std::string host;     // without brackets for IPv6
    std::string hostPart; // as written, brackets and port included
    std::string rest;     // path prefix
};

// Answers the reason for a refusal, or nothing on success. `out` may be partly filled when a
// reason comes back, so it is to be used only after success.
std::optional<std::string> parse(const std::string& input, Parsed& out)
{
    if (input.empty())
        return "the address is empty";
    if (input.find_first_of(" \t\r\n\\") != std::string::npos)
        return "the address holds blanks or backslashes";
    std::string url = input;
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        url = "http://" + url;
    const auto sep = url.find("://");
    out.scheme = lower(url.substr(0, sep));
    if (out.scheme != "http" && out.scheme != "https")
        return "only http and https addresses are accepted";
    const auto afterScheme = url.substr(sep + 3);
    const auto authorityEnd = afterScheme.find_first_of("/?#");
    const auto authority = afterScheme.substr(0, authorityEnd);
    // A "#" part is refused with the same words as a query.
    if (authorityEnd != std::string::npos) {
        out.rest = afterScheme.substr(authorityEnd);
        if (out.rest.find_first_of("?#") != std::string::npos)
            return "the address must not carry a query";
    }
    if (authority.find('@') != std::string::npos)
        return "the address must not carry user information";
    // Case carries no meaning in a scheme or host, so both are lowered; the path in `rest` keeps
    // its case.
    out.hostPart = lower(authority);
    std::string host = out.hostPart;
    std::string port;
    // "[fd00::1]:8080" gives the host "fd00::1" and the port ":8080". Brackets are handled first
    // because the search for the last colon would cut an IPv6 address apart.
    if (!host.empty() && host[0] == '[') {
        const auto close = host.find(']');
        if (close == std::string::npos)
            return "the address has an unclosed IPv6 host";
        port = host.substr(close + 1);
        host = host.substr(1, close - 1);
    } else if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        port = host.substr(colon);
        host = host.substr(0, colon);
    }
    if (!port.empty()) {
        // `port` still has its leading colon, so 2 to 6 characters mean one to five digits, which
        // atoi can convert without overflow. The accepted range is 1 to 65535.
        if (port[0] != ':' || port.size() < 2 || port.size() > 6 ||
            !std::all_of(port.begin() + 1, port.end(),
                         [](unsigned char c) { return std::isdigit(c) != 0; }) ||
            std::atoi(port.c_str() + 1) > 65535 || std::atoi(port.c_str() + 1) == 0)
            return "the address has an invalid port";
    }
    if (host.empty())
        return "the address has no host";
    out.host = host;
    return std::nullopt;
}

// Loopback, unspecified, link-local or multicast, for a literal address or the local names.
enum class HostKind { Ordinary, Loopback, Forbidden };

HostKind kindOf(const std::string& host)
{
    if (host == "localhost" || host.ends_with(".localhost"))
        return HostKind::Loopback;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        // In host byte order the leading octets can be had by shifting: 169.254.x.x gives 0xA9FE
        // after a shift by 16.
        const auto a = ntohl(v4.s_addr);
        const auto first = a >> 24;
        if (first == 127)
            return HostKind::Loopback;
        if (a == 0 || first == 0 || (a >> 16) == 0xA9FE || first >= 224)
            return HostKind::Forbidden; // unspecified, link-local, multicast and reserved
        return HostKind::Ordinary;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return HostKind::Loopback;
        if (IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_LINKLOCAL(&v6) ||
            IN6_IS_ADDR_MULTICAST(&v6))
            return HostKind::Forbidden;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
            return kindOf(text);
        }
        return HostKind::Ordinary;
    }
    // A name: letters, digits, dots and hyphens only.
    if (!std::all_of(host.begin(), host.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0 || c == '.' || c == '-'; }))
        return HostKind::Forbidden;
    return HostKind::Ordinary;
}

} // namespace

// The environment is read on each call, and only the exact text "1" switches loopback on.
bool PeerAddress::loopbackAllowed()
{
    const char* value = std::getenv("VELLUMORA_ALLOW_LOOPBACK_PEERS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::optional<std::string> PeerAddress::refusal(const std::string& url)
{
    Parsed parsed;
    if (auto why = parse(url, parsed))
        return why;
    switch (kindOf(parsed.host)) {
    case HostKind::Loopback:
        if (!loopbackAllowed())
            return "the address names this machine";
        break;
    case HostKind::Forbidden:
        return "the address is not one another library can have";
    case HostKind::Ordinary:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> PeerAddress::normalise(const std::string& url)
{
    if (refusal(url))
        return std::nullopt;
    Parsed parsed;
    // refusal() has just accepted the same text, so this second parse succeeds and its answer
    // needs no check.
    parse(url, parsed);
    std::string rest = parsed.rest;
    while (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    return parsed.scheme + "://" + parsed.hostPart + rest;
}

} // namespace vellumora::core::peers
