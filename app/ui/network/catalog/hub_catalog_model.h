#pragma once

#include "ui/network/catalog/hub_catalog_rows.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The books of a hub catalogue that its grid shows: all rows, or those matching the search, in
// the rows' order.
class HubCatalogModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the hub catalogue screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        TitleRole = Qt::UserRole + 1,
        AuthorRole,
        CoverUrlRole,
        IsNewRole,
        SeedRole,
        AccessibleRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(shown_.size()); }

    // New rows (the search is applied to them).
    void setRows(HubCatalogRows rows);
    void setQuery(const QString& query);
    const HubCatalogRows& rows() const { return rows_; }
    bool empty() const { return rows_.empty(); }
    // The row behind a shown position; null outside.
    const HubCatalogRow* shownRow(int position) const;

signals:
    void countChanged();

private:
    void show(std::vector<std::uint32_t> shown);

    HubCatalogRows rows_;
    std::vector<std::uint32_t> shown_;
    QString query_;
};

} // namespace vellumora
