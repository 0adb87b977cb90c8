/*
 * Carries settings changes and peer operations from the application to its core and to local
 * network discovery. Most calls to the core first ask whether the native library is initialised in
 * this process, and choose the in-process route or the default HTTP address accordingly. The
 * methods hold no state between calls apart from the cover cache function. Several turn a negative
 * answer into an AppException, so callers should expect errors as exceptions.
 */
#include "providers/core_settings_link.h"

#include "services/api/api_request_error.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/covers/peer_book_cover_cache_manager.h"
#include "services/peers/mdns_service.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace vellumora {

namespace {

using namespace std::chrono_literals;

// Asked anew in each operation, so the route follows the library's state at the moment of the
// call.
bool coreInProcess()
{
    return native::NativeLib::instance().isInitialised();
}

// The text of a failed answer: its "error" field, else its status message, else the status.
QString failureOf(const ApiResponse& response)
{
    // The const operator[] requires an existing key, so contains() has to come before it.
    if (response.data.is_object() && response.data.contains("error") &&
        response.data["error"].is_string())
        return QString::fromStdString(response.data["error"].get<std::string>());
    if (response.statusMessage)
        return *response.statusMessage;
    // Without a status code the text reads "status 0".
    return QStringLiteral("status %1").arg(response.statusCode.value_or(0));
}

} // namespace

// An empty function selects PeerBookCoverCacheManager::configure; a given one takes its place.
CoreSettingsLink::CoreSettingsLink(CoverCacheConfigurer coverCache)
    : coverCache_(coverCache ? std::move(coverCache)
                             : CoverCacheConfigurer(&PeerBookCoverCacheManager::configure))
{
}

QCoro::Task<void> CoreSettingsLink::sendEnabledModules(QStringList modules)
{
    // Created explicitly as an array, so an empty module list is sent as [] and not as null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& module : modules)
        list.push_back(module.toStdString());

    // One test picks both the base URL and the last constructor argument, which keeps the two in
    // agreement.
    const bool bridge = coreInProcess();
    ApiService api(AuthService(),
                   bridge ? QString::fromLatin1(ApiService::kFfiBaseUrl)
                          : ApiService::defaultBaseUrl(),
                   bridge);
    nlohmann::ordered_json profile = nlohmann::ordered_json::object();
    profile["enabled_modules"] = std::move(list);
    const ApiResponse response = co_await api.updateProfile(std::move(profile));
    if (!response.isSuccess())
        throw AppException(QStringLiteral("The core did not take the module list: ") +
                           failureOf(response));
}

// Returns the names of the peers that the core lists as unreached. In process the request goes to
// the core's local server over loopback, not through the bridge address, so that server has to be
// running first.
QCoro::Task<QStringList> CoreSettingsLink::approveWaitingPeers()
{
    const QString path = QStringLiteral("/api/peers/auto_approve_all");
    HttpResponse answer;
    if (coreInProcess()) {
        const bool running = co_await ApiService::ensureServerRunning();
        if (!running)
            throw AppException(QStringLiteral("the core's local server is not running"));
        // The core tells the peers all at once and answers within seconds.
        answer = co_await ApiService::localServerClient(ApiService::LocalHost::Loopback, 5s, 5s)
                     .post(path, nlohmann::ordered_json::object());
    } else {
        ApiService api(AuthService(), ApiService::defaultBaseUrl());
        answer = co_await api.mainClient().post(path, nlohmann::ordered_json::object());
    }
    QStringList unreached;
    // An answer that is no object, or has no such list, gives an empty result. Within the list,
    // entries without a text name are skipped.
    const auto list = answer.data.is_object() ? answer.data.find("unreached") : answer.data.end();
    if (list != answer.data.end() && list->is_array())
        for (const auto& peer : *list)
            if (peer.is_object() && peer.contains("name") && peer["name"].is_string())
                unreached.append(QString::fromStdString(peer["name"].get<std::string>()));
    co_return unreached;
}

QCoro::Task<void> CoreSettingsLink::updateLibraryName(QString name)
{
    co_await FfiService::instance().updateLibraryName(std::move(name));
}

QCoro::Task<QString> CoreSettingsLink::libraryUuid()
{
    // The local object lives in the coroutine's frame, so it stays valid until the awaited call
    // has finished.
    AuthService auth;
    co_return co_await auth.getOrCreateLibraryUuid();
}

QCoro::Task<qint64> CoreSettingsLink::peerListenerPort()
{
    const bool bridge = coreInProcess();
    ApiService api(AuthService(),
                   bridge ? QString::fromLatin1(ApiService::kFfiBaseUrl)
                          : ApiService::defaultBaseUrl(),
                   bridge);
    // Port 0: the port it runs on, or any free one when it does not run yet.
    const std::optional<int> port = co_await api.startPeerListener(0);
    // No port means that the listener did not start, which becomes an exception rather than a
    // special number.
    if (!port)
        throw AppException(QStringLiteral("the peer listener is not running"));
    co_return *port;
}

QCoro::Task<void> CoreSettingsLink::configurePeerCoverCache(int capMb)
{
    if (coverCache_)
        co_await coverCache_(capMb);
}

QCoro::Task<void> CoreSettingsLink::startDiscovery(QString libraryName, qint64 port,
                                                   QString libraryId)
{
    // Other libraries take this one for the library they saved only when it announces its keys;
    // without an identity yet it is announced without them.
    std::optional<QString> signingKey;
    std::optional<QString> agreementKey;
    // The keys are read only from a core in this process; otherwise both stay empty and the
    // announcement goes out without them.
    if (coreInProcess()) {
        // An error while fetching the keys is swallowed on purpose: the announcement below does
        // not depend on them.
        try {
            const std::string text = co_await native::getPublicKeysFfi();
            // With exceptions turned off, unreadable text gives a discarded value, which fails
            // is_object() and leaves both keys unset.
            const auto keys = nlohmann::json::parse(text, nullptr, false);
            // value() supplies null for a missing key, so the string test simply fails. The two
            // keys are checked separately, and one can be set without the other.
            if (keys.is_object() && keys.value("ed25519", nlohmann::json()).is_string())
                signingKey = QString::fromStdString(keys["ed25519"].get<std::string>());
            if (keys.is_object() && keys.value("x25519", nlohmann::json()).is_string())
                agreementKey = QString::fromStdString(keys["x25519"].get<std::string>());
        } catch (const std::exception&) {
        }
    }
    // Announcing must succeed before browsing is tried; either failure reaches the caller as an
    // exception with its own text.
    const bool announced = co_await MdnsService::startAnnouncing(
        std::move(libraryName), port, std::move(libraryId), signingKey, agreementKey);
    if (!announced)
        throw AppException(QStringLiteral("the library could not be announced"));
    const bool browsing = co_await MdnsService::startDiscovery();
    if (!browsing)
        throw AppException(QStringLiteral("discovery could not start"));
}

QCoro::Task<void> CoreSettingsLink::stopDiscovery()
{
    co_await MdnsService::stop();
}

QCoro::Task<void> CoreSettingsLink::releasePeerListener()
{
    // Both branches send the same DELETE request and differ only in the client. The response is
    // not examined, so only an exception from the request reaches the caller. Unlike
    // approveWaitingPeers(), this does not call ensureServerRunning() first.
    if (coreInProcess()) {
        const HttpClient local =
            ApiService::localServerClient(ApiService::LocalHost::Loopback, 5s, 10s);
        HttpRequest request = HttpRequest::make("DELETE", QStringLiteral("/api/devices/listener"));
        co_await local.send(std::move(request));
        co_return;
    }
    // Both api and the client are locals of the coroutine, so they live until the request has been
    // answered.
    ApiService api(AuthService(), ApiService::defaultBaseUrl());
    const HttpClient main = api.mainClient();
    HttpRequest request = HttpRequest::make("DELETE", QStringLiteral("/api/devices/listener"));
    co_await main.send(std::move(request));
}

} // namespace vellumora
