#include "services/catalogue/statistics_reads.h"

#include "services/api/api_service.h"
#include "services/app_exception.h"

namespace vellumora::statistics_reads {

using nlohmann::ordered_json;

// The requests and the reading of their answers stay out of the coroutines: GCC 12 mis-compiles
// literals in them.
namespace {

// The answer's data when it is a 200 JSON object holding an array under `key`, else the failure
// raised.
const ordered_json& listOf(const HttpResponse& reply, const char* key)
{
    if (reply.statusCode != 200 || !reply.data.is_object() || !reply.data.contains(key) ||
        !reply.data[key].is_array())
        throw AppException(QStringLiteral("Failed to load the statistics' %1 (Status: %2)")
                               .arg(QLatin1String(key))
                               .arg(reply.statusCode));
    return reply.data[key];
}

HttpRequest shelfRatingsRequest(const QStringList& shelfNames)
{
    ordered_json names = ordered_json::array();
    for (const QString& name : shelfNames)
        names.push_back(name.toStdString());
    return HttpRequest::make("POST", QStringLiteral("/api/statistics/shelf-ratings"),
                             ordered_json{{"names", std::move(names)}});
}

HttpRequest collectionMembersRequest()
{
    return HttpRequest::make("GET", QStringLiteral("/api/statistics/collection-members"));
}

QList<ShelfRatingSum> shelfSumsOf(const HttpResponse& reply)
{
    QList<ShelfRatingSum> sums;
    for (const auto& entry : listOf(reply, "shelves"))
        sums.append({QString::fromStdString(entry.value("name", std::string())),
                     entry.value("rated_count", std::int64_t(0)),
                     entry.value("rating_sum", std::int64_t(0))});
    return sums;
}

QHash<QString, QList<std::int64_t>> membersOf(const HttpResponse& reply)
{
    QHash<QString, QList<std::int64_t>> members;
    for (const auto& entry : listOf(reply, "collections")) {
        QList<std::int64_t>& ids =
            members[QString::fromStdString(entry.value("collection_id", std::string()))];
        if (entry.contains("book_ids") && entry["book_ids"].is_array())
            for (const auto& id : entry["book_ids"])
                if (id.is_number_integer())
                    ids.append(id.get<std::int64_t>());
    }
    return members;
}

// The core's local API: through the main client in HTTP mode, through the loopback client (the
// embedded server checked and restarted when needed) in bridge mode.
QCoro::Task<HttpResponse> send(const ApiService& api, HttpRequest request)
{
    if (!api.useFfi())
        co_return co_await api.mainClient().send(std::move(request));
    const HttpClient local = co_await ApiService::getLocalClient();
    co_return co_await local.send(std::move(request));
}

} // namespace

QCoro::Task<QList<ShelfRatingSum>> shelfRatingSums(const ApiService& api, QStringList shelfNames)
{
    HttpRequest request = shelfRatingsRequest(shelfNames);
    const HttpResponse reply = co_await send(api, std::move(request));
    co_return shelfSumsOf(reply);
}

QCoro::Task<QHash<QString, QList<std::int64_t>>> collectionMemberIds(const ApiService& api)
{
    HttpRequest request = collectionMembersRequest();
    const HttpResponse reply = co_await send(api, std::move(request));
    co_return membersOf(reply);
}

} // namespace vellumora::statistics_reads
