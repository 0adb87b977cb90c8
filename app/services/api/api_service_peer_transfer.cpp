// The few direct calls one installation makes to another: pairing codes, a full copy of another
// installation, and the push of an automatic backup. Logged bodies and links go through
// redactForLog.

#include "services/api/api_service.h"

#include "services/api/api_service_support.h"
#include "utils/log_redaction.h"

using namespace std::chrono_literals;

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

namespace {

// Creates each map of `list` one after the other; a creation that raises or is refused is logged
// and skipped, the others are counted.
QCoro::Task<int> importEach(ordered_json list,
                            std::function<QCoro::Task<ApiResponse>(ordered_json)> create,
                            QString failureLine)
{
    int count = 0;
    if (!list.is_array())
        co_return 0;
    for (auto& item : list) {
        if (!item.is_object())
            continue;
        try {
            const ApiResponse created = co_await create(std::move(item));
            if (created.isSuccess())
                ++count;
            else
                log(failureLine + QStringLiteral("status %1").arg(created.statusCode.value_or(0)));
        } catch (...) {
            log(failureLine + errorText(std::current_exception()));
        }
    }
    co_return count;
}

// The rows of `table` as maps: a listener's export is the catalogue document, whose tables hold
// column names and rows of values; an older export carries the lists themselves. Row ids are
// the source's and are left out, so each record gets a local one.
ordered_json exportedRecords(const ordered_json& exported, const char* table)
{
    const ordered_json tables = valueOf(exported, "tables");
    if (!tables.is_object())
        return valueOf(exported, table);
    const ordered_json part = valueOf(tables, table);
    const ordered_json columns = valueOf(part, "columns");
    const ordered_json rows = valueOf(part, "rows");
    ordered_json records = ordered_json::array();
    if (!columns.is_array() || !rows.is_array())
        return records;
    for (const auto& row : rows) {
        if (!row.is_array() || row.size() != columns.size())
            continue;
        ordered_json record = ordered_json::object();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i].is_string() || columns[i] == "id" || row[i].is_null())
                continue;
            record[columns[i].get<std::string>()] = row[i];
        }
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace

QCoro::Task<ApiResponse> ApiService::generatePairingCode(QString address, QString secret,
                                                         QString uuid)
{
    const QString path = QStringLiteral("/api/auth/pairing/code");
    const ordered_json body{{"uuid", utf8(uuid)}, {"secret", utf8(secret)}, {"ip", utf8(address)}};
    std::exception_ptr first;
    try {
        const HttpResponse response =
            co_await localServerClient(LocalHost::Loopback).post(path, body);
        co_return ApiResponse::fromHttp(response);
    } catch (...) {
        first = std::current_exception();
    }
    log(QStringLiteral("⚠️ generatePairingCode: 127.0.0.1 failed (%1), trying localhost...")
            .arg(errorText(first)));
    std::exception_ptr second;
    try {
        const HttpResponse response =
            co_await localServerClient(LocalHost::Localhost).post(path, body);
        co_return ApiResponse::fromHttp(response);
    } catch (...) {
        second = std::current_exception();
    }
    log(QStringLiteral("❌ generatePairingCode: localhost also failed: ") + errorText(second));
    std::rethrow_exception(second);
}

QCoro::Task<ordered_json> ApiService::sendPairingCode(QString code, QString deviceName,
                                                      QString baseUrl, QString offererName,
                                                      QString libraryUuid)
{
    // The pairing itself (sealed, signed, the nonces) is the core's: it holds the keys.
    ordered_json body{{"peer_url", utf8(baseUrl)},
                      {"code", utf8(code)},
                      {"device_name", utf8(deviceName)},
                      {"name", utf8(offererName)},
                      {"library_uuid", utf8(libraryUuid)}};
    HttpRequest request =
        HttpRequest::make("POST", QStringLiteral("/api/devices/pair/join"), std::move(body));
    request.maxResponseBytes = 64 * 1024;
    const HttpResponse response =
        co_await localServerClient(LocalHost::Loopback, 5s, 45s).send(std::move(request));
    if (!response.data.is_object())
        throw std::runtime_error("The pairing answer is not a JSON object");
    co_return response.data;
}

QCoro::Task<ApiResponse> ApiService::verifyRemotePairingCode(QString code, QString hostAndPort)
{
    const QString url =
        QStringLiteral("http://") + hostAndPort + QStringLiteral("/api/auth/pairing/verify");
    log(QStringLiteral("🔗 Pairing: Attempting to verify code on http://") + hostAndPort);
    ordered_json body{{"code", utf8(code)}};
    std::optional<ApiRequestError> failure;
    try {
        HttpRequest request = HttpRequest::make("POST", url, std::move(body));
        request.maxResponseBytes = 64 * 1024;
        // A refusal is an answer: its "error" says why.
        request.acceptStatus = [](int status) { return status >= 100 && status < 600; };
        const HttpResponse response = co_await HttpClient({}, 300s, 300s).send(std::move(request));
        log(QStringLiteral("🔗 Pairing: Response status=%1, data=%2")
                .arg(response.statusCode)
                .arg(redactForLog(response.data)));
        co_return ApiResponse::fromHttp(response);
    } catch (const ApiRequestError& error) {
        failure = error;
    }
    log(QStringLiteral("🔗 Pairing ERROR: %1 - %2")
            .arg(ApiRequestError::kindName(failure->kind()), failure->message()));
    const QString text = failure->detail().isEmpty() ? ApiRequestError::kindName(failure->kind())
                                                     : failure->detail();
    co_return ApiResponse::withError(500, url, QStringLiteral("Connection failed: ") + text);
}

QCoro::Task<ordered_json> ApiService::importFromPeer(QString address, QString exportToken)
{
    log(QStringLiteral("📥 Sync: Starting full import from http://") + redactForLog(address));
    QString base = address;
    if (!base.startsWith(QLatin1String("http")))
        base.prepend(QStringLiteral("http://"));
    std::exception_ptr failure;
    try {
        HttpRequest request = HttpRequest::make("GET", base + QStringLiteral("/api/export"));
        request.maxResponseBytes = 512LL * 1024 * 1024;
        request.responseType = HttpResponseType::Bytes;
        // Unpacked: the listener packs a large catalogue far slower than the network carries it.
        request.setHeader("Accept-Encoding", "identity");
        if (!exportToken.isEmpty())
            request.setHeader("Authorization", "Bearer " + exportToken.toUtf8());
        request.acceptStatus = [](int status) { return status >= 100 && status < 600; };
        const HttpResponse response = co_await HttpClient({}, 30s, 60s).send(std::move(request));
        if (response.statusCode != 200)
            throw std::runtime_error("Export failed with status " +
                                     std::to_string(response.statusCode));

        // The catalogue document goes to this installation's core as it came: its books and
        // contacts are added in one transaction, so a copy is whole or leaves nothing behind.
        HttpRequest append = HttpRequest::make("POST", QStringLiteral("/api/import/append"),
                                               HttpEncodedJson{response.bytes});
        append.acceptStatus = [](int status) { return status >= 100 && status < 600; };
        append.maxResponseBytes = 1024 * 1024;
        append.receiveTimeout = 600s;
        const HttpClient local = useFfi_ ? localServerClient() : main_;
        const HttpResponse appended = co_await local.send(std::move(append));
        const ordered_json refusal = valueOf(appended.data, "error");
        const QString refusalText =
            refusal.is_string() ? QString::fromStdString(refusal.get<std::string>()) : QString();
        if (appended.statusCode == 200) {
            const ordered_json books = valueOf(appended.data, "books");
            const ordered_json contacts = valueOf(appended.data, "contacts");
            ordered_json result{
                {"success", true},
                {"books", books.is_number_integer() ? books : ordered_json(0)},
                {"contacts", contacts.is_number_integer() ? contacts : ordered_json(0)}};
            result["tags"] = 0;
            log(QStringLiteral("📥 Sync: Import complete - Books: %1, Contacts: %2, Tags: 0")
                    .arg(QString::fromStdString(result["books"].dump()),
                         QString::fromStdString(result["contacts"].dump())));
            co_return result;
        }
        if (appended.statusCode != 400 ||
            !(refusalText.startsWith(QLatin1String("The document is not a catalogue export")) ||
              refusalText.startsWith(QLatin1String("The document must be a JSON object"))))
            throw std::runtime_error(
                (refusalText.isEmpty()
                     ? QStringLiteral("The copy failed with status %1").arg(appended.statusCode)
                     : refusalText)
                    .toStdString());

        // An export of an older kind: its lists, one record after the other.
        const ordered_json exported =
            ordered_json::parse(response.bytes.toStdString(), nullptr, false);
        if (!exported.is_object())
            throw std::runtime_error("The export is not a JSON object");
        // Named before the co_await: GCC 12 mishandles a temporary lambda passed into an awaited
        // call.
        std::function<QCoro::Task<ApiResponse>(ordered_json)> addBook = [this](ordered_json book) {
            return createBook(std::move(book));
        };
        std::function<QCoro::Task<ApiResponse>(ordered_json)> addContact =
            [this](ordered_json contact) { return createContact(std::move(contact)); };
        // The lists are named locals too: as temporaries of the awaiting statement GCC 12 hands
        // the coroutine an empty value.
        ordered_json bookRecords = exportedRecords(exported, "books");
        ordered_json contactRecords = exportedRecords(exported, "contacts");
        const int books = co_await importEach(std::move(bookRecords), addBook,
                                              QStringLiteral("📥 Sync: Failed to import book: "));
        const int contacts =
            co_await importEach(std::move(contactRecords), addContact,
                                QStringLiteral("📥 Sync: Failed to import contact: "));
        log(QStringLiteral("📥 Sync: Import complete - Books: %1, Contacts: %2, Tags: 0")
                .arg(books)
                .arg(contacts));
        ordered_json result{{"success", true}, {"books", books}, {"contacts", contacts}};
        result["tags"] = 0;
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString error = errorText(failure);
    log(QStringLiteral("📥 Sync ERROR: ") + error);
    ordered_json result{{"success", false}};
    result["error"] = utf8(error);
    co_return result;
}

QCoro::Task<bool> ApiService::pushBackupToPeer(QString peerBaseUrl)
{
    std::exception_ptr failure;
    try {
        const HttpClient local = co_await getLocalClient();
        HttpRequest exportRequest = HttpRequest::make("GET", QStringLiteral("/api/export"));
        exportRequest.responseType = HttpResponseType::Bytes;
        exportRequest.acceptStatus = [](int status) { return status >= 100 && status < 600; };
        const HttpResponse exported = co_await local.send(std::move(exportRequest));
        if (exported.statusCode != 200 || exported.bytes.isEmpty()) {
            log(QStringLiteral("Auto-backup: export failed (status=%1)").arg(exported.statusCode));
            co_return false;
        }
        HttpRequest push =
            HttpRequest::make("POST", peerBaseUrl + QStringLiteral("/api/import-upsert"),
                              HttpEncodedJson{exported.bytes});
        push.acceptStatus = [](int status) { return status >= 100 && status < 600; };
        push.maxResponseBytes = 1024 * 1024;
        const HttpResponse answer = co_await HttpClient({}, 10s, 30s).send(std::move(push));
        const ordered_json message =
            answer.data.is_object() ? valueOf(answer.data, "message") : ordered_json();
        log(QStringLiteral("Auto-backup: pushed to %1 -> %2")
                .arg(redactForLog(peerBaseUrl),
                     message.is_string() ? QString::fromStdString(message.get<std::string>())
                                         : QString::number(answer.statusCode)));
        co_return answer.statusCode == 200;
    } catch (const ApiRequestError& error) {
        log(QStringLiteral("Auto-backup: push to %1 failed: %2")
                .arg(redactForLog(peerBaseUrl), error.message()));
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    log(QStringLiteral("Auto-backup: push to %1 failed: %2")
            .arg(redactForLog(peerBaseUrl), errorText(failure)));
    co_return false;
}

} // namespace vellumora
