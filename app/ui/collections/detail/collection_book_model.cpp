/*
 * Holds the books of one collection as a list model and turns each new list into the smallest
 * change it can announce, so that a view keeps its rows where possible. The book list is the
 * source; the id-to-row map and the owned count are derived from it, and reindex() rebuilds both
 * after each change.
 */
#include "ui/collections/detail/collection_book_model.h"

namespace vellumora {

namespace {

// Compares what the roles show; the callers have already matched the ids. A field newly shown by a
// role has to be added here, or a change to it alone will not redraw the row.
bool sameContents(const CollectionBook& a, const CollectionBook& b)
{
    return a.title() == b.title() && a.author() == b.author() && a.coverUrl() == b.coverUrl() &&
           a.publisher() == b.publisher() && a.publicationYear() == b.publicationYear() &&
           a.owned() == b.owned();
}

// Whether `shorter` is `longer` with some members left out, the others in the same order.
bool isSubsequence(const QList<CollectionBook>& shorter, const QList<CollectionBook>& longer)
{
    // One pass, with j counting the members matched so far. Against [1, 2, 3], [1, 3] matches
    // fully, while [3, 1] stops at one match because 1 came before 3.
    qsizetype j = 0;
    for (const CollectionBook& book : longer) {
        if (j < shorter.size() && shorter[j].bookId() == book.bookId())
            ++j;
    }
    return j == shorter.size();
}

// Looks at ids only; differing contents are left to the caller.
bool startsWith(const QList<CollectionBook>& list, const QList<CollectionBook>& prefix)
{
    if (prefix.size() > list.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (list[i].bookId() != prefix[i].bookId())
            return false;
    }
    return true;
}

} // namespace

int CollectionBookModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(books_.size());
}

QVariant CollectionBookModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= books_.size())
        return {};
    const CollectionBook& book = books_[index.row()];
    switch (role) {
    case BookIdRole:
        return qint64(book.bookId());
    case TitleRole:
        return book.title();
    case AuthorRole:
        return book.author().value_or(QString());
    case CoverUrlRole:
        return book.coverUrl().value_or(QString());
    case CoverTitleRole:
        return coverTitleOf(book);
    case DetailsRole:
        return detailsOf(book);
    case OwnedRole:
        return book.owned();
    default:
        return {};
    }
}

QHash<int, QByteArray> CollectionBookModel::roleNames() const
{
    return {{BookIdRole, "bookId"},     {TitleRole, "title"},           {AuthorRole, "author"},
            {CoverUrlRole, "coverUrl"}, {CoverTitleRole, "coverTitle"}, {DetailsRole, "details"},
            {OwnedRole, "owned"}};
}

// Picks among four cases by comparing ids. From [1, 2, 3], the same ids update rows in place, [1,
// 2, 3, 4] inserts row 3, [1, 3] removes row 1, and a reorder such as [2, 1, 3] resets the model.
void CollectionBookModel::setBooks(QList<CollectionBook> books)
{
    const int before = count();
    if (books.size() == books_.size() && startsWith(books, books_)) {
        // The same members: only what changed is redrawn.
        for (qsizetype i = 0; i < books.size(); ++i) {
            if (sameContents(books[i], books_[i]))
                continue;
            books_[i] = books[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
    } else if (books.size() > books_.size() && startsWith(books, books_)) {
        const int first = int(books_.size());
        // The known rows are updated and announced first, so replacing the whole list during the
        // insertion changes nothing in them that the view was not told about.
        for (qsizetype i = 0; i < books_.size(); ++i) {
            if (!sameContents(books[i], books_[i])) {
                books_[i] = books[i];
                emit dataChanged(index(int(i)), index(int(i)));
            }
        }
        beginInsertRows({}, first, int(books.size()) - 1);
        books_ = std::move(books);
        endInsertRows();
    } else if (books.size() < books_.size() && isSubsequence(books, books_)) {
        // The row advances only on a match, since after a removal the next book slides into the
        // same row. Going from [1, 2, 3] to [1, 3], book 2 is removed at row 1 and book 3 is then
        // matched there. Once j reaches the end, the remaining rows are all removed.
        qsizetype j = 0;
        for (int row = 0; row < books_.size();) {
            if (j < books.size() && books_[row].bookId() == books[j].bookId()) {
                if (!sameContents(books_[row], books[j])) {
                    books_[row] = books[j];
                    emit dataChanged(index(row), index(row));
                }
                ++row;
                ++j;
                continue;
            }
            beginRemoveRows({}, row, row);
            books_.removeAt(row);
            endRemoveRows();
        }
    } else {
        beginResetModel();
        books_ = std::move(books);
        endResetModel();
    }
    // Needed even when the members are the same, as an owned flag may have flipped. It precedes
    // countChanged so that its handlers find the map and the count up to date.
    reindex();
    if (count() != before)
        emit countChanged();
}

bool CollectionBookModel::removeBook(std::int64_t bookId)
{
    const auto it = rows_.constFind(bookId);
    if (it == rows_.cend())
        return false;
    const int row = it.value();
    beginRemoveRows({}, row, row);
    books_.removeAt(row);
    endRemoveRows();
    reindex();
    emit countChanged();
    return true;
}

// The pointer leads into the model's own list: use it at once and do not keep it across a change
// of the books.
const CollectionBook* CollectionBookModel::find(std::int64_t bookId) const
{
    const auto it = rows_.constFind(bookId);
    return it == rows_.cend() ? nullptr : &books_[it.value()];
}

QString CollectionBookModel::detailsOf(const CollectionBook& book)
{
    QStringList parts;
    if (book.publisher() && !book.publisher()->isEmpty())
        parts << *book.publisher();
    // The year stands in brackets, with or without a publisher: "Press (1998)", "(1998)", or an
    // empty text when both are missing.
    if (book.publicationYear())
        parts << QStringLiteral("(%1)").arg(*book.publicationYear());
    return parts.join(QLatin1Char(' '));
}

QString CollectionBookModel::coverTitleOf(const CollectionBook& book)
{
    if (book.author() && !book.author()->isEmpty())
        return book.title() + QStringLiteral(", ") + *book.author();
    return book.title();
}

// Rebuilt whole because a removal shifts the row of every later book. Should an id occur twice,
// the map keeps its last row.
void CollectionBookModel::reindex()
{
    rows_.clear();
    rows_.reserve(books_.size());
    owned_ = 0;
    for (qsizetype i = 0; i < books_.size(); ++i) {
        rows_.insert(books_[i].bookId(), int(i));
        if (books_[i].owned())
            ++owned_;
    }
}

} // namespace vellumora
