#include "ui/devices/pairing/installation_list_model.h"

namespace vellumora {

void InstallationListModel::setRows(QList<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit countChanged();
}

void InstallationListModel::select(int row)
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const bool selected = i == row;
        if (rows_[i].selected == selected)
            continue;
        rows_[i].selected = selected;
        emit dataChanged(index(int(i)), index(int(i)), {SelectedRole});
    }
}

int InstallationListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant InstallationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case NameRole:
        return row.name;
    case AddressRole:
        return row.address;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> InstallationListModel::roleNames() const
{
    return {{NameRole, "name"}, {AddressRole, "address"}, {SelectedRole, "selected"}};
}

} // namespace vellumora
