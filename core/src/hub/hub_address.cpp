/*
 * Decides by text alone, without resolving names, whether an address may be used for a hub or
 * relay. addressHost cuts the host out, isLoopbackHost judges it, and isAcceptableHubAddress
 * combines that with the scheme; acceptableRelayAddress adds stricter rules on the whole text.
 */
#include "core/hub/hub_address.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vellumora::core::hub {

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Takes the host apart at its dots and wants exactly four parts, the first being 127. The short
// form "127.1" is refused, having only two.
bool isIpv4Loopback(std::string_view host)
{
    int parts = 0;
    int first = -1;
    while (!host.empty()) {
        const auto dot = host.find('.');
        const auto part = host.substr(0, dot);
        int value = -1;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || part.size() > 3 || ec != std::errc() ||
            end != part.data() + part.size() || value > 255)
            return false;
        if (first < 0)
            first = value;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        host.remove_prefix(dot + 1);
        // A dot with nothing after it, as in "127.0.0.1.", is refused here; the loop would
        // otherwise end with four parts counted.
        if (host.empty())
            return false;
    }
    return parts == 4 && first == 127;
}

} // namespace

// The result is a view into `url` and must not outlive its text.
std::string_view addressHost(std::string_view url)
{
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return {};
    auto rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // With user information in front, the cut at the first colon could return the user name as the
    // host, so an "@" gives no host at all.
    if (rest.find_first_of("@ \t\r\n") != std::string_view::npos)
        return {};
    // Brackets come first because an IPv6 host holds colons itself: "[::1]:8080" gives "::1".
    if (startsWith(rest, "[")) {
        const auto close = rest.find(']');
        return close == std::string_view::npos ? std::string_view() : rest.substr(1, close - 1);
    }
    return rest.substr(0, rest.find(':'));
}

bool isLoopbackHost(std::string_view host)
{
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "localhost" || lower == "::1" || isIpv4Loopback(lower);
}

bool isAcceptableHubAddress(std::string_view url)
{
    const auto host = addressHost(url);
    if (host.empty())
        return false;
    if (startsWith(url, "https://"))
        return true;
    return startsWith(url, "http://") && isLoopbackHost(host);
}

std::optional<std::string> acceptableRelayAddress(std::string_view url)
{
    // If only slashes follow the scheme, this strips them too; "https:" is left, which has no host
    // and is refused.
    while (!url.empty() && url.back() == '/')
        url.remove_suffix(1);
    if (!isAcceptableHubAddress(url) || url.find_first_of("?# \t\r\n\\") != std::string_view::npos)
        return std::nullopt;
    return std::string(url);
}

} // namespace vellumora::core::hub
