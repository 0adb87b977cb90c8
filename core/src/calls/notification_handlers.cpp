// The notification centre's calls: list, unread count, mark read, dismiss and prune. The
// notifications themselves are raised by the subsystems that see the events
// (store::NotificationRepository::add).

#include "core/abi/call_registry.h"
#include "core/calls/with_store.h"
#include "core/store/library/notification_repository.h"
#include "protocol/calls/notification_calls.h"

using namespace vellumora;
using core::store::NotificationRepository;

namespace {

template <class F> auto withNotifications(F&& work)
{
    return core::withStore<NotificationRepository>(std::forward<F>(work));
}

} // namespace

VL_CORE_CALLS(notifications)
{
    registry.on<protocol::NotificationsList>(
        [](const std::optional<std::string>& category, std::uint64_t offset, std::uint64_t limit) {
            return withNotifications(
                [&](NotificationRepository& store) { return store.list(category, offset, limit); });
        });
    registry.on<protocol::NotificationsUnreadCount>([](protocol::Unset) {
        return withNotifications([](NotificationRepository& store) { return store.unreadCount(); });
    });
    registry.on<protocol::NotificationsMarkRead>([](std::int32_t id) {
        return withNotifications(
            [id](NotificationRepository& store) { return store.markRead(id); });
    });
    registry.on<protocol::NotificationsMarkAllRead>([] {
        return withNotifications([](NotificationRepository& store) { return store.markAllRead(); });
    });
    registry.on<protocol::NotificationsDismiss>([](std::int32_t id) {
        return withNotifications([id](NotificationRepository& store) { return store.dismiss(id); });
    });
    registry.on<protocol::NotificationsDismissAll>([] {
        return withNotifications([](NotificationRepository& store) { return store.dismissAll(); });
    });
    registry.on<protocol::NotificationsPrune>([] {
        return withNotifications([](NotificationRepository& store) { return store.prune(); });
    });
}
