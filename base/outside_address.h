#pragma once

#include <string_view>

namespace vellumora::base {

// Addresses that outside answers name (a catalogue's cover, an audiobook feed and its chapters)
// are fetched by this machine, so an answer must not be able to send it to this machine's own
// services or to others on its network. An address passes when it is http or https with a host
// that is a public name or address: not "localhost" (or a name under it), and no loopback,
// unspecified, link-local, private (10/8, 172.16/12, 192.168/16, 100.64/10, fc00::/7) or multicast
// address, written in any form (an IPv4 address mapped into IPv6 included).
//
// `trustedOrigin` is the address of the service that answered, which a setting chose: its own host
// passes whatever it is, so that a service run on this machine or network on purpose (tests, a
// local mirror) can name its own files.
bool isOutsideAddress(std::string_view url, std::string_view trustedOrigin = {});

// The host of an http or https address ("[…]" of an IPv6 address left out), lower case; empty
// when the text is no such address.
std::string_view hostOfAddress(std::string_view url);

} // namespace vellumora::base
