#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The linked devices as the pairing page's cards show them, texts ready.
class LinkedDeviceListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pairing page's controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row
    {
        int id = 0;
        QString name;
        QString lastSynced;
        QString paired;
        bool confirmed = true;
        // "123 456" for a device that waits for confirmation.
        QString checkCode;
        QString accessibleLabel;
    };
    enum Roles {
        IdRole = Qt::UserRole + 1,
        NameRole,
        LastSyncedRole,
        PairedRole,
        ConfirmedRole,
        CheckCodeRole,
        LabelRole
    };

    explicit LinkedDeviceListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(QList<Row> rows);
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
