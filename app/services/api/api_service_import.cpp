// Book list import: a CSV, text or xlsx file of books joins the catalogue. Both modes hand the
// file to the core, which reads it with the application's rules (booklist/), creates the missing
// shelves and then the books in one transaction, each owned book with its copy: HTTP mode uploads
// it to the local API, bridge mode passes it through the bridge.

#include "services/api/api_service.h"
#include "services/bridge/ffi_wire_values.h"

#include "booklist/book_list_text.h"
#include "services/api/api_service_support.h"
#include "services/bridge/ffi_service.h"

#include <QFile>

namespace vellumora {

using ffi_wire::qtext;

using namespace api_support;
using booklist::BookListError;
using nlohmann::ordered_json;

namespace {

const QString kBridgePath = QStringLiteral("/api/import");

// The whole file; BookListError when it is too large or cannot be read.
QByteArray readListFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BookListError(BookListError::Kind::Unreadable,
                            "The file cannot be read: " + file.errorString().toStdString());
    booklist::checkFileSize(static_cast<std::uint64_t>(file.size()));
    return file.readAll();
}

QString fileNameOf(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

QString failurePrefix(const QString& path)
{
    return booklist::isWorkbookName(utf8(path)) ? QStringLiteral("XLSX import failed: ")
                                                : QStringLiteral("Import failed: ");
}

// Bridge mode: the core imports the file and answers as its local API would; a refusal keeps its
// status and its "error" text. A failure after the file was handed over is the import's failure,
// never a second attempt that could create the books twice.
QCoro::Task<ApiResponse> importThroughBridge(QString path, QByteArray bytes)
{
    const bool workbook = booklist::isWorkbookName(utf8(path));
    protocol::CoreImportReply reply;
    try {
        reply = co_await FfiService::instance().importBookList(fileNameOf(path), std::move(bytes));
    } catch (...) {
        const QString error = errorText(std::current_exception());
        log((workbook ? QStringLiteral("XLSX import error: ")
                      : QStringLiteral("FFI import error: ")) +
            error);
        co_return ApiResponse::withError(500, kBridgePath, failurePrefix(path) + error);
    }
    ordered_json body = ordered_json::parse(reply.body, nullptr, false);
    if (body.is_discarded())
        body = ordered_json::object();
    if (reply.status != 200) {
        const ordered_json error = valueOf(body, "error");
        co_return ApiResponse::withError(reply.status, kBridgePath,
                                         error.is_string()
                                             ? qtext(error.get<std::string>())
                                             : failurePrefix(path) + QString::number(reply.status));
    }
    for (const auto& error : valueOf(body, "errors")) {
        if (error.is_string())
            log((workbook ? QStringLiteral("Error importing ")
                          : QStringLiteral("Error importing book at ")) +
                qtext(error.get<std::string>()));
    }
    co_return ApiResponse::withData(200, kBridgePath, std::move(body));
}

} // namespace

QCoro::Task<ApiResponse> ApiService::importBooks(QString filePath)
{
    QByteArray content;
    try {
        content = readListFile(filePath);
    } catch (const BookListError& e) {
        if (useFfi_)
            log((booklist::isWorkbookName(utf8(filePath)) ? QStringLiteral("XLSX import error: ")
                                                          : QStringLiteral("FFI import error: ")) +
                qtext(e.what()));
        co_return ApiResponse::withError(booklist::refusalStatus(e.kind()),
                                         useFfi_ ? kBridgePath : QStringLiteral("/api/import/file"),
                                         failurePrefix(filePath) + qtext(e.what()));
    }
    if (useFfi_)
        co_return co_await importThroughBridge(filePath, std::move(content));
    HttpMultipartBody form;
    form.addFile(QStringLiteral("file"), fileNameOf(filePath), std::move(content));
    co_return co_await sendMain(
        HttpRequest::make("POST", QStringLiteral("/api/import/file"), std::move(form)));
}

} // namespace vellumora
