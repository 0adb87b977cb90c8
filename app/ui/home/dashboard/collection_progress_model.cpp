#include "ui/home/dashboard/collection_progress_model.h"

#include "providers/statistics/statistics_snapshot.h"

#include <algorithm>

namespace vellumora {

void CollectionProgressModel::setRows(QList<CollectionProgress> rows, QString readLine)
{
    // A reload that changes nothing keeps the shown rows.
    if (rows == rows_ && readLine == readLine_)
        return;
    const int before = count();
    beginResetModel();
    rows_ = std::move(rows);
    readLine_ = std::move(readLine);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

int CollectionProgressModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant CollectionProgressModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const CollectionProgress& row = rows_[index.row()];
    switch (role) {
    case NameRole:
        return row.name;
    case CountsRole:
        return QString::number(row.owned) + QStringLiteral(" / ") + QString::number(row.total);
    case FillRole:
        return std::clamp(row.completion, 0.0, 1.0);
    case PercentRole:
        return wholePercentText(row.completion * 100.0) + QLatin1Char('%');
    case CompleteRole:
        return row.complete;
    case ReadLineRole:
        return row.read > 0
                   ? QString(readLine_).replace(QStringLiteral("%1"), QString::number(row.read))
                   : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> CollectionProgressModel::roleNames() const
{
    return {{NameRole, "name"},       {CountsRole, "counts"},     {FillRole, "fill"},
            {PercentRole, "percent"}, {CompleteRole, "complete"}, {ReadLineRole, "readLine"}};
}

} // namespace vellumora
