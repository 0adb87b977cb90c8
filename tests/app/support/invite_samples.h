#pragma once

#include "providers/network/invite_payload.h"

namespace vellumora::testing {

// The longest invite link the application writes: every payload member at its longest plausible
// value (a name of 100 characters outside ASCII).
inline QString longestInviteLink()
{
    using namespace invite_payload;
    InviteFields f;
    f.name = QString(kMaxNameLength, QChar(0x00E9));
    f.url = QStringLiteral("http://192.168.100.200:65535");
    f.libraryUuid = QStringLiteral("0c9b9a0e-2f59-4a42-9a55-5c1f8f1d2b11");
    f.ed25519PublicKey = QString(64, 'a');
    f.x25519PublicKey = QString(64, 'b');
    f.relayUrl = QStringLiteral("https://relay.vellumora.example.org");
    f.mailboxId = QStringLiteral("5d1c7a52-2b9e-4d6e-8f0a-1b2c3d4e5f60");
    f.relayWriteToken = QStringLiteral("c2VjcmV0LXdyaXRlLXRva2VuLW9mLTQ0LWNoYXJhY3RlcnM=");
    return encodeInviteLink(buildInvitePayload(f), QStringLiteral("https://hub.example.org"));
}

} // namespace vellumora::testing
