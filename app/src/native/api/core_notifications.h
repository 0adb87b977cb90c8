#pragma once

// The notification calls of the core. Arguments are in wire order; every call fails at once with
// NativeStateError before NativeLib::init(), and an error reply fails it with the core's text.

#include "protocol/calls/notification_calls.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::native {

// True when a notification was removed.
QCoro::Task<bool> notificationsDismiss(std::int32_t id);
// The number removed.
QCoro::Task<std::int32_t> notificationsDismissAll();
// Newest first; an absent category lists all.
QCoro::Task<std::vector<protocol::CoreNotification>>
notificationsList(std::optional<std::string> category, std::uint64_t offset, std::uint64_t limit);
// The number that were unread.
QCoro::Task<std::int32_t> notificationsMarkAllRead();
// True when the notification exists.
QCoro::Task<bool> notificationsMarkRead(std::int32_t id);
// The number removed.
QCoro::Task<std::int32_t> notificationsPrune();
// Sends its one option unset.
QCoro::Task<std::int32_t> notificationsUnreadCount();

} // namespace vellumora::native
