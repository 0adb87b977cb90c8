#pragma once

#include "protocol/records/notification_records.h"
#include "protocol/records/relay_records.h"
#include "src/native/core_stream.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QVariantList>

#include <optional>
#include <vector>

namespace vellumora {

class FfiService;
class PreferenceStore;

// The notification centre's state: the list (filtered by the enabled categories), the unread
// count and the category filter. Refreshed every 30 s and on every relay nudge; until a list has
// been loaded explicitly only the count is refreshed.
class NotificationProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList notifications READ notificationMaps NOTIFY changed)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString currentCategory READ currentCategoryText NOTIFY changed)

public:
    static constexpr int kRefreshIntervalMs = 30000;

    NotificationProvider(FfiService& ffi, const PreferenceStore& prefs, QObject* parent = nullptr);
    ~NotificationProvider() override;

    // Prunes old notifications, creates loan reminders, counts the unread ones, then starts the
    // periodic refresh and the nudge subscription.
    QCoro::Task<void> init();
    // An explicit load; no category means all of them (and clears the filter).
    QCoro::Task<void> loadNotifications(std::optional<QString> category = std::nullopt);
    QCoro::Task<void> refreshUnreadCount();
    QCoro::Task<void> markRead(int id);
    QCoro::Task<void> markAllRead();
    QCoro::Task<void> dismiss(int id);
    QCoro::Task<void> clearAll();
    QCoro::Task<void> filterByCategory(std::optional<QString> category);
    // One tick of the periodic refresh.
    QCoro::Task<void> refreshTick();
    // A relay nudge arrived (its content is not read).
    void onNudgeEvent();
    void dispose();

    // For views: the same without waiting.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void startMarkRead(int id);
    Q_INVOKABLE void startMarkAllRead();

    const std::vector<protocol::CoreNotification>& notifications() const { return list_; }
    int unreadCount() const { return unreadCount_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& currentCategory() const { return currentCategory_; }
    bool timerActive() const { return timer_.isActive(); }

signals:
    void changed();

private:
    QVariantList notificationMaps() const;
    QString currentCategoryText() const { return currentCategory_.value_or(QString()); }
    bool explicitlyOff(const char* key) const;
    QCoro::Task<std::vector<protocol::CoreNotification>> fetch(std::optional<QString> category);
    QCoro::Task<void> silentReloadList();
    QCoro::Task<void> checkLoanReminders();
    void subscribeNudgeStream();

    FfiService& ffi_;
    const PreferenceStore& prefs_;
    std::vector<protocol::CoreNotification> list_;
    int unreadCount_ = 0;
    std::optional<QString> currentCategory_;
    bool isLoading_ = false;
    bool listLoaded_ = false;
    QTimer timer_;
    std::optional<native::CoreStream<protocol::CoreNudgeEvent>> nudges_;
};

} // namespace vellumora
