/*
 * Serves a list of collection summaries to a view, one row per card, and works out each value in
 * data() when the view asks for it. setCollections() swaps the whole list and decides whether the
 * view can update its rows in place or must rebuild them. No translated text is stored, so
 * retranslate() only has to make the view ask again.
 */
#include "ui/collections/list/collection_cards_model.h"

#include "ui/collections/collection_style.h"

namespace vellumora {

CollectionCardsModel::CollectionCardsModel(std::function<QString(qint64)> booksLabel,
                                           QObject* parent)
    : QAbstractListModel(parent), booksLabel_(std::move(booksLabel))
{
}

int CollectionCardsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a card, and a card has no children.
    return parent.isValid() ? 0 : count();
}

QVariant CollectionCardsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const CollectionSummary& card = cards_[index.row()];
    const Collection& c = card.collection;
    switch (role) {
    case IdRole:
        return c.id();
    case NameRole:
        return c.name();
    case TotalRole:
        return double(c.totalBooks());
    case OwnedRole:
        return double(c.ownedBooks());
    case CoversRole:
        return card.covers;
    case PlaceholderColorRole:
        return CollectionStyle::colorFromName(c.name());
    case AccessibleRole:
        return c.name() + QStringLiteral(", ") + booksLabel_(c.totalBooks());
    default:
        return {};
    }
}

QHash<int, QByteArray> CollectionCardsModel::roleNames() const
{
    return {{IdRole, "collectionId"},
            {NameRole, "name"},
            {TotalRole, "total"},
            {OwnedRole, "owned"},
            {CoversRole, "covers"},
            {PlaceholderColorRole, "placeholderColor"},
            {AccessibleRole, "accessibleName"}};
}

void CollectionCardsModel::setCollections(QList<CollectionSummary> summaries)
{
    // The same collections in the same order change in place: the grid keeps its scroll.
    bool same = summaries.size() == cards_.size() && !cards_.isEmpty();
    // Cards A, B replaced by B, A take the reset path, because row 0 already differs. So does an
    // empty model, which has no first or last row to report as changed.
    for (qsizetype i = 0; same && i < summaries.size(); ++i)
        same = summaries[i].collection.id() == cards_[i].collection.id();
    if (same) {
        cards_ = std::move(summaries);
        emit dataChanged(index(0), index(count() - 1));
        return;
    }
    // Compared before the move replaces cards_; the signal waits until after endResetModel(), so
    // its listeners read the new count.
    const bool countMoved = summaries.size() != cards_.size();
    beginResetModel();
    cards_ = std::move(summaries);
    endResetModel();
    if (countMoved)
        emit countChanged();
}

void CollectionCardsModel::retranslate()
{
    // The spoken text is the one role built with booksLabel_, so the others need no second read.
    if (!cards_.isEmpty())
        emit dataChanged(index(0), index(count() - 1), {AccessibleRole});
}

} // namespace vellumora
