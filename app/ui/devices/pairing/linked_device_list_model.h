#pragma once

#include "ui/elements/lists/row_list_model.h"

#include <QString>

namespace vellumora {

struct LinkedDeviceRow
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

// The linked devices as the pairing page's cards show them, texts ready.
class LinkedDeviceListModel : public RowListModel<LinkedDeviceRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pairing page's controller")

public:
    using Row = LinkedDeviceRow;
    enum Roles {
        IdRole = Qt::UserRole + 1,
        NameRole,
        LastSyncedRole,
        PairedRole,
        ConfirmedRole,
        CheckCodeRole,
        LabelRole
    };

    explicit LinkedDeviceListModel(QObject* parent = nullptr) : RowListModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace vellumora
