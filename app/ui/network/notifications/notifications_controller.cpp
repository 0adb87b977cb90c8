/*
 * Turns the provider's notification list into display tiles, and turns what the user does back
 * into provider calls. A change in the provider or the settings runs rebuild(), which replaces the
 * whole tile list and then emits changed(), so the view reads the getters again against fresh
 * tiles. User actions start detached coroutines on the provider and leave the tiles alone until
 * the provider reports a change. Coroutines hold QPointers across an await, because the controller
 * or the provider may be gone when they resume.
 */
#include "ui/network/notifications/notifications_controller.h"

#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/network/notifications/notification_center_texts.h"
#include "utils/async/detached.h"

#include <QDebug>

namespace vellumora {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

std::optional<QString> optionalText(const std::optional<std::string>& value)
{
    return value ? std::optional<QString>(text(*value)) : std::nullopt;
}

// One field of a peer entry as text. A missing key or a JSON null gives an invalid QVariant, a
// string gives its content, and any other kind gives its JSON text, so the number 42 becomes "42"
// instead of throwing.
QVariant entryValue(const nlohmann::ordered_json& entry, const char* key)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return {};
    return it->is_string() ? QVariant(text(it->get<std::string>())) : QVariant(text(it->dump()));
}

} // namespace

NotificationsController::NotificationsController(NotificationProvider& notifications,
                                                 ThemeProvider& settings, PeerList peers,
                                                 Navigate navigate, QObject* parent)
    : QObject(parent), notifications_(&notifications), settings_(settings),
      peers_(std::move(peers)), navigate_(std::move(navigate)),
      translate_([&settings](const QString& key) {
          // The locale is read at each call, so the rebuild after a settings change already uses
          // the new language. The lambda refers to the settings object, which must outlive this
          // controller.
          return TranslationService::translate(settings.locale(), key);
      }),
      now_([] { return QDateTime::currentDateTimeUtc(); })
{
    connect(&notifications, &NotificationProvider::changed, this,
            &NotificationsController::rebuild);
    connect(&settings, &ThemeProvider::changed, this, &NotificationsController::rebuild);
    // The signals connected above report later changes only; without this first call the tiles
    // would stay empty until one arrived.
    rebuild();
}

void NotificationsController::setClockForTests(std::function<QDateTime()> now)
{
    now_ = std::move(now);
    rebuild();
}

void NotificationsController::setTranslateForTests(Translate translate)
{
    translate_ = std::move(translate);
    rebuild();
}

void NotificationsController::rebuild()
{
    std::vector<NotificationTile> tiles;
    // When the provider has been destroyed, the old tiles are replaced by an empty list.
    if (notifications_) {
        // The clock is read once per pass, so the ages of all tiles are measured from the same
        // instant.
        const QDateTime now = now_();
        for (const auto& n : notifications_->notifications()) {
            const QString eventType = text(n.eventType);
            tiles.push_back({n.id,
                             notification_center::displayTitle(eventType, text(n.title),
                                                               optionalText(n.body), translate_),
                             notification_center::eventEntry(eventType).icon,
                             notification_center::accentRole(text(n.category)),
                             notification_center::relativeTime(text(n.createdAt), now, translate_),
                             !n.readAt.has_value()});
        }
    }
    // The tiles go in before the signal: isEmpty() and showClearAll() read tiles_ as soon as
    // changed() makes the view ask again.
    tiles_.setTiles(std::move(tiles));
    emit changed();
}

QCoro::Task<void> NotificationsController::start()
{
    QPointer self(this);
    if (!notifications_)
        co_return;
    QPointer provider = notifications_;
    co_await provider->loadNotifications();
    // Either object may have been destroyed while the load was suspended, so both are tested
    // before the provider is used again.
    if (!self || !provider)
        co_return;
    // The count is taken after the load, so it covers what has just arrived, and nothing is sent
    // when all is read.
    if (provider->unreadCount() > 0)
        co_await provider->markAllRead();
}

void NotificationsController::open()
{
    if (opened_)
        return;
    // Set before the coroutine starts, so a second call during the load is ignored too. It is not
    // reset: another load needs start() itself.
    opened_ = true;
    runDetached(start());
}

QVariantList NotificationsController::filters() const
{
    // No chosen category becomes an empty string, which equals the category of the "all" chip and
    // so selects that one.
    const QString current =
        notifications_ ? notifications_->currentCategory().value_or(QString()) : QString();
    QVariantList out;
    const auto chip = [&](const QString& category, const char* key) {
        out.append(QVariantMap{{QStringLiteral("category"), category},
                               {QStringLiteral("label"), translate_(QString::fromLatin1(key))},
                               {QStringLiteral("selected"), category == current}});
    };
    chip(QString(), "notifications_filter_all");
    if (settings_.notifConnectionsEnabled())
        chip(QStringLiteral("connections"), "notifications_filter_connections");
    if (settings_.notifLoansEnabled())
        chip(QStringLiteral("loans"), "notifications_filter_loans");
    if (settings_.notifDiscoveriesEnabled())
        chip(QStringLiteral("discoveries"), "notifications_filter_discoveries");
    return out;
}

bool NotificationsController::isLoading() const
{
    return notifications_ && notifications_->isLoading();
}

bool NotificationsController::isEmpty() const
{
    return tiles_.tiles().empty();
}

bool NotificationsController::showMarkAllRead() const
{
    return notifications_ && notifications_->unreadCount() > 0;
}

bool NotificationsController::showClearAll() const
{
    return !tiles_.tiles().empty();
}

void NotificationsController::selectFilter(const QString& category)
{
    // The view's empty string becomes no category here, the reverse of what filters() does.
    if (notifications_)
        runDetached(notifications_->filterByCategory(
            category.isEmpty() ? std::nullopt : std::optional<QString>(category)));
}

void NotificationsController::markAllRead()
{
    if (notifications_)
        runDetached(notifications_->markAllRead());
}

void NotificationsController::dismiss(int id)
{
    if (notifications_)
        runDetached(notifications_->dismiss(id));
}

void NotificationsController::clearAllConfirmed()
{
    if (notifications_)
        runDetached(notifications_->clearAll());
}

void NotificationsController::tap(int id)
{
    if (!notifications_)
        return;
    for (const auto& n : notifications_->notifications()) {
        if (n.id != id)
            continue;
        // Copied before marking: marking reloads the list under this loop.
        const protocol::CoreNotification notification = n;
        // A notification that is already read sends no request, but its page still opens below.
        if (!notification.readAt)
            runDetached(notifications_->markRead(id));
        const QString eventType = text(notification.eventType);
        // This event has no fixed route: its page depends on the peer list, which has to be
        // fetched first.
        if (eventType == QLatin1String("wishlist_match")) {
            runDetached(openWishlistMatch(notification));
            return;
        }
        // An event type without a route is still marked read; it just opens nothing.
        const QString route = notification_center::eventEntry(eventType).route;
        if (!route.isEmpty())
            navigate_(route, {});
        return;
    }
}

// Opens the matching library with the notification's title as the search, or the wanted books when
// there is no usable peer id, no such peer or a failed request. The notification is taken by value
// because it is read after the await, when the caller's copy may be gone.
QCoro::Task<void>
NotificationsController::openWishlistMatch(protocol::CoreNotification notification)
{
    QPointer self(this);
    const auto peerId = notification_center::wishlistPeerId(optionalText(notification.entityType),
                                                            optionalText(notification.entityId));
    if (peerId) {
        QString failure;
        try {
            const ApiResponse response = co_await peers_();
            if (!self)
                co_return;
            // An absent "data" gives a null value, which counts as an empty list below; any other
            // value that is not an array throws and ends in the log.
            const auto list = response.data.is_object() && response.data.contains("data")
                                  ? response.data["data"]
                                  : nlohmann::ordered_json();
            if (!list.is_null() && !list.is_array())
                throw std::runtime_error("the peer list is not a list");
            for (const auto& entry : list.is_array() ? list : nlohmann::ordered_json::array()) {
                // The kind is tested before the value is read, so a malformed entry is skipped
                // instead of ending the search with an exception.
                if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number() ||
                    entry["id"].get<qint64>() != *peerId)
                    continue;
                // A missing name or url becomes an empty string, while a missing library_uuid
                // stays an invalid QVariant. Relay credentials count only when both the URL and
                // the mailbox are present.
                QVariantMap extra{
                    {QStringLiteral("id"), *peerId},
                    {QStringLiteral("name"), entryValue(entry, "name").toString()},
                    {QStringLiteral("url"), entryValue(entry, "url").toString()},
                    {QStringLiteral("hasRelayCredentials"),
                     entry.contains("relay_url") && !entry["relay_url"].is_null() &&
                         entry.contains("mailbox_id") && !entry["mailbox_id"].is_null()},
                    {QStringLiteral("nodeId"), entryValue(entry, "library_uuid")},
                    {QStringLiteral("initialSearch"), text(notification.title)},
                };
                navigate_(QStringLiteral("/peers/%1/books").arg(*peerId), extra);
                // Ends the coroutine here, or the fallback at the end would open a second page on
                // top.
                co_return;
            }
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!failure.isEmpty())
            qDebug().noquote() << "Wishlist match navigation error: " + failure;
    }
    // A request that throws skips the test made after the await, so the controller is tested again
    // before navigate_ is used.
    if (self)
        navigate_(QStringLiteral("/books?status=wanting"), {});
}

} // namespace vellumora
