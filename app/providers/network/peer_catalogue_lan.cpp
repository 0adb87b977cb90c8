// A relay library found on the local network, and the library UUID learned from the library
// itself. An installation counts as the library only when it announces the saved library's UUID
// with its pinned key, and its address is used only once the core accepted it (the core checks
// the installation's identity before it changes a saved address or UUID).

#include "providers/network/peer_catalogue_session.h"

#include "providers/network/relation_merger.h"
#include "services/api/api_request_error.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/log_redaction.h"

namespace vellumora {

using logging::log;

namespace {

// The core refused the move: the installation could not prove the pinned identity.
bool refusedByCore(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiRequestError& error) {
        const auto& response = error.response();
        return response && (response->statusCode == 403 || response->statusCode == 409);
    } catch (...) {
    }
    return false;
}

QCoro::Task<void> writeBackUuid(ApiService& api, std::int64_t peerId, QString url, QString uuid)
{
    try {
        co_await api.updatePeerUrl(peerId, url, uuid);
    } catch (...) {
        // The core logs and keeps what it has; the page goes on with what it learned.
    }
}

} // namespace

QCoro::Task<void> PeerCatalogueSession::loadSavedPeer()
{
    if (savedPeerLoaded_)
        co_return;
    if (args_.peerId <= 0 || !relayPeer_) {
        savedPeerLoaded_ = true;
        co_return;
    }
    QPointer self(this);
    try {
        const ApiResponse peers = co_await deps_.api.getPeers();
        if (!self)
            co_return;
        const auto list = peers.data.is_object()
                              ? peers.data.value("data", nlohmann::ordered_json())
                              : nlohmann::ordered_json();
        if (list.is_array())
            for (const auto& record : list)
                if (record.is_object() && record.value("id", std::int64_t(0)) == args_.peerId)
                    savedPeer_ = NetworkMember::fromPeer(record);
    } catch (...) {
        log(QStringLiteral("PeerBookList: the saved peer could not be read: ") +
            ffi_policy::errorText(std::current_exception()));
    }
    if (self)
        savedPeerLoaded_ = true;
}

void PeerCatalogueSession::tryResolveLanUrl()
{
    if (!relayPeer_ || lanUrl_ || lanRefused_ || !savedPeer_)
        return;
    const QList<DiscoveredPeer> found =
        deps_.discovered ? deps_.discovered() : MdnsService::peers();
    const DiscoveryIndex index(found);
    if (const DiscoveredPeer* installation = index.installationFor(*savedPeer_))
        lanCandidate_ = installationUrl(*installation);
}

QCoro::Task<bool> PeerCatalogueSession::confirmLanCandidate()
{
    if (!lanCandidate_ || args_.peerId <= 0 || !savedPeer_)
        co_return false;
    QPointer self(this);
    const QString candidate = *std::exchange(lanCandidate_, std::nullopt);
    const std::optional<QString> uuid = savedPeer_->libraryUuid();
    std::exception_ptr failure;
    try {
        const ApiResponse moved = co_await deps_.api.updatePeerUrl(args_.peerId, candidate, uuid);
        if (!self)
            co_return false;
        if (moved.isSuccess()) {
            log(QStringLiteral("PeerBookList: relay→LAN %1 accepted").arg(redactForLog(candidate)));
            lanUrl_ = candidate;
            savedUrl_ = candidate;
            if (uuid)
                libraryUuid_ = uuid;
            co_return true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure && refusedByCore(failure))
        lanRefused_ = true;
    log(QStringLiteral("PeerBookList: relay→LAN %1 not used: %2")
            .arg(redactForLog(candidate),
                 failure ? ffi_policy::errorText(failure) : QStringLiteral("refused")));
    co_return false;
}

QCoro::Task<std::optional<QString>> PeerCatalogueSession::backfillLibraryUuid()
{
    std::optional<QString> address = lanUrl_;
    if (!address && !savedUrl_.startsWith(QLatin1String("relay://")))
        address = savedUrl_;
    if (!address)
        co_return std::nullopt;
    QPointer self(this);
    const std::optional<QString> uuid = co_await ApiService::fetchPeerLibraryUuid(*address);
    if (!self || !uuid || uuid->isEmpty())
        co_return std::nullopt;
    if (args_.peerId > 0)
        runDetached(writeBackUuid(deps_.api, args_.peerId, *address, *uuid));
    co_return uuid;
}

} // namespace vellumora
