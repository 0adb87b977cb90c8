/*
 * Presents a filtered, ordered selection of the loaded books to Qt item views. Each entry of rows_
 * is a position in books_, so filtering and sorting rearrange integers and leave the books where
 * they are. Loading and filtering both take their rows from index_, and showRows installs them
 * under a model reset, except that a load yielding the same ids in the same order only announces
 * changed data. rowsFresh_ records whether rows_ is still the plain filter result, which decides
 * if a longer search may start from it.
 */
#include "models/book_list/book_list_model.h"

#include "utils/covers/cover_url_resolver.h"

namespace vellumora {

BookListModel::BookListModel(QObject* parent) : QAbstractListModel(parent) {}

int BookListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant BookListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Book& book = bookAt(index.row());
    // An absent text becomes an empty string rather than an invalid variant, so delegates receive
    // a string either way.
    auto text = [](const std::optional<QString>& value) {
        return value ? QVariant(*value) : QVariant(QString());
    };
    // The book's own texts are converted for the view without being kept with the book: a long
    // scroll through the grid would otherwise keep every title, ISBN and cover converted.
    auto converted = [](std::optional<std::string_view> utf8) -> std::optional<QString> {
        if (!utf8)
            return std::nullopt;
        // The length is passed because a string_view need not end in a zero byte.
        return QString::fromUtf8(utf8->data(), qsizetype(utf8->size()));
    };
    switch (role) {
    case IdRole:
        return book.id() ? QVariant(qint64(*book.id())) : QVariant();
    case TitleRole:
        return *converted(book.titleUtf8());
    case AuthorRole:
        return text(book.author());
    case PublisherRole:
        return text(book.publisher());
    case IsbnRole:
        return text(converted(book.isbnUtf8()));
    case CoverUrlRole:
        return book.coverUrl().value_or(QString());
    case StatusRole:
        return text(book.readingStatus());
    case OwnedRole:
        return book.owned();
    case IsNewRole:
        return isNewAt(index.row());
    case RatingRole:
        return book.userRating() ? QVariant(qint64(*book.userRating())) : QVariant();
    case HubCoverUploadFailedRole:
        return book.hubCoverUploadFailedAt().has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> BookListModel::roleNames() const
{
    return {{IdRole, "bookId"},
            {TitleRole, "title"},
            {AuthorRole, "author"},
            {PublisherRole, "publisher"},
            {IsbnRole, "isbn"},
            {CoverUrlRole, "coverUrl"},
            {StatusRole, "readingStatus"},
            {OwnedRole, "owned"},
            {IsNewRole, "isNew"},
            {RatingRole, "rating"},
            {HubCoverUploadFailedRole, "coverUploadFailed"}};
}

void BookListModel::setBooks(QList<Book> books)
{
    BookListIndex index;
    // The keys are read from the books before the next line moves the list away.
    index.reset(books);
    setBooks(std::move(books), std::move(index));
}

BookListIndex BookListModel::prepare(const QList<Book>& books, SortBy by, SortDir dir)
{
    BookListIndex index;
    index.reset(books);
    // The order is cached in the index, so setBooks avoids sorting only if these arguments match
    // the model's current order.
    index.order(by, dir);
    return index;
}

void BookListModel::setBooks(QList<Book> books, BookListIndex keys)
{
    // Read before books_ is replaced, since rows_ still points into the old list.
    const QList<std::int64_t> before = shownIds();
    // shownIds skips books without an id, so five rows giving four ids means one cannot be
    // matched.
    const bool hadAllIds = before.size() == count();
    books_ = std::move(books);
    index_ = std::move(keys);
    emit booksLoaded();
    std::vector<int> rows = index_.filter(filter_, sortBy_, sortDir_);
    // The same books (by id, in the same order; books without id never are) keep their rows.
    bool same = hadAllIds && qsizetype(rows.size()) == before.size();
    for (std::size_t i = 0; same && i < rows.size(); ++i) {
        const auto& id = books_[rows[i]].id();
        same = id && *id == before[qsizetype(i)];
    }
    if (same) {
        // Positions can differ even when the ids agree: a new book hidden by the filter shifts
        // those after it.
        rows_ = std::move(rows);
        rowsFresh_ = true;
        if (!rows_.empty())
            emit dataChanged(index(0), index(count() - 1));
        return;
    }
    showRows(std::move(rows));
}

void BookListModel::apply(const BookListFilter& filter, SortBy by, SortDir dir)
{
    // A search that only grows (typing on) keeps a subset of what is shown: filter that.
    const bool narrowing = by == sortBy_ && dir == sortDir_ && filter.status == filter_.status &&
                           filter.tag == filter_.tag &&
                           filter.showBorrowed == filter_.showBorrowed &&
                           filter.search.toLower().contains(filter_.search.toLower());
    const bool same = narrowing && filter.search == filter_.search;
    // Stored only now, because the comparisons above need the previous filter and order.
    filter_ = filter;
    sortBy_ = by;
    sortDir_ = dir;
    // After a manual order the same filter still runs again, which restores the sorted order.
    if (same && rowsFresh_)
        return;
    // filterWithin keeps the order of the rows it is given, so they must be fresh.
    showRows(narrowing && rowsFresh_ ? index_.filterWithin(rows_, filter_)
                                     : index_.filter(filter_, sortBy_, sortDir_));
}

void BookListModel::showRows(std::vector<int> rows)
{
    rowsFresh_ = true;
    const bool countMoved = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit rowsReplaced();
    if (countMoved)
        emit countChanged();
}

QList<std::int64_t> BookListModel::shownIds() const
{
    QList<std::int64_t> ids;
    ids.reserve(count());
    for (const int position : rows_) {
        if (const auto& id = books_[position].id())
            ids << *id;
    }
    return ids;
}

QList<Book> BookListModel::shownBooks() const
{
    QList<Book> shown;
    shown.reserve(count());
    for (const int position : rows_)
        shown << books_[position];
    return shown;
}

int BookListModel::rowOfId(std::int64_t id) const
{
    // A book without an id never equals the number sought.
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (books_[rows_[row]].id() == id)
            return int(row);
    }
    return -1;
}

void BookListModel::moveRow(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    rowsFresh_ = false; // a manual order: the next filter starts from the whole catalogue
    // Qt counts the destination before removal: moving row 1 to 3 passes 4, while moving 3 to 1
    // passes 1.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    const int position = rows_[std::size_t(from)];
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, position);
    endMoveRows();
}

void BookListModel::sortShown(SortBy by, SortDir dir)
{
    showRows(index_.reordered(rows_, by, dir));
    // Must follow showRows, which sets the flag to true. sortBy_ and sortDir_ stay unchanged, so
    // the next load or filter returns to them.
    rowsFresh_ = false;
}

std::size_t BookListModel::memoryBytes() const
{
    return index_.memoryBytes() + rows_.capacity() * sizeof(int);
}

} // namespace vellumora
