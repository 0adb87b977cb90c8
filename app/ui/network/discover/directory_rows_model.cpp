/*
 * Presents directory entries to a Qt list view as one map per row. setRows compares the new rows
 * with the held ones by node, from the top down, and reports the difference as updates, one
 * removal and one insertion, so the view does not have to rebuild.
 */
#include "ui/network/discover/directory_rows_model.h"

namespace vellumora {

int DirectoryRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant DirectoryRowsModel::data(const QModelIndex& index, int role) const
{
    if (role != EntryRole || !index.isValid() || index.row() >= count())
        return {};
    return rows_[std::size_t(index.row())];
}

QHash<int, QByteArray> DirectoryRowsModel::roleNames() const
{
    return {{EntryRole, "entry"}};
}

// Matching stops at the first differing node. Going from A, B, C to A, C gives same = 1: rows 1 to
// 2 are removed, then C is inserted again at row 1.
void DirectoryRowsModel::setRows(const QVariantList& rows)
{
    const QString key = QStringLiteral("nodeId");
    const int before = count();
    const int after = int(rows.size());
    int same = 0;
    while (same < before && same < after &&
           rows_[std::size_t(same)].value(key) == rows[same].toMap().value(key))
        ++same;
    for (int i = 0; i < same; ++i) {
        QVariantMap next = rows[i].toMap();
        if (next != rows_[std::size_t(i)]) {
            rows_[std::size_t(i)] = std::move(next);
            emit dataChanged(index(i), index(i), {EntryRole});
        }
    }
    if (same < before) {
        beginRemoveRows({}, same, before - 1);
        rows_.resize(std::size_t(same));
        endRemoveRows();
    }
    if (same < after) {
        beginInsertRows({}, same, after - 1);
        for (int i = same; i < after; ++i)
            rows_.push_back(rows[i].toMap());
        endInsertRows();
    }
    if (before != after)
        emit countChanged();
}

} // namespace vellumora
