#pragma once

#include "ui/elements/lists/row_list_model.h"

#include <QString>

namespace vellumora {

struct PersonRow
{
    QString label;
    QString icon;
    QString detail;
};

// People and libraries as the loan pickers list them: a label, an icon name, an optional second
// line and the label's first letter for the avatar. A model, so that thousands of contacts stay
// virtual in the views.
class PersonListModel : public RowListModel<PersonRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the controllers")

public:
    using Row = PersonRow;
    enum Roles { LabelRole = Qt::UserRole + 1, IconRole, DetailRole, InitialRole };

    explicit PersonListModel(QObject* parent = nullptr) : RowListModel(parent) {}

    // The upper-case first character of `label`, "?" when it is empty.
    static QString initialOf(const QString& label);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace vellumora
