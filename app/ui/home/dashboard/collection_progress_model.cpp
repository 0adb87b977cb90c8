/*
 * Presents the progress of collections as a flat, read-only list whose texts are formatted when
 * the view asks for them. setRows replaces rows, wording and locale together, and data combines
 * the three for each role.
 */
#include "ui/home/dashboard/collection_progress_model.h"

#include "providers/statistics/statistics_snapshot.h"
#include "utils/locale/number_format.h"

#include <algorithm>

namespace vellumora {

void CollectionProgressModel::setRows(QList<CollectionProgress> rows, QString readLine,
                                      AppLocale locale)
{
    // A reload that changes nothing keeps the shown rows.
    if (rows == rows_ && readLine == readLine_ && locale == locale_)
        return;
    // Taken before the rows are replaced, so that countChanged is sent only when the number really
    // differs.
    const int before = count();
    // A full reset is used since a new locale or read line can alter texts in every row.
    beginResetModel();
    rows_ = std::move(rows);
    readLine_ = std::move(readLine);
    locale_ = std::move(locale);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

int CollectionProgressModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent reports none.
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
        return NumberFormat::count(row.owned, locale_) + QStringLiteral(" / ") +
               NumberFormat::count(row.total, locale_);
    case FillRole:
        // Only the bar is limited to 0 to 1; the percentage below starts from the unlimited
        // completion.
        return std::clamp(row.completion, 0.0, 1.0);
    case PercentRole:
        return NumberFormat::percent(wholePercentText(row.completion * 100.0).toDouble(), locale_);
    case CompleteRole:
        return row.complete;
    case ReadLineRole:
        // With nothing read the line is empty. The replacement works on a copy, so readLine_ keeps
        // its %1 for the other rows.
        return row.read > 0 ? QString(readLine_).replace(QStringLiteral("%1"),
                                                         NumberFormat::count(row.read, locale_))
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
