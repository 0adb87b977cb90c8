/*
 * Judges from the text of a URL whether it leads outside this machine and its network.
 * hostOfAddress cuts out the host as a view into the caller's text, so that text must outlive the
 * result. isOutsideAddress compares that host with the trusted one, then tests a lower-case copy
 * as a local name, an IPv4 literal, an IPv6 literal and a bare number, in that order.
 */
#include "base/outside_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

namespace vellumora::base {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // Only the character from `text` is lowered. The cast matters because std::tolower
               // is undefined for negative char values.
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && startsWithNoCase(a, b);
}

bool isPrivateV4(std::uint32_t address)
{
    const auto in = [address](std::uint32_t network, int bits) {
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t(0) << (32 - bits);
        return (address & mask) == network;
    };
    return in(0x00000000, 8) ||  // "this network", 0.0.0.0
           in(0x0A000000, 8) ||  // 10/8
           in(0x64400000, 10) || // 100.64/10, shared by carriers
           in(0x7F000000, 8) ||  // loopback
           in(0xA9FE0000, 16) || // link-local
           in(0xAC100000, 12) || // 172.16/12
           in(0xC0A80000, 16) || // 192.168/16
           in(0xE0000000, 4) ||  // multicast
           in(0xF0000000, 4);    // reserved, broadcast
}

bool isPrivateV6(const in6_addr& address)
{
    const auto* b = address.s6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&address) || IN6_IS_ADDR_V4COMPAT(&address)) {
        std::uint32_t v4 = 0;
        std::memcpy(&v4, b + 12, 4);
        return isPrivateV4(ntohl(v4));
    }
    return IN6_IS_ADDR_UNSPECIFIED(&address) || IN6_IS_ADDR_LOOPBACK(&address) ||
           IN6_IS_ADDR_LINKLOCAL(&address) || IN6_IS_ADDR_SITELOCAL(&address) ||
           IN6_IS_ADDR_MULTICAST(&address) || (b[0] & 0xFE) == 0xFC; // fc00::/7
}

} // namespace

std::string_view hostOfAddress(std::string_view url)
{
    if (startsWithNoCase(url, "https://"))
        url.remove_prefix(8);
    else if (startsWithNoCase(url, "http://"))
        url.remove_prefix(7);
    else
        return {};
    // Cut before looking for '@', so that one in a path or query is not taken for user
    // information.
    url = url.substr(0, url.find_first_of("/?#"));
    // User information is no part of the host.
    if (const auto at = url.rfind('@'); at != std::string_view::npos)
        url.remove_prefix(at + 1);
    if (!url.empty() && url.front() == '[') {
        // The colons of an IPv6 address are no port separator: "[::1]:80" has its bracket at 4 and
        // yields "::1".
        const auto close = url.find(']');
        return close == std::string_view::npos ? std::string_view() : url.substr(1, close - 1);
    }
    return url.substr(0, url.find(':'));
}

bool isOutsideAddress(std::string_view url, std::string_view trustedOrigin)
{
    const auto host = hostOfAddress(url);
    if (host.empty())
        return false;
    if (!trustedOrigin.empty() && equalNoCase(host, hostOfAddress(trustedOrigin)))
        return true;
    std::string name(host);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "localhost." names the same host as "localhost", so final dots go before the comparisons.
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    if (name.empty() || name == "localhost" ||
        (name.size() > 10 && name.compare(name.size() - 10, 10, ".localhost") == 0))
        return false;
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return !isPrivateV4(ntohl(v4.s_addr));
    in6_addr v6{};
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1)
        return !isPrivateV6(v6);
    // A number that is not a dotted quad ("2130706433", "0x7f.1") reaches a machine all the same.
    if (std::all_of(name.begin(), name.end(),
                    [](char c) {
                        return std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'x';
                    }) &&
        std::isdigit(static_cast<unsigned char>(name.front())))
        return false;
    return true;
}

} // namespace vellumora::base
