#pragma once

#include "core/base/httplib_config.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumora::core::http {

// Keeps the local API to this machine's own clients. Binding the loopback addresses stops other
// machines; these checks stop web pages in the user's browser: a page that rebinds its own host
// name to 127.0.0.1 still sends that name in Host, any page's fetch carries an Origin header, and
// a page's images and links (plain GETs) carry Sec-Fetch-Site or a Referer naming another site.
// The application's clients address the server as localhost or a loopback address and send none
// of these.
class LoopbackGuard
{
public:
    // True when `host` (a Host header) is "localhost", a 127.x.x.x address or "[::1]", followed by
    // ":" and `port` (the port may be left out only when it is 80, as HTTP clients do).
    static bool isLoopbackHost(std::string_view host, std::uint16_t port);

    // Why the request must be refused, or nothing when it may go on.
    static std::optional<std::string> refusal(const httplib::Request& request, std::uint16_t port);
};

} // namespace vellumora::core::http
