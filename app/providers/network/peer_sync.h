#pragma once

#include "services/api/api_response.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace vellumora {

class ApiService;

// What an answer of the local API says about its failure: its "error" text, else its status.
QString peerReplyError(const ApiResponse& reply);

// "message: detail" as `labelWithValue` (the "label_with_value" text) joins them, or the message
// alone without a detail.
QString withFailureDetail(const QString& labelWithValue, const QString& message,
                          const QString& detail);

// A sync asked of a saved library: started, or refused with the reason. An answer of 400 or more
// is no sync, whatever the call itself reports.
struct PeerSyncOutcome
{
    bool started = false;
    QString failure;
};
QCoro::Task<PeerSyncOutcome> syncPeerAt(ApiService& api, QString url);

} // namespace vellumora
