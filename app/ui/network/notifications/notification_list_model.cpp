/*
 * Serves a list of finished tiles to a view, one role per tile field. The whole list is replaced
 * at once, and the view learns of it through a model reset.
 */
#include "ui/network/notifications/notification_list_model.h"

namespace vellumora {

void NotificationListModel::setTiles(std::vector<NotificationTile> tiles)
{
    // The swap must lie between the begin and end calls, so that views drop their old indexes
    // before the rows change.
    beginResetModel();
    tiles_ = std::move(tiles);
    endResetModel();
}

int NotificationListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: items have no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const auto& tile = tiles_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return tile.id;
    case TitleRole:
        return tile.title;
    case IconRole:
        return tile.icon;
    case AccentRole:
        return tile.accent;
    case TimeRole:
        return tile.time;
    case UnreadRole:
        return tile.unread;
    default:
        return {};
    }
}

QHash<int, QByteArray> NotificationListModel::roleNames() const
{
    return {{IdRole, "notificationId"}, {TitleRole, "title"},   {IconRole, "iconName"},
            {AccentRole, "accent"},     {TimeRole, "timeText"}, {UnreadRole, "unread"}};
}

} // namespace vellumora
