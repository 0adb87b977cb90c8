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

    // Version-4 payloads use short keys; this gives them their long names (other keys are kept,
    // other versions returned unchanged). Never throws.
    static QVariantMap normalizeInvitePayload(const QVariantMap& payload);

    // Decodes a "d" value: base64url (standard-alphabet characters accepted, "=" padding
    // completed), UTF-8, a JSON object, then normalised. Throws std::runtime_error naming what
    // was wrong.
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
