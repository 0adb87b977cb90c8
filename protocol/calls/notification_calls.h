#pragma once

#include "protocol/call.h"
#include "protocol/records/notification_records.h"

namespace vellumora::protocol {

// Answers whether a notification was removed.
struct NotificationsDismiss : Call<CallId::notificationsDismiss, bool, std::int32_t /*id*/>
{
};
struct NotificationsDismissAll : Call<CallId::notificationsDismissAll, std::int32_t>
{
};
// Newest first; an absent category lists every category.
struct NotificationsList : Call<CallId::notificationsList, std::vector<CoreNotification>,
                                std::optional<std::string> /*category*/, std::uint64_t /*offset*/,
                                std::uint64_t /*limit*/>
{
};
struct NotificationsMarkAllRead : Call<CallId::notificationsMarkAllRead, std::int32_t>
{
};
// Answers whether the notification exists (it is read afterwards).
struct NotificationsMarkRead : Call<CallId::notificationsMarkRead, bool, std::int32_t /*id*/>
{
};
struct NotificationsPrune : Call<CallId::notificationsPrune, std::int32_t>
{
};
struct NotificationsUnreadCount : Call<CallId::notificationsUnreadCount, std::int32_t, Unset>
{
};

} // namespace vellumora::protocol
