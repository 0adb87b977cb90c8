/*
 * Answers a list view's questions about found installations and keeps at most one row marked as
 * selected.
 */
#include "ui/devices/pairing/installation_list_model.h"

namespace vellumora {

// Only rows whose mark really changes are announced: moving from row 1 to row 3 emits two signals.
// A `row` outside the list clears any mark.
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

QVariant InstallationListModel::data(const QModelIndex& index, int role) const
{
    const Row* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case NameRole:
        return row->name;
    case AddressRole:
        return row->address;
    case SelectedRole:
        return row->selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> InstallationListModel::roleNames() const
{
    return {{NameRole, "name"}, {AddressRole, "address"}, {SelectedRole, "selected"}};
}

} // namespace vellumora
