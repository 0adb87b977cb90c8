#pragma once

#include "core/store/database.h"
#include "protocol/records/notification_records.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::store {

// A notification as a subsystem raises it (a connection request, a loan reminder...).
struct NewNotification
{
    std::string eventType;
    // "connections", "loans" or "discoveries"; the application shows no other.
    std::string category;
    std::string title;
    std::optional<std::string> body;
    std::optional<std::string> entityType;
    std::optional<std::string> entityId;
    // Makes an event that may be raised again (each reminder check, each repeated request) appear
    // once: an insert under a key already stored, dismissed or pruned adds nothing.
    std::optional<std::string> dedupeKey;
};

// The notification centre's store. Lists come newest first.
//
// Pruning keeps the list short without losing what the user has not seen: read notifications go
// after 30 days, every notification after 180 days. Dismissing deletes the notification. The
// dedupe keys of dismissed and pruned notifications are kept for 180 days, so that a check that
// raises the same event again (a loan still overdue) does not bring it back.
class NotificationRepository
{
public:
    using Clock = std::chrono::system_clock;

    static constexpr std::chrono::hours kReadRetention{24 * 30};
    static constexpr std::chrono::hours kRetention{24 * 180};

    explicit NotificationRepository(Database& db) : db_(db) {}

    // Stores a notification created now; answers its id, or nullopt when its dedupe key is known.
    // Throws CoreError for a category the application does not show.
    std::optional<std::int32_t> add(const NewNotification& notification);
    // The same inside a caller's write transaction (`db` is the connection write() handed out).
    static std::optional<std::int32_t> add(SQLite::Database& db,
                                           const NewNotification& notification);

    // Newest first; an absent category lists all. Offsets and limits beyond the store are fine.
    std::vector<protocol::CoreNotification> list(const std::optional<std::string>& category,
                                                 std::uint64_t offset, std::uint64_t limit) const;
    std::int32_t unreadCount() const;
    // True when an unread notification of `eventType` was created at `since` or later.
    bool hasUnread(const std::string& eventType, Clock::time_point since) const;

    // True when the notification exists; it is read afterwards (a read one keeps its first time).
    bool markRead(std::int32_t id);
    // The number that were unread.
    std::int32_t markAllRead();
    // True when a notification was removed.
    bool dismiss(std::int32_t id);
    // The number removed.
    std::int32_t dismissAll();
    // Removes what outlived its retention at `now`; answers the number of notifications removed.
    std::int32_t prune(Clock::time_point now = Clock::now());

private:
    Database& db_;
};

} // namespace vellumora::core::store
