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
    // That the library changed under the link and was (or will be) brought level; empty when not.
    QString level;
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
        LevelRole,
        LabelRole
    };

    explicit LinkedDeviceListModel(QObject* parent = nullptr) : RowListModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace vellumora
