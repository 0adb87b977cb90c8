// Sales and their statistics, and the whole-library export and import.

#include "services/api/api_service.h"

#include "services/api/api_service_support.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service.h"
#include "utils/files/picked_file.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <simdjson.h>

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

static_assert(PickedFile::kParserReadAhead >= qsizetype(simdjson::SIMDJSON_PADDING));

namespace {

// Why the bytes are not UTF-8 text holding one JSON document (empty when they are), found
// without building the document: the server reads it, so it travels as it came.
QString jsonDocumentFault(QByteArray bytes)
{
    if (!simdjson::validate_utf8(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return QStringLiteral("The file is not valid UTF-8 text");
    simdjson::dom::parser parser;
    const auto size = static_cast<std::size_t>(bytes.size());
    // Bytes read with the parser's room after them are parsed where they are; others copied.
    // (This copy shares the caller's bytes: asking for its storage does not copy them.)
    const bool roomy = bytes.data_ptr().freeSpaceAtEnd() >= qsizetype(simdjson::SIMDJSON_PADDING);
    const simdjson::padded_string padded =
        roomy ? simdjson::padded_string() : simdjson::padded_string(bytes.constData(), size);
    const auto parsed = roomy ? parser.parse(bytes.constData(), size, false) : parser.parse(padded);
    if (const auto error = parsed.error())
        return QStringLiteral("The file is not valid JSON: ") +
               QString::fromUtf8(simdjson::error_message(error));
    return {};
}

ordered_json saleBody(std::int64_t copyId, double salePrice,
                      const std::optional<std::int64_t>& contactId,
                      const std::optional<QString>& notes, const std::optional<QDate>& saleDate)
{
    ordered_json body = {{"copy_id", copyId},
                         {"sale_price", salePrice},
                         {"contact_id", contactId ? ordered_json(*contactId) : ordered_json()},
                         {"notes", notes ? ordered_json(utf8(*notes)) : ordered_json()}};
    if (saleDate)
        body["sale_date"] = utf8(saleDate->toString(Qt::ISODate));
    return body;
}

} // namespace

QCoro::Task<ApiResponse> ApiService::recordSale(std::int64_t copyId, double salePrice,
                                                std::optional<std::int64_t> contactId,
                                                std::optional<QString> notes,
                                                std::optional<QDate> saleDate)
{
    const QString path = QStringLiteral("/api/sales");
    const ordered_json body = saleBody(copyId, salePrice, contactId, notes, saleDate);
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("POST", path, body));

    auto onLocalServer = [](QString to, ordered_json sent) -> QCoro::Task<ApiResponse> {
        co_return ApiResponse::fromHttp(co_await localServerClient().post(to, sent));
    }(path, body);
    co_return co_await rethrowLogged(QStringLiteral("❌ recordSale error: "),
                                     std::move(onLocalServer));
}

QCoro::Task<ApiResponse> ApiService::getSalesStatistics()
{
    const QString path = QStringLiteral("/api/statistics/sales");
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("GET", path));
    try {
        co_return ApiResponse::fromHttp(co_await localServerClient().get(path));
    } catch (...) {
        log(QStringLiteral("❌ getSalesStatistics error: ") + errorText(std::current_exception()));
    }
    co_return ApiResponse::withData(
        200, path, {{"sales_count", 0}, {"total_revenue", 0.0}, {"average_price", 0.0}});
}

QCoro::Task<ApiResponse> ApiService::exportData()
{
    HttpRequest request = HttpRequest::make("GET", QStringLiteral("/api/export"));
    request.responseType = HttpResponseType::Bytes;
    // Sent as it is: packing the megabytes of a large catalogue held the server past the
    // client's receive timeout, and the loopback gains nothing from it.
    request.setHeader("Accept-Encoding", "identity");
    if (!useFfi_)
        co_return co_await sendMain(std::move(request));
    try {
        const HttpClient client = co_await getLocalClient();
        co_return ApiResponse::fromHttp(co_await client.send(request), true);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        log(QStringLiteral("FFI export error: ") + error);
        co_return ApiResponse::withMessage(500, request.path,
                                           QStringLiteral("Export failed: ") + error);
    }
}

QCoro::Task<ApiResponse> ApiService::importBackup(QByteArray bytes, QString sourcePath)
{
    const QString path = QStringLiteral("/api/import");
    try {
        // A whole catalogue is tens of megabytes: checked on a worker, not the caller's thread.
        QFuture<QString> checking = QtConcurrent::run(jsonDocumentFault, bytes);
        const QString fault = co_await checking;
        if (!fault.isEmpty())
            throw AppException(fault);
        if (useFfi_ && !sourcePath.isEmpty()) {
            // The core reads the file itself: its tens of megabytes are not sent to it again.
            const protocol::CoreImportReply reply =
                co_await FfiService::instance().importCatalogueFile(sourcePath);
            ordered_json body = ordered_json::parse(reply.body, nullptr, false);
            if (reply.status == 200 && !body.is_discarded())
                co_return ApiResponse::withData(200, path, std::move(body));
            // A refused document reads as the core's reason.
            const ordered_json error =
                body.is_discarded() ? ordered_json() : valueOf(body, "error");
            throw std::runtime_error(error.is_string() ? error.get<std::string>()
                                                       : "Status " + std::to_string(reply.status));
        }
        HttpRequest request = HttpRequest::make("POST", path, HttpEncodedJson{std::move(bytes)});
        if (!useFfi_)
            co_return co_await sendMain(std::move(request));
        co_return ApiResponse::fromHttp(
            co_await localServerClient(LocalHost::Localhost).send(std::move(request)));
    } catch (...) {
        const QString error = errorText(std::current_exception());
        log(QStringLiteral("Import backup error: ") + error);
        co_return ApiResponse::withError(500, path,
                                         QStringLiteral("Failed to parse backup file: ") + error);
    }
}

} // namespace vellumora
