#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumora::core::hub {

// Whether `url` may carry the hub's traffic (registration and write tokens, recovery codes,
// relay tokens): an https address with a host, or an http address of this machine (loopback:
// "localhost", 127.0.0.0/8, [::1]) for a local hub or a test.
bool isAcceptableHubAddress(std::string_view url);

// `url` without trailing slashes when it is such an address (a relay address another library
// gives for itself must be one: this core sends write tokens there); none otherwise.
std::optional<std::string> acceptableRelayAddress(std::string_view url);

// The host of an http(s) address without brackets, port or path; empty when there is none.
std::string_view addressHost(std::string_view url);

bool isLoopbackHost(std::string_view host);

} // namespace vellumora::core::hub
