/*
 * Drives the page that accepts an invite: it checks the invite, connects to the inviting peer and
 * moves on to the network page. When the core refuses because a saved peer has another key, the
 * peer's id is kept so that a second action can delete that peer and connect again. The
 * connecting_ flag keeps these actions from overlapping, and failures end in one error text
 * published through changed. Each coroutine watches the controller through a QPointer, since the
 * page may close during a request.
 */
#include "ui/network/invites/invite_acceptance_controller.h"

#include "providers/network/invite_connection.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "services/translation_service.h"
#include "ui/frame/routing/app_router.h"
#include "utils/async/detached.h"

namespace vellumora {

namespace {

// The saved peer named by the core's "peer_key_changed" refusal.
std::optional<std::int64_t> keyChangedPeer(const ApiResponse& reply)
{
    // The object and its keys are tested before they are read, so a reply of another shape gives
    // no peer. A 409 with error "peer_key_changed" and peer_id 7 gives 7; a peer_id of "7" as a
    // string gives nothing.
    const auto& data = reply.data;
    if (reply.statusCode != 409 || !data.is_object() || !data.contains("error") ||
        data["error"] != "peer_key_changed" || !data.contains("peer_id") ||
        !data["peer_id"].is_number_integer())
        return std::nullopt;
    return data["peer_id"].get<std::int64_t>();
}

} // namespace

InviteAcceptanceController::InviteAcceptanceController(QVariantMap payload, ApiService& api,
                                                       const ThemeProvider& settings,
                                                       AppRouter& router,
                                                       StartPrefetch startPrefetch, QObject* parent)
    : QObject(parent),
      invite_(invite_payload::readInviteFields(invite_payload::fromVariantMap(payload))), api_(api),
      settings_(settings), router_(&router), startPrefetch_(std::move(startPrefetch))
{
}

QString InviteAcceptanceController::libraryName() const
{
    // The product name stands in only for an absent name; a name that is present but empty is
    // returned empty.
    return invite_.name.value_or(QString::fromLatin1(invite_payload::kProductName));
}

std::optional<QString> InviteAcceptanceController::url() const
{
    if (invite_.url.isEmpty())
        return std::nullopt;
    if (invite_.url.startsWith(QLatin1String("http://")) ||
        invite_.url.startsWith(QLatin1String("https://")))
        return invite_.url;
    return QStringLiteral("http://") + invite_.url;
}

QString InviteAcceptanceController::text(const QString& key) const
{
    return TranslationService::translate(settings_.locale(), key);
}

void InviteAcceptanceController::fail(const QString& error)
{
    // Leaves keyChangedPeerId_ alone, so a caller can set it first and have both published by the
    // one signal.
    connecting_ = false;
    errorText_ = error;
    emit changed();
}

QCoro::Task<void> InviteAcceptanceController::acceptInvite()
{
    // No await lies between this test and setting the flag, so a second call cannot slip in.
    if (connecting_)
        co_return;
    const std::optional<QString> address = url();
    const bool hasRelay = invite_.hasRelay();
    // Either an address or a relay is enough; only an invite with neither is refused before any
    // request.
    if (!address && !hasRelay) {
        errorText_ = QString::fromLatin1(kInvalidInvite);
        emit changed();
        co_return;
    }
    connecting_ = true;
    errorText_.clear();
    keyChangedPeerId_.reset();
    emit changed();

    // Becomes null when the controller is destroyed. It must be tested after an await before any
    // member is used again.
    QPointer self(this);
    ApiService& api = api_;
    const StartPrefetch startPrefetch = startPrefetch_;
    QString failure;
    try {
        const ApiResponse config = co_await api.getLibraryConfig();
        if (!self)
            co_return;
        // Compared with this library's own configuration before connecting, so a library cannot
        // add itself as a peer.
        if (invite_payload::isOwnInvite(invite_, config.data)) {
            fail(text(QStringLiteral("invite_self_error")));
            co_return;
        }
        ApiService::PeerConnection peer = invite_connection::peerConnectionOf(
            invite_, libraryName(), address.value_or(QString()));
        const ApiResponse reply = co_await api.connectPeer(std::move(peer));
        if (!self)
            co_return;
        // Handled ahead of the general error check, which would leave a message but no peer id for
        // replaceSavedPeer.
        if (const auto savedPeer = keyChangedPeer(reply)) {
            keyChangedPeerId_ = savedPeer;
            fail(text(QStringLiteral("peer_key_changed")));
            co_return;
        }
        if (const auto error =
                invite_connection::replyError(reply, QStringLiteral("connection_failed")))
            throw AppException(text(*error));
        std::optional<std::int64_t> peerId;
        if (reply.data.is_object() && reply.data.contains("id") &&
            reply.data["id"].is_number_integer())
            peerId = reply.data["id"].get<std::int64_t>();
        // A reply without an integer id skips the prefetch, but still counts as connected and
        // opens the network page.
        if (peerId && hasRelay && startPrefetch)
            startPrefetch(*peerId);
        // Navigation may destroy this controller, so no member is touched afterwards. connecting_
        // stays set, which keeps accept and decline inactive while the page goes away.
        if (router_)
            co_await router_->go(QStringLiteral("/network"));
        co_return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (self)
        fail(failure);
}

QCoro::Task<void> InviteAcceptanceController::replaceSavedPeer()
{
    if (connecting_ || !keyChangedPeerId_)
        co_return;
    // Copied out because acceptInvite clears the stored id.
    const auto savedPeer = *keyChangedPeerId_;
    connecting_ = true;
    emit changed();
    QPointer self(this);
    QString failure;
    try {
        const ApiResponse removed = co_await api_.deletePeer(savedPeer);
        if (!self)
            co_return;
        if (const auto error =
                invite_connection::replyError(removed, QStringLiteral("connection_failed")))
            throw AppException(text(*error));
        // acceptInvite returns at once while the flag is set, so it has to be cleared first. No
        // await comes between, so no other action can start.
        connecting_ = false;
        co_await acceptInvite();
        co_return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The stored id survives a failed deletion, so the removal can be tried again.
    if (self)
        fail(failure);
}

void InviteAcceptanceController::accept()
{
    runDetached(acceptInvite());
}

void InviteAcceptanceController::removeSavedPeer()
{
    runDetached(replaceSavedPeer());
}

void InviteAcceptanceController::decline()
{
    // Leaving is ignored while a request is running.
    if (connecting_ || !router_)
        return;
    router_->navigate(QStringLiteral("/books"));
}

} // namespace vellumora
