/*
 * Keeps an unread count and a notification list in step with the core, filtered by the user's
 * preferences. init() does a first refresh and then starts the two sources of later ones, a timer
 * and the relay nudges. The work runs in coroutines, and the provider can be destroyed while one
 * is suspended, so a QPointer is tested before members are used again in methods such as init()
 * and markRead(). changed() tells listeners that the count, the loading flag or the list may be
 * different.
 */
#include "providers/notification_provider.h"

#include "providers/relay_nudge_subscription.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace vellumora {

using protocol::CoreNotification;

namespace {

using vellumora::logging::log;

// None becomes an invalid QVariant, so a missing text can be told from an empty one.
QVariant optionalBodyText(const std::optional<std::string>& text)
{
    return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

} // namespace

NotificationProvider::NotificationProvider(FfiService& ffi, const PreferenceStore& prefs,
                                           QObject* parent)
    : QObject(parent), ffi_(ffi), prefs_(prefs)
{
    // The timer is only set up here; init() starts it once the first refresh is done.
    timer_.setInterval(kRefreshIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { runDetached(refreshTick()); });
}

NotificationProvider::~NotificationProvider()
{
    dispose();
}

// Only a stored false counts as off. A preference that was never set leaves its notifications on.
bool NotificationProvider::explicitlyOff(const char* key) const
{
    return prefs_.getBool(QString::fromLatin1(key)) == std::optional<bool>(false);
}

QCoro::Task<void> NotificationProvider::init()
{
    QPointer self(this);
    // Pruning and the reminder check come before the count, so whatever they change in the core is
    // already counted.
    co_await ffi_.notificationsPrune();
    if (!self)
        co_return;
    co_await checkLoanReminders();
    if (!self)
        co_return;
    co_await refreshUnreadCount();
    if (!self)
        co_return;
    timer_.start();
    subscribeNudgeStream();
}

QCoro::Task<void> NotificationProvider::refreshTick()
{
    QPointer self(this);
    co_await checkLoanReminders();
    if (!self)
        co_return;
    co_await refreshUnreadCount();
    // Until loadNotifications() has run once there is no list to keep current, and a tick
    // refreshes only the count.
    if (self && listLoaded_)
        co_await silentReloadList();
}

void NotificationProvider::subscribeNudgeStream()
{
    subscribeRelayNudges(nudges_, this, QStringLiteral("NotificationProvider"),
                         [this] { onNudgeEvent(); });
}

void NotificationProvider::onNudgeEvent()
{
    // Both tasks run detached, so neither waits for the other and the count may arrive before or
    // after the list.
    runDetached(refreshUnreadCount());
    if (listLoaded_)
        runDetached(silentReloadList());
}

QCoro::Task<void> NotificationProvider::checkLoanReminders()
{
    if (explicitlyOff("notificationsEnabled") || explicitlyOff("notifLoansEnabled"))
        co_return;
    const QString language =
        prefs_.getString(QStringLiteral("languageCode")).value_or(QStringLiteral("en"));
    // A failure is logged and goes no further, so init() and refreshTick() still go on to refresh
    // the count.
    try {
        co_await ffi_.checkLoanReminders(language);
    } catch (const std::exception& e) {
        log("NotificationProvider: loan reminder check failed: " +
            QString::fromStdString(e.what()));
    }
}

QCoro::Task<void> NotificationProvider::refreshUnreadCount()
{
    // With the main switch off, or all three categories off, the count becomes 0 without asking
    // the core.
    int count = 0;
    const bool allCategoriesOff = explicitlyOff("notifConnectionsEnabled") &&
                                  explicitlyOff("notifLoansEnabled") &&
                                  explicitlyOff("notifDiscoveriesEnabled");
    if (!explicitlyOff("notificationsEnabled") && !allCategoriesOff) {
        QPointer self(this);
        count = co_await ffi_.notificationsUnreadCount();
        if (!self)
            co_return;
    }
    if (count != unreadCount_) {
        unreadCount_ = count;
        emit changed();
    }
}

QCoro::Task<std::vector<CoreNotification>>
NotificationProvider::fetch(std::optional<QString> category)
{
    auto all = co_await ffi_.notificationsList(std::move(category));
    std::vector<CoreNotification> kept;
    kept.reserve(all.size());
    for (auto& n : all) {
        // A notification whose category is none of these three is dropped, whatever category was
        // asked for.
        const bool enabled =
            (n.category == "connections" && !explicitlyOff("notifConnectionsEnabled")) ||
            (n.category == "loans" && !explicitlyOff("notifLoansEnabled")) ||
            (n.category == "discoveries" && !explicitlyOff("notifDiscoveriesEnabled"));
        if (enabled)
            kept.push_back(std::move(n));
    }
    co_return kept;
}

QCoro::Task<void> NotificationProvider::loadNotifications(std::optional<QString> category)
{
    // Set before the wait, so ticks and nudges that arrive meanwhile already reload the list.
    listLoaded_ = true;
    isLoading_ = true;
    // The category is copied here because it is moved into fetch() below. Silent reloads and the
    // mark methods reuse it to keep the filter.
    currentCategory_ = category;
    emit changed();
    QPointer self(this);
    auto list = co_await fetch(std::move(category));
    if (!self)
        co_return;
    list_ = std::move(list);
    isLoading_ = false;
    emit changed();
}

QCoro::Task<void> NotificationProvider::silentReloadList()
{
    // isLoading_ is left alone, so a background refresh shows no loading state, and after a
    // failure the previous list stays.
    QPointer self(this);
    try {
        auto list = co_await fetch(currentCategory_);
        if (!self)
            co_return;
        list_ = std::move(list);
        emit changed();
    } catch (const std::exception& e) {
        log("NotificationProvider: silent reload failed: " + QString::fromStdString(e.what()));
    }
}

QCoro::Task<void> NotificationProvider::markRead(int id)
{
    QPointer self(this);
    co_await ffi_.notificationsMarkRead(id);
    if (!self)
        co_return;
    // Searched after the wait, since the list may have been replaced meanwhile. Only a listed,
    // unread entry lowers the count: 3 becomes 2, but marking a read entry leaves 3.
    const auto it = std::find_if(list_.begin(), list_.end(),
                                 [id](const CoreNotification& n) { return n.id == id; });
    if (it != list_.end() && !it->readAt)
        unreadCount_ = std::max(0, unreadCount_ - 1);
    co_await loadNotifications(currentCategory_);
    if (self)
        emit changed();
}

QCoro::Task<void> NotificationProvider::markAllRead()
{
    QPointer self(this);
    co_await ffi_.notificationsMarkAllRead();
    if (!self)
        co_return;
    // Cleared before the reload, so the first changed() from loadNotifications() already carries
    // 0.
    unreadCount_ = 0;
    co_await loadNotifications(currentCategory_);
    if (self)
        emit changed();
}

QCoro::Task<void> NotificationProvider::dismiss(int id)
{
    // The entry leaves the list before the core is told, so it disappears at once. The count is
    // adjusted first because erase_if invalidates `it`. No member is used after the wait, so no
    // QPointer is needed.
    const auto it = std::find_if(list_.begin(), list_.end(),
                                 [id](const CoreNotification& n) { return n.id == id; });
    if (it != list_.end() && !it->readAt)
        unreadCount_ = std::max(0, unreadCount_ - 1);
    std::erase_if(list_, [id](const CoreNotification& n) { return n.id == id; });
    emit changed();
    co_await ffi_.notificationsDismiss(id);
}

QCoro::Task<void> NotificationProvider::clearAll()
{
    QPointer self(this);
    // Noted before the wait because the list can change during it. A result of 0 with an empty
    // list just means there was nothing to remove.
    const bool listed = !list_.empty();
    const std::int32_t removed = co_await ffi_.notificationsDismissAll();
    if (!self)
        co_return;
    if (removed == 0 && listed) {
        // The core removed nothing although notifications were shown: it refused (the facade
        // answers 0 for a failure). Show what the core still holds instead of an empty list.
        co_await silentReloadList();
        if (!self)
            co_return;
        co_await refreshUnreadCount();
        co_return;
    }
    list_.clear();
    unreadCount_ = 0;
    emit changed();
}

QCoro::Task<void> NotificationProvider::filterByCategory(std::optional<QString> category)
{
    return loadNotifications(std::move(category));
}

void NotificationProvider::dispose()
{
    // May run more than once, as the destructor calls it too: stopping a stopped timer does
    // nothing, and the subscription is tested before it is cancelled.
    timer_.stop();
    if (nudges_)
        nudges_->cancel();
    nudges_.reset();
}

void NotificationProvider::reload()
{
    runDetached(loadNotifications());
}

void NotificationProvider::startMarkRead(int id)
{
    runDetached(markRead(id));
}

void NotificationProvider::startMarkAllRead()
{
    runDetached(markAllRead());
}

QVariantList NotificationProvider::notificationMaps() const
{
    QVariantList out;
    out.reserve(qsizetype(list_.size()));
    for (const CoreNotification& n : list_) {
        // "unread" is derived from readAt, so a reader of the map need not test for an invalid
        // value.
        out.append(QVariantMap{
            {QStringLiteral("id"), n.id},
            {QStringLiteral("eventType"), QString::fromStdString(n.eventType)},
            {QStringLiteral("category"), QString::fromStdString(n.category)},
            {QStringLiteral("title"), QString::fromStdString(n.title)},
            {QStringLiteral("body"), optionalBodyText(n.body)},
            {QStringLiteral("readAt"), optionalBodyText(n.readAt)},
            {QStringLiteral("unread"), !n.readAt.has_value()},
            {QStringLiteral("createdAt"), QString::fromStdString(n.createdAt)},
        });
    }
    return out;
}

} // namespace vellumora
