/*
 * Turns rows of people into the values a view asks for by role, working out the avatar's initial
 * from the label at each read instead of storing it.
 */
#include "ui/loans/borrow_sale/person_list_model.h"

namespace vellumora {

QString PersonListModel::initialOf(const QString& label)
{
    if (label.isEmpty())
        return QStringLiteral("?");
    // A letter outside the basic plane is two code units: keep them together.
    const qsizetype length = label.at(0).isHighSurrogate() && label.size() > 1 ? 2 : 1;
    return label.left(length).toUpper();
}

QVariant PersonListModel::data(const QModelIndex& index, int role) const
{
    // An index that has no row gives an empty value.
    const Row* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case LabelRole:
        return row->label;
    case IconRole:
        return row->icon;
    case DetailRole:
        return row->detail;
    case InitialRole:
        return initialOf(row->label);
    default:
        return {};
    }
}

QHash<int, QByteArray> PersonListModel::roleNames() const
{
    // These names are what QML delegates bind to; renaming one breaks the views that use it.
    return {{LabelRole, "label"},
            {IconRole, "iconName"},
            {DetailRole, "detail"},
            {InitialRole, "initial"}};
}

} // namespace vellumora
