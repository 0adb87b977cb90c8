#include "ui/devices/pairing/linked_device_list_model.h"

namespace vellumora {

void LinkedDeviceListModel::setRows(QList<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit countChanged();
}

int LinkedDeviceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant LinkedDeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
    case NameRole:
        return row.name;
    case LastSyncedRole:
        return row.lastSynced;
    case PairedRole:
        return row.paired;
    case ConfirmedRole:
        return row.confirmed;
    case CheckCodeRole:
        return row.checkCode;
    case LabelRole:
        return row.accessibleLabel;
    default:
        return {};
    }
}

QHash<int, QByteArray> LinkedDeviceListModel::roleNames() const
{
    return {{IdRole, "deviceId"},           {NameRole, "name"},
            {LastSyncedRole, "lastSynced"}, {PairedRole, "paired"},
            {ConfirmedRole, "confirmed"},   {CheckCodeRole, "checkCode"},
            {LabelRole, "accessibleLabel"}};
}

} // namespace vellumora
