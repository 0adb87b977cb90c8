#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// A list model whose views bind to the number of its rows.
class CountedListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }

signals:
    void countChanged();
};

// A counted list of `Row`s that a new list replaces whole (the views reset).
template <class Row> class RowListModel : public CountedListModel
{
public:
    using CountedListModel::CountedListModel;

    void setRows(QList<Row> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        emit countChanged();
    }
    const QList<Row>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows_.size());
    }

protected:
    // The row at `index`; null outside the list.
    const Row* rowAt(const QModelIndex& index) const
    {
        return index.isValid() && index.row() < rows_.size() ? &rows_[index.row()] : nullptr;
    }

    QList<Row> rows_;
};

} // namespace vellumora
