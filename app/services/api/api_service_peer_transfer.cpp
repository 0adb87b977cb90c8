// The few calls between installations: pairing codes, the own core's pairing with another
// installation and the copy of its library over that pairing, and the automatic archive sent to
// a linked device (sealed for it by the core). Logged bodies and links go through redactForLog.

#include "services/api/api_service.h"

#include "services/api/api_request_error.h"
#include "services/api/api_service_support.h"
#include "utils/log_redaction.h"

using namespace std::chrono_literals;

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

// Any failure of the first attempt, also a refusal by the core, leads to a second one under the
// other local host name with the same body. The caller sees an exception only if both fail.
QCoro::Task<ApiResponse> ApiService::generatePairingCode(QString address, QString secret,
                                                         QString uuid)
{
    const QString path = QStringLiteral("/api/auth/pairing/code");
    const ordered_json body{{"uuid", utf8(uuid)}, {"secret", utf8(secret)}, {"ip", utf8(address)}};
    // The exception is carried out of the handler because the second attempt uses co_await, which
    // C++ does not allow inside a catch block.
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
    // The caller gets the second error; the first is found in the log alone.
    std::rethrow_exception(second);
}

// Hands the code and the other installation's address to the own core in one call and returns the
// core's answer. Failures of the request are raised, not turned into an error object.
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
    // The receive limit of 45s is longer than for the plain device calls (10s), since the core
    // carries out the whole pairing before it answers.
    const HttpClient local = localServerClient(LocalHost::Loopback, 5s, 45s);
    const HttpResponse response = co_await local.send(std::move(request));
    // Callers may rely on getting an object; an answer of any other shape is raised as an error.
    if (!response.data.is_object())
        throw std::runtime_error("The pairing answer is not a JSON object");
    co_return response.data;
}

namespace {

// One call to the own core's device routes; raises a refusal with the core's "error".
QCoro::Task<ordered_json> deviceCall(HttpRequest request, std::chrono::seconds receiveTimeout)
{
    // Caps the answer at 64 KiB for all device calls. Even the copy of a whole library fits,
    // because the core keeps the data and answers with a short JSON body.
    request.maxResponseBytes = 64 * 1024;
    const HttpClient local =
        ApiService::localServerClient(ApiService::LocalHost::Loopback, 5s, receiveTimeout);
    const HttpResponse response = co_await local.send(std::move(request));
    // The shape is not checked here, so each caller tests the fields it reads.
    co_return response.data;
}

// The result is an array in every case: a missing "devices" or one of another type gives an empty
// list. A failed call raises, so an empty list does not stand for an unreachable core.
QCoro::Task<ordered_json> devicesListed(QString path)
{
    HttpRequest request = HttpRequest::make("GET", path);
    const ordered_json listed = co_await deviceCall(std::move(request), 10s);
    const ordered_json devices = valueOf(listed, "devices");
    co_return devices.is_array() ? devices : ordered_json::array();
}

} // namespace

// The arguments of the awaited calls are named first: GCC 12 hands an awaited call's temporaries
// over empty.
QCoro::Task<std::optional<int>> ApiService::runningPeerListenerPort()
{
    // nullopt means that the core answered and the listener is not running or names no port. A
    // core that cannot be reached raises instead, unlike in getMyUrl, which logs that case and
    // returns nullopt.
    HttpRequest request = HttpRequest::make("GET", QStringLiteral("/api/devices/listener"));
    const ordered_json state = co_await deviceCall(std::move(request), 10s);
    if (valueOf(state, "running") == true && valueOf(state, "port").is_number_integer())
        co_return valueOf(state, "port").get<int>();
    co_return std::nullopt;
}

QCoro::Task<ordered_json> ApiService::libraryCopyPairings()
{
    // Hands the task on without being a coroutine itself. This works because devicesListed takes
    // the path by value and so keeps its own copy in its frame. The query limits the list to
    // pairings made for a library copy; linkedDevices asks without it.
    return devicesListed(QStringLiteral("/api/devices?purpose=clone"));
}

QCoro::Task<ordered_json> ApiService::linkedDevices()
{
    return devicesListed(QStringLiteral("/api/devices"));
}

QCoro::Task<QString> ApiService::fetchLibraryCopy(int deviceId)
{
    // The first step of a copy: the core fetches the library and names it. commitLibraryCopy and
    // discardLibraryCopy address the same device id, and the commit also sends a library uuid.
    HttpRequest request =
        HttpRequest::make("POST", QStringLiteral("/api/devices/clone/%1/fetch").arg(deviceId),
                          ordered_json::object());
    // A whole library: the core reads it for up to ten minutes.
    const ordered_json fetched = co_await deviceCall(std::move(request), 660s);
    const ordered_json uuid = valueOf(fetched, "library_uuid");
    // A copy without a uuid counts as failed, since the commit needs one to say which library is
    // meant.
    if (!uuid.is_string() || uuid.get<std::string>().empty())
        throw std::runtime_error("The copy names no library");
    co_return QString::fromStdString(uuid.get<std::string>());
}

QCoro::Task<ordered_json> ApiService::commitLibraryCopy(int deviceId, QString libraryUuid)
{
    ordered_json body{{"library_uuid", utf8(libraryUuid)}};
    HttpRequest request = HttpRequest::make(
        "POST", QStringLiteral("/api/devices/clone/%1/commit").arg(deviceId), std::move(body));
    // Has the same long limit as the fetch; a shorter one could report a failure while the core is
    // still at work.
    co_return co_await deviceCall(std::move(request), 660s);
}

QCoro::Task<void> ApiService::discardLibraryCopy(int deviceId)
{
    HttpRequest request =
        HttpRequest::make("DELETE", QStringLiteral("/api/devices/clone/%1").arg(deviceId));
    // The answer is dropped, but a refusal or a timeout still raises.
    co_await deviceCall(std::move(request), 10s);
}

QCoro::Task<std::optional<QString>> ApiService::heldLibraryUuid()
{
    // nullopt means that the core answered without a uuid; a failed call raises, so the two are
    // not confused.
    HttpRequest request = HttpRequest::make("GET", QStringLiteral("/api/library/identity"));
    // A copy still going in holds the core's writer: the answer waits for it.
    const ordered_json held = co_await deviceCall(std::move(request), 660s);
    const ordered_json uuid = valueOf(held, "library_uuid");
    if (!uuid.is_string() || uuid.get<std::string>().empty())
        co_return std::nullopt;
    co_return QString::fromStdString(uuid.get<std::string>());
}

// Reports failure as false instead of raising, with the reason in the log, so the caller needs no
// handler for a device that is offline.
QCoro::Task<bool> ApiService::pushArchiveToDevice(int deviceId, QString archivePath,
                                                  QStringList peerUrls)
{
    std::exception_ptr failure;
    try {
        // Built as an array first, so an empty list of addresses is sent as [] and not as null.
        ordered_json urls = ordered_json::array();
        for (const QString& url : peerUrls)
            urls.push_back(url.toStdString());
        ordered_json body{{"archive", archivePath.toStdString()}, {"peer_urls", std::move(urls)}};
        HttpRequest request = HttpRequest::make(
            "POST", QStringLiteral("/api/devices/archive/%1").arg(deviceId), std::move(body));
        // The archive crosses the network in pieces; the device answers each once it kept it.
        const ordered_json sent = co_await deviceCall(std::move(request), 600s);
        // dump() prints whatever JSON the core sent: 2048 appears as 2048, and a null value as
        // null instead of raising.
        log(QStringLiteral("Auto-backup: linked device %1 keeps the archive (%2 bytes)")
                .arg(deviceId)
                .arg(QString::fromStdString(valueOf(sent, "bytes").dump())));
        co_return true;
    } catch (const ApiRequestError& error) {
        // The core's own "error" text is preferred and is redacted before logging. If there is no
        // response or the field is not a string, the general message of the error is used.
        const ordered_json reason =
            error.response() ? valueOf(error.response()->data, "error") : ordered_json();
        log(QStringLiteral("Auto-backup: push to linked device %1 failed: %2")
                .arg(deviceId)
                .arg(reason.is_string()
                         ? redactForLog(QString::fromStdString(reason.get<std::string>()))
                         : error.message()));
        co_return false;
    } catch (...) {
        // Takes in everything that is not a request error, such as a JSON exception, so that it
        // too ends as false.
        failure = std::current_exception();
    }
    log(QStringLiteral("Auto-backup: push to linked device %1 failed: %2")
            .arg(deviceId)
            .arg(errorText(failure)));
    co_return false;
}

} // namespace vellumora
