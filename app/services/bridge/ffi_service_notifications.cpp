// The notification methods of FfiService. Each falls back on failure: the notification centre
// shows what it gets and tries again on its next refresh.

#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "src/native/api/core_notifications.h"

namespace vellumora {

using namespace ffi_policy;
using protocol::CoreNotification;

namespace {

// What the notification centre lists at most.
constexpr std::uint64_t kListLimit = 100;

} // namespace

QCoro::Task<std::vector<CoreNotification>>
FfiService::notificationsList(std::optional<QString> category)
{
    // The category is moved into the lambda because the task can outlive this method's parameter.
    // Without a category the name stays std::nullopt, which is not the same as an empty text.
    return withFallback("notificationsList", {}, [category = std::move(category)] {
        std::optional<std::string> name;
        if (category)
            name = category->toStdString();
        // Both numbers are fixed here, so callers cannot ask for a further part of the list.
        return native::notificationsList(std::move(name), 0, kListLimit);
    });
}

QCoro::Task<std::int32_t> FfiService::notificationsUnreadCount()
{
    // A failure reads as nothing unread.
    return withFallback("notificationsUnreadCount", 0,
                        [] { return native::notificationsUnreadCount(); });
}

QCoro::Task<bool> FfiService::notificationsMarkRead(std::int32_t id)
{
    // False is either the core's own answer or a failure; only the log tells them apart. The same
    // holds for notificationsDismiss.
    return withFallback("notificationsMarkRead", false,
                        [=] { return native::notificationsMarkRead(id); });
}

QCoro::Task<std::int32_t> FfiService::notificationsMarkAllRead()
{
    // The core's number passes through unconverted, and 0 may also stand for a failure.
    return withFallback("notificationsMarkAllRead", 0,
                        [] { return native::notificationsMarkAllRead(); });
}

QCoro::Task<bool> FfiService::notificationsDismiss(std::int32_t id)
{
    return withFallback("notificationsDismiss", false,
                        [=] { return native::notificationsDismiss(id); });
}

QCoro::Task<std::int32_t> FfiService::notificationsDismissAll()
{
    return withFallback("notificationsDismissAll", 0,
                        [] { return native::notificationsDismissAll(); });
}

QCoro::Task<std::int32_t> FfiService::notificationsPrune()
{
    // Callers cannot tell a failed prune from one that answered 0.
    return withFallback("notificationsPrune", 0, [] { return native::notificationsPrune(); });
}

} // namespace vellumora
