#pragma once

#include "ui/elements/lists/row_list_model.h"

#include <QString>

namespace vellumora {

struct InstallationRow
{
    QString name;
    // Its first address, else its host.
    QString address;
    bool selected = false;
};

// The installations found on the local network, as the code entry lists them to pick the
// offering one.
class InstallationListModel : public RowListModel<InstallationRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pairing page's controller")

public:
    using Row = InstallationRow;
    enum Roles { NameRole = Qt::UserRole + 1, AddressRole, SelectedRole };

    explicit InstallationListModel(QObject* parent = nullptr) : RowListModel(parent) {}

    // Marks `row` selected (-1: none).
    void select(int row);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace vellumora
