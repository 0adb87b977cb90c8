#include "ui/loans/borrow_sale/person_list_model.h"

namespace vellumora {

void PersonListModel::setRows(QList<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit countChanged();
}

QString PersonListModel::initialOf(const QString& label)
{
    if (label.isEmpty())
        return QStringLiteral("?");
    // A letter outside the basic plane is two code units: keep them together.
    const qsizetype length = label.at(0).isHighSurrogate() && label.size() > 1 ? 2 : 1;
    return label.left(length).toUpper();
}

int PersonListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant PersonListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case LabelRole:
        return row.label;
    case IconRole:
        return row.icon;
    case DetailRole:
        return row.detail;
    case InitialRole:
        return initialOf(row.label);
    default:
        return {};
    }
}

QHash<int, QByteArray> PersonListModel::roleNames() const
{
    return {{LabelRole, "label"},
            {IconRole, "iconName"},
            {DetailRole, "detail"},
            {InitialRole, "initial"}};
}

} // namespace vellumora
