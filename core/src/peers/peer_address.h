#pragma once

#include <optional>
#include <string>

namespace vellumora::core::peers {

// An address another library gave for itself (a handshake, a relay message, a sync request). Only
// a plain http or https base address with a host is taken: no user information, and never a host
// of this machine's own (loopback, unspecified), link-local or multicast, so that a peer cannot
// make this core call its own local API or the machine's other services.
//
// The fixtures run every library on loopback: VELLUMORA_ALLOW_LOOPBACK_PEERS=1 in the environment
// (tests only) lets loopback hosts through.
class PeerAddress
{
public:
    // "scheme://host[:port]" with a path prefix kept and trailing slashes removed; a text without
    // scheme is taken as http. Nothing when the address is not acceptable.
    static std::optional<std::string> normalise(const std::string& url);
    // The reason `url` is refused, or nothing when normalise() takes it.
    static std::optional<std::string> refusal(const std::string& url);
    static bool loopbackAllowed();
};

} // namespace vellumora::core::peers
