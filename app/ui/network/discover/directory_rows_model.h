#pragma once

#include <QAbstractListModel>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vellumora {

// Rows of the directory listing for a list view, one map each under the role "entry", keyed by
// "nodeId". A new set of rows changes only what differs: rows of the same node in the same place
// are updated in place and further ones appended, so a page that arrives keeps the list where
// the user scrolled it.
class DirectoryRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the discover tab")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles { EntryRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(rows_.size()); }

    void setRows(const QVariantList& rows);

signals:
    void countChanged();

private:
    std::vector<QVariantMap> rows_;
};

} // namespace vellumora
