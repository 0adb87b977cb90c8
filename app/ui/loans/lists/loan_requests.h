#pragma once

#include "protocol/records/hub_records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <vector>

namespace vellumora {

// The rules of the requests tab over the local server's request records and the hub's borrow
// requests: which are recent enough to list, their ids and statuses as text, their colours.
class LoanRequests
{
public:
    using Json = nlohmann::ordered_json;
    // A request closed longer ago than this is no longer listed (nor counted).
    static constexpr qint64 kRecentSeconds = 30LL * 24 * 60 * 60;

    // The record's id in its text form (a number's digits); "" without one.
    static QString idText(const Json& record);
    // "pending" when the record has none.
    static QString statusOf(const Json& record);
    // A text field of the record, or `fallback` when it is absent or no text.
    static QString textOf(const Json& record, const char* key, const QString& fallback = {});

    // Pending, or changed within the last 30 days (`updated_at`, else `created_at`); a request
    // whose date does not read stays listed.
    static bool isRecent(const Json& peerRequest, const QDateTime& now);
    // The same with `resolvedAt`, else `createdAt`.
    static bool isRecent(const protocol::CoreHubBorrowRequest& request, const QDateTime& now);

    // "accepted" green, "rejected" red, any other status orange.
    static QString statusColor(const QString& status);

    // The ISBNs of the received hub requests, then of the sent ones, once each, empty ones left
    // out.
    static QStringList hubIsbns(const std::vector<protocol::CoreHubBorrowRequest>& received,
                                const std::vector<protocol::CoreHubBorrowRequest>& sent);

    // Writes `status` into the first record of `received` with that id, else into the first of
    // `sent`; false when neither holds it.
    static bool applyStatus(std::vector<Json>& received, std::vector<Json>& sent, const QString& id,
                            const QString& status);
};

} // namespace vellumora
