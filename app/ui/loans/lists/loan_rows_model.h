#pragma once

#include "ui/elements/lists/row_list_model.h"

#include <QByteArrayList>
#include <QVariantMap>

namespace vellumora {

// Rows of the requests tab ready to show, one map each whose keys are the roles. A new list
// with the same "key" values in the same order changes the rows in place (a spinner appears
// without the list jumping); only a different list of rows resets the view.
class LoanRowsModel : public CountedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the loans screen")

public:
    LoanRowsModel(QByteArrayList roles, QObject* parent = nullptr);

    void setRows(QList<QVariantMap> rows);
    const QList<QVariantMap>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QByteArrayList roles_;
    QList<QVariantMap> rows_;
};

} // namespace vellumora
