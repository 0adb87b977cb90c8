#pragma once

#include "platform/discovery/dns_sd.h"

#include <QString>

#include <optional>

namespace vellumora {

// The announcement's TXT attributes as read from a found service. Everything comes from strangers
// on the network: a value that is too long or malformed is left out, as if it had not been sent.
struct DiscoveryTxt
{
    std::optional<QString> libraryId; // "library_id": 1 to 64 of A-Z a-z 0-9 . _ -
    std::optional<QString> ip;        // "ip": an IPv4 or IPv6 address text
    std::optional<QString> hostname;  // "hostname": at most 253 characters, no spaces or controls
    std::optional<QString> ed25519;   // "ed25519": 64 hexadecimal characters
    std::optional<QString> x25519;    // "x25519": 64 hexadecimal characters

    static DiscoveryTxt read(const DnsSdService& service);
};

// The name under which a library is announced: every character that is not a letter, a number,
// white space or "-" removed.
QString announcedServiceName(const QString& libraryName);

// A received service name without its conflict suffix ("Name (2)" → "Name") and without control
// or format characters, so that it shows as the plain text it claims to be.
QString cleanServiceName(const QString& name);

bool isLinkLocalAddress(const QString& address);

} // namespace vellumora
