#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace vellumora {

// Invite links ("vellumora://invite?d=…", or a web link whose path is "/invite"): the "d"
// parameter carries a JSON object in base64url. Its query holds the relay write token, so a link
// is only ever logged through redactedLink().
class InviteLink
{
public:
    InviteLink() = delete;

    // Decodes a "d" value strictly and normalises it (invite_payload::decodePayload). Throws
    // std::runtime_error naming what was wrong.
    static QVariantMap decodePayload(const QString& d);

    // True for "vellumora://invite…" and for links whose path is "/invite" with a "d" parameter.
    static bool isInviteLink(const QUrl& link);

    // The normalised payload of an invite link; none for other links, a link without "d", or a
    // payload that does not decode (logged "Deep link decode error: "). Never throws.
    static std::optional<QVariantMap> parseInviteUri(const QUrl& link);

    // The link without its query and fragment, for log lines.
    static QString redactedLink(const QUrl& link);
};

} // namespace vellumora
