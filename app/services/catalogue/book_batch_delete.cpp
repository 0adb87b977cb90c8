/*
 * Turns a list of book ids into one JSON POST and reads the reply into a BooksDeleted, whose count
 * and optional failure text together describe a run that stopped part way.
 */
#include "services/catalogue/book_batch_delete.h"

#include "services/api/api_service.h"
#include "services/http/http_client.h"

#include <nlohmann/json.hpp>

namespace vellumora {

namespace {

BooksDeleted readAnswer(const nlohmann::ordered_json& data)
{
    // A reply that is not a JSON object leaves the defaults: count 0 and no failure. So does a
    // missing "deleted", but one that is not a number makes value() throw.
    BooksDeleted out;
    if (!data.is_object())
        return out;
    out.deleted = data.value("deleted", qint64{0});
    // Only a string becomes a failure, so a null or missing "error" means none: {"deleted": 3,
    // "error": "locked"} gives 3 and "locked".
    const auto error = data.find("error");
    if (error != data.end() && error->is_string())
        out.failure = QString::fromStdString(error->get<std::string>());
    return out;
}

} // namespace

QCoro::Task<BooksDeleted> deleteBooksInOrder(ApiService& api, QList<std::int64_t> bookIds)
{
    if (bookIds.isEmpty())
        co_return BooksDeleted{};
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    for (const std::int64_t id : bookIds)
        ids.push_back(id);
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["book_ids"] = std::move(ids);
    // 100k deletions take a while on a slow disk: no receive limit shorter than the work.
    const HttpClient client =
        api.useFfi() ? ApiService::localServerClient(ApiService::LocalHost::Loopback, std::nullopt,
                                                     std::chrono::minutes(10))
                     : api.mainClient();
    const QString path = QStringLiteral("/api/books/delete-in-order");
    const HttpResponse response = co_await client.post(path, HttpBody(std::move(body)));
    co_return readAnswer(response.data);
}

} // namespace vellumora
