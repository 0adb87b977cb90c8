/*
 * Serves a list of maps to a view, with each role name doubling as a map key. setRows() compares
 * the "key" values of the old and new lists to choose between updating in place and a full reset.
 * roleNames() and data() must number the roles alike.
 */
#include "ui/loans/lists/loan_rows_model.h"

namespace vellumora {

LoanRowsModel::LoanRowsModel(QByteArrayList roles, QObject* parent)
    : CountedListModel(parent), roles_(std::move(roles))
{
    if (!roles_.contains("key"))
        roles_.prepend("key");
}

void LoanRowsModel::setRows(QList<QVariantMap> rows)
{
    if (rows == rows_)
        return;
    bool sameRows = rows.size() == rows_.size();
    for (qsizetype i = 0; sameRows && i < rows.size(); ++i)
        sameRows = rows[i].value(QStringLiteral("key")) == rows_[i].value(QStringLiteral("key"));
    if (sameRows) {
        rows_ = std::move(rows);
        // The list cannot be empty here, since two empty lists are equal and returned above; the
        // last index is therefore valid.
        emit dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit countChanged();
}

int LoanRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant LoanRowsModel::data(const QModelIndex& index, int role) const
{
    // Undoes the numbering of roleNames(): Qt::UserRole + 1 is column 0. Built-in roles such as
    // Qt::DisplayRole come out negative and give an empty value.
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= rows_.size() || column < 0 || column >= roles_.size())
        return {};
    return rows_[index.row()].value(QString::fromLatin1(roles_[column]));
}

QHash<int, QByteArray> LoanRowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (qsizetype i = 0; i < roles_.size(); ++i)
        names.insert(Qt::UserRole + 1 + int(i), roles_[i]);
    return names;
}

} // namespace vellumora
