/*
 * Maps an invite's fields onto a connect request, and a connect reply onto an error text or none.
 * Both functions work on their arguments alone and hold no state.
 */
#include "providers/network/invite_connection.h"

namespace vellumora::invite_connection {

ApiService::PeerConnection peerConnectionOf(const invite_payload::InviteFields& invite,
                                            QString name, QString url)
{
    ApiService::PeerConnection c;
    c.name = std::move(name);
    c.url = std::move(url);
    c.libraryUuid = invite.libraryUuid;
    c.ed25519PublicKey = invite.ed25519PublicKey;
    c.x25519PublicKey = invite.x25519PublicKey;
    c.relayUrl = invite.relayUrl;
    c.mailboxId = invite.mailboxId;
    c.relayWriteToken = invite.relayWriteToken;
    return c;
}

std::optional<QString> replyError(const ApiResponse& reply, const QString& missingError)
{
    // A reply without a status code counts as no failure here, just like one below 400.
    if (!reply.statusCode || *reply.statusCode < 400)
        return std::nullopt;
    const auto& data = reply.data;
    if (data.is_object()) {
        const auto error = data.find("error");
        if (error == data.end() || error->is_null())
            return missingError;
        // An error that is not a text is kept as its JSON: {"error":{"code":7}} gives the text
        // {"code":7}.
        return error->is_string() ? QString::fromStdString(error->get<std::string>())
                                  : QString::fromStdString(error->dump());
    }
    if (data.is_string() && !data.get<std::string>().empty())
        return QString::fromStdString(data.get<std::string>());
    if (!data.is_null())
        return QString::fromStdString(data.dump());
    // Reached when the body is null, so the status message is the last thing left to report.
    return reply.statusMessage.value_or(QStringLiteral("connection_failed"));
}

} // namespace vellumora::invite_connection
