/*
 * Answers the notification calls of FfiService from a vector in memory, so a test can seed entries
 * and then see what its subject asked for. Listing, counting, marking and dismissing all work on
 * `stored`, so a mark or a dismissal shows in the next list or count. The other fields record
 * calls or switch an answer. The overrides are coroutines without a co_await, so none of them
 * waits for anything before it answers.
 */
#pragma once

#include "services/bridge/ffi_service.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vellumora::testing {

using protocol::CoreNotification;

// The core's notification store as the facade shows it (the core cannot be made to create
// arbitrary notifications from outside): lists by category, counts, marks, dismisses.
class ScriptedNotifications : public FfiService
{
public:
    std::vector<CoreNotification> stored;
    int unreadCalls = 0;
    // One entry for each list call, in order; nullopt records a call without a category.
    std::vector<std::optional<QString>> listed;
    std::vector<int> dismissed;
    QStringList reminderLanguages;
    bool dismissAllWorks = false;

    static CoreNotification make(int id, const char* type, const char* category, bool unread)
    {
        CoreNotification n;
        n.id = id;
        n.eventType = type;
        n.category = category;
        n.title = "Dune";
        n.body = "Ann";
        // Unread means that readAt holds no value, so the field is left unset here.
        if (!unread)
            n.readAt = "2026-01-01T10:00:00";
        n.createdAt = "2026-01-01T09:00:00";
        return n;
    }

    QCoro::Task<std::vector<CoreNotification>>
    notificationsList(std::optional<QString> category) override
    {
        listed.push_back(category);
        std::vector<CoreNotification> out;
        for (const auto& n : stored)
            if (!category || QString::fromStdString(n.category) == *category)
                out.push_back(n);
        co_return out;
    }
    QCoro::Task<std::int32_t> notificationsUnreadCount() override
    {
        ++unreadCalls;
        co_return std::int32_t(
            std::count_if(stored.begin(), stored.end(), [](const auto& n) { return !n.readAt; }));
    }
    QCoro::Task<bool> notificationsMarkRead(std::int32_t id) override
    {
        for (auto& n : stored)
            if (n.id == id)
                n.readAt = "2026-01-02T10:00:00";
        co_return true;
    }
    QCoro::Task<std::int32_t> notificationsMarkAllRead() override
    {
        for (auto& n : stored)
            n.readAt = "2026-01-02T10:00:00";
        // The answer is 0 however many entries were marked, so it is no count.
        co_return 0;
    }
    QCoro::Task<bool> notificationsDismiss(std::int32_t id) override
    {
        // Recorded before the erase and without a lookup, so an unknown id leaves a trace too.
        dismissed.push_back(id);
        std::erase_if(stored, [id](const auto& n) { return n.id == id; });
        co_return true;
    }
    // Answers 0 ("failed") unless told to work.
    QCoro::Task<std::int32_t> notificationsDismissAll() override
    {
        if (!dismissAllWorks)
            co_return 0;
        // Taken before the clear, after which the size would be 0.
        const auto count = std::int32_t(stored.size());
        stored.clear();
        co_return count;
    }
    QCoro::Task<std::int32_t> notificationsPrune() override { co_return 0; }
    QCoro::Task<std::int64_t> checkLoanReminders(QString language) override
    {
        reminderLanguages << language;
        co_return 0;
    }
};

} // namespace vellumora::testing
