#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace vellumora {

// One tile of the notification centre, ready to show.
struct NotificationTile
{
    int id = 0;
    QString title;
    QString icon;
    QString accent; // a theme colour role: "primary", "tertiary", "secondary", "outline"
    QString time;
    bool unread = false;
};

// The notification centre's tiles, in the provider's order.
class NotificationListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, IconRole, AccentRole, TimeRole, UnreadRole };

    using QAbstractListModel::QAbstractListModel;

    void setTiles(std::vector<NotificationTile> tiles);
    const std::vector<NotificationTile>& tiles() const { return tiles_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<NotificationTile> tiles_;
};

} // namespace vellumora
