/*
 * Serves a list of books to a QML view, one row per book, and replaces it as a whole with a model
 * reset.
 */
#include "ui/collections/groups/collection_group_books_model.h"

namespace vellumora {

int CollectionGroupBooksModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a row, which is what a valid parent stands for, has no children.
    return parent.isValid() ? 0 : count();
}

QVariant CollectionGroupBooksModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Book& book = books_[index.row()];
    switch (role) {
    case IdRole:
        // A book without an id yields an invalid QVariant, which QML sees as undefined.
        return book.id() ? QVariant(qint64(*book.id())) : QVariant();
    case TitleRole:
        return book.title();
    case AuthorRole:
        return book.author().value_or(QString());
    case CoverUrlRole:
        return book.coverUrl().value_or(QString());
    case AccessibleRole:
        return book.title() + QStringLiteral(", ") + book.author().value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> CollectionGroupBooksModel::roleNames() const
{
    return {{IdRole, "bookId"},
            {TitleRole, "title"},
            {AuthorRole, "author"},
            {CoverUrlRole, "coverUrl"},
            {AccessibleRole, "accessibleName"}};
}

void CollectionGroupBooksModel::setBooks(QList<Book> books)
{
    // Compared before the move. Three books replaced by three others reset the rows without
    // countChanged.
    const bool countMoved = books.size() != books_.size();
    beginResetModel();
    books_ = std::move(books);
    endResetModel();
    if (countMoved)
        emit countChanged();
}

} // namespace vellumora
