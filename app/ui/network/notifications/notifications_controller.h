#pragma once

#include "providers/notification_provider.h"
#include "services/api/api_response.h"
#include "ui/network/notifications/notification_list_model.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class ThemeProvider;

// The notification centre: the provider's notifications as tiles, a filter per enabled category,
// marking read, dismissing and clearing, and the page each event leads to. Everything it shows
// comes from NotificationProvider and changes only through it.
class NotificationsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(vellumora::NotificationListModel* tiles READ tiles CONSTANT)
    Q_PROPERTY(QVariantList filters READ filters NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool showMarkAllRead READ showMarkAllRead NOTIFY changed)
    Q_PROPERTY(bool showClearAll READ showClearAll NOTIFY changed)

public:
    using Translate = std::function<QString(const QString&)>;
    // Opens a location on top of the current page, with the route's extra data.
    using Navigate = std::function<void(const QString& location, const QVariant& extra)>;
    using PeerList = std::function<QCoro::Task<ApiResponse>()>;

    NotificationsController(NotificationProvider& notifications, ThemeProvider& settings,
                            PeerList peers, Navigate navigate, QObject* parent = nullptr);

    // The screen is shown: loads every category and then marks everything read.
    QCoro::Task<void> start();
    // start() once, however often the view asks.
    Q_INVOKABLE void open();
    // A filter chip; "" is all categories.
    Q_INVOKABLE void selectFilter(const QString& category);
    Q_INVOKABLE void markAllRead();
    Q_INVOKABLE void dismiss(int id);
    // The user confirmed clearing every notification.
    Q_INVOKABLE void clearAllConfirmed();
    // A tile was tapped: marks it read (not awaited) and opens its page.
    Q_INVOKABLE void tap(int id);
    QCoro::Task<void> openWishlistMatch(protocol::CoreNotification notification);

    NotificationListModel* tiles() { return &tiles_; }
    QVariantList filters() const;
    bool isLoading() const;
    bool isEmpty() const;
    bool showMarkAllRead() const;
    bool showClearAll() const;

    // Tests: a fixed clock and a translator of their own.
    void setClockForTests(std::function<QDateTime()> now);
    void setTranslateForTests(Translate translate);

signals:
    void changed();

private:
    void rebuild();

    QPointer<NotificationProvider> notifications_;
    ThemeProvider& settings_;
    PeerList peers_;
    Navigate navigate_;
    Translate translate_;
    std::function<QDateTime()> now_;
    NotificationListModel tiles_;
    bool opened_ = false;
};

} // namespace vellumora
