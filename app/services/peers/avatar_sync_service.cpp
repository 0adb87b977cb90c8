/*
 * Turns profile-change events into avatar pulls, one per event. start() subscribes through the
 * replaceable Calls functions, and each event with a positive peer id launches handle() as a
 * detached coroutine that awaits a single pull and logs its outcome. Standard exceptions from
 * subscribing or pulling end in the log rather than reaching the caller.
 */
#include "services/peers/avatar_sync_service.h"

#include "services/bridge/ffi_service_policy.h"
#include "src/native/api/core_relay.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace vellumora {

namespace {

using logging::log;

} // namespace

AvatarSyncService::Calls AvatarSyncService::Calls::core()
{
    // The subscription lives as long as the calls that made it, that is, the service.
    auto stream =
        std::make_shared<std::optional<native::CoreStream<protocol::CoreProfileChangedEvent>>>();
    return Calls{
        .subscribe =
            [stream](std::function<void(const protocol::CoreProfileChangedEvent&)> onEvent,
                     std::function<void(const QString&)> onError) {
                *stream = native::subscribeProfileChanges();
                (*stream)->listen(std::move(onEvent), [onError](std::exception_ptr error) {
                    onError(ffi_policy::errorText(std::move(error)));
                });
            },
        .pullAvatar = [](std::int32_t peerId) { return native::tryPeerAvatarPull(peerId); },
    };
}

AvatarSyncService::AvatarSyncService(Calls calls, QObject* parent)
    : QObject(parent), calls_(std::move(calls))
{
}

void AvatarSyncService::start()
{
    if (started_)
        return;
    // Set before subscribing, so a start() reached from within subscribe() returns at once.
    started_ = true;
    QPointer<AvatarSyncService> self(this);
    try {
        calls_.subscribe(
            [self](const protocol::CoreProfileChangedEvent& event) {
                // The weak pointer guards a callback that arrives after this object is destroyed:
                // self is then null and the event is dropped.
                if (self && event.peerId > 0)
                    runDetached(self->handle(event));
            },
            [](const QString& error) {
                log(QStringLiteral("AvatarSync: profile change stream error: ") + error);
            });
    } catch (const std::exception& e) {
        log(QStringLiteral("AvatarSync: profile change stream error: ") +
            QString::fromUtf8(e.what()));
    }
}

// The event is taken by value because the coroutine can outlive the reference the callback was
// given. calls_ is read only before the await; what follows uses locals.
QCoro::Task<void> AvatarSyncService::handle(protocol::CoreProfileChangedEvent event)
{
    // Repeats the filter in start() because handle() is public and can be called directly.
    if (event.peerId <= 0)
        co_return;
    QStringList changed;
    for (const auto& name : event.changed)
        changed.append(QString::fromStdString(name));
    log(QStringLiteral("AvatarSync: profile_changed from peer %1 (changed=[%2]), pulling avatar")
            .arg(event.peerId)
            .arg(changed.join(QStringLiteral(", "))));
    const std::int32_t peerId = event.peerId;
    try {
        auto pull = calls_.pullAvatar(peerId);
        const bool result = co_await std::move(pull);
        log(QStringLiteral("AvatarSync: peer %1 pull result changed=%2")
                .arg(peerId)
                .arg(result ? QStringLiteral("true") : QStringLiteral("false")));
    } catch (const std::exception& e) {
        log(QStringLiteral("AvatarSync: peer %1 pull error: ").arg(peerId) +
            QString::fromUtf8(e.what()));
    }
}

} // namespace vellumora
