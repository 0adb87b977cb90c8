/*
 * Hands the ready-made texts and flags of the linked devices to a list view; an index without a
 * row, or an unknown role, gives an invalid QVariant.
 */
#include "ui/devices/pairing/linked_device_list_model.h"

namespace vellumora {

QVariant LinkedDeviceListModel::data(const QModelIndex& index, int role) const
{
    const Row* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case IdRole:
        return row->id;
    case NameRole:
        return row->name;
    case LastSyncedRole:
        return row->lastSynced;
    case PairedRole:
        return row->paired;
    case ConfirmedRole:
        return row->confirmed;
    case CheckCodeRole:
        return row->checkCode;
    case LevelRole:
        return row->level;
    case LabelRole:
        return row->accessibleLabel;
    default:
        return {};
    }
}

// Delegates read the fields by these names, so a new role needs an entry here as well as a case in
// data().
QHash<int, QByteArray> LinkedDeviceListModel::roleNames() const
{
    return {{IdRole, "deviceId"},           {NameRole, "name"},
            {LastSyncedRole, "lastSynced"}, {PairedRole, "paired"},
            {ConfirmedRole, "confirmed"},   {CheckCodeRole, "checkCode"},
            {LevelRole, "level"},           {LabelRole, "accessibleLabel"}};
}

} // namespace vellumora
