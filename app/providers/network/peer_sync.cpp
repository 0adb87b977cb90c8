/*
 * Asks for a library's sync through the API service and turns a refusal or a thrown error into
 * text that can be shown after a message.
 */
#include "providers/network/peer_sync.h"

#include "services/api/api_service.h"
#include "utils/locale/label_text.h"

namespace vellumora {

QString peerReplyError(const ApiResponse& reply)
{
    if (reply.data.is_object() && reply.data.contains("error")) {
        const auto& error = reply.data["error"];
        // An error that is not a string is shown as its JSON text, such as {"code":5}.
        return error.is_string() ? QString::fromStdString(error.get<std::string>())
                                 : QString::fromStdString(error.dump());
    }
    return reply.statusCode ? QString::number(*reply.statusCode) : QString();
}

QString withFailureDetail(const QString& labelWithValue, const QString& message,
                          const QString& detail)
{
    return detail.isEmpty() ? message : LabelText::join(labelWithValue, message, detail);
}

QCoro::Task<PeerSyncOutcome> syncPeerAt(ApiService& api, QString url)
{
    PeerSyncOutcome outcome;
    try {
        const ApiResponse reply = co_await api.syncPeer(url);
        // An answer without a status counts as refused: 399 starts, 400 does not. The reason stays
        // empty when there is neither an error nor a status.
        outcome.started = reply.statusCode && *reply.statusCode < 400;
        if (!outcome.started)
            outcome.failure = peerReplyError(reply);
    } catch (const std::exception& e) {
        outcome.failure = QString::fromUtf8(e.what());
    }
    co_return outcome;
}

} // namespace vellumora
