#include "src/native/api/core_notifications.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<bool> notificationsDismiss(std::int32_t id)
{
    return callCore<NotificationsDismiss>(id);
}

QCoro::Task<std::int32_t> notificationsDismissAll()
{
    return callCore<NotificationsDismissAll>();
}

QCoro::Task<std::vector<CoreNotification>>
notificationsList(std::optional<std::string> category, std::uint64_t offset, std::uint64_t limit)
{
    return callCore<NotificationsList>(std::move(category), offset, limit);
}

QCoro::Task<std::int32_t> notificationsMarkAllRead()
{
    return callCore<NotificationsMarkAllRead>();
}

QCoro::Task<bool> notificationsMarkRead(std::int32_t id)
{
    return callCore<NotificationsMarkRead>(id);
}

QCoro::Task<std::int32_t> notificationsPrune()
{
    return callCore<NotificationsPrune>();
}

QCoro::Task<std::int32_t> notificationsUnreadCount()
{
    return callCore<NotificationsUnreadCount>(Unset{});
}

} // namespace vellumora::native
