#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The installations found on the local network, as the code entry lists them to pick the
// offering one.
class InstallationListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pairing page's controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row
    {
        QString name;
        // Its first address, else its host.
        QString address;
        bool selected = false;
    };
    enum Roles { NameRole = Qt::UserRole + 1, AddressRole, SelectedRole };

    explicit InstallationListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(QList<Row> rows);
    // Marks `row` selected (-1: none).
    void select(int row);
    const QList<Row>& rows() const { return rows_; }
    int count() const { return int(rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Row> rows_;
};

} // namespace vellumora
