/*
 * Serves a flat list of ready-made shelf cards to a QML view, one role per card field. The texts
 * and colours arrive finished through setCards(), which swaps the whole list; nothing is computed
 * here.
 */
#include "ui/shelves/shelf_cards_model.h"

namespace vellumora {

int ShelfCardsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(cards_.size());
}

QVariant ShelfCardsModel::data(const QModelIndex& index, int role) const
{
    // A valid index has no negative row, but one kept from a longer list may lie past the end.
    if (!index.isValid() || index.row() >= cards_.size())
        return {};
    const Card& c = cards_[index.row()];
    switch (role) {
    case TagIdRole:
        return qint64(c.tagId);
    case NameRole:
        return c.name;
    case HasChildrenRole:
        return c.hasChildren;
    case TotalRole:
        return qint64(c.total);
    case CountLineRole:
        return c.countLine;
    case ColorRole:
        return c.color;
    case InkRole:
        return c.ink;
    case AccessibleNameRole:
        return c.accessibleName;
    case ViewAccessibleNameRole:
        return c.viewAccessibleName;
    default:
        return {};
    }
}

QHash<int, QByteArray> ShelfCardsModel::roleNames() const
{
    // A role needs an entry both here and in data(); delegates see only these names.
    return {{TagIdRole, "tagId"},
            {NameRole, "name"},
            {HasChildrenRole, "hasChildren"},
            {TotalRole, "total"},
            {CountLineRole, "countLine"},
            {ColorRole, "cardColor"},
            {InkRole, "cardInk"},
            {AccessibleNameRole, "accessibleName"},
            {ViewAccessibleNameRole, "viewAccessibleName"}};
}

void ShelfCardsModel::setCards(QList<Card> cards)
{
    // The list must change between the two reset calls, as views drop their old rows and indexes
    // on a reset and read everything again.
    beginResetModel();
    cards_ = std::move(cards);
    endResetModel();
}

} // namespace vellumora
