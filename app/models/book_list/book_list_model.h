#pragma once

#include "models/book_list/book_list_index.h"
#include "models/books/book.h"

#include <QAbstractListModel>
#include <QList>

#include <cstdint>
#include <vector>

namespace vellumora {

// The books a book list shows, for its grid, shelf and card views: the loaded catalogue with its
// keys (BookListIndex), and the rows that the filter keeps in the chosen order. A reload that
// brings the same shown books in the same order keeps the rows (their data changes in place), so
// the views keep their scroll position and hover.
class BookListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        AuthorRole,
        PublisherRole,
        IsbnRole,
        CoverUrlRole, // the address to display (the stored cover, else the ISBN's)
        StatusRole,
        OwnedRole,
        IsNewRole,
        RatingRole,
        HubCoverUploadFailedRole,
        FirstExtraRole
    };

    explicit BookListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new load: keys computed once, then filtered and ordered as before.
    void setBooks(QList<Book> books);
    // The same with the keys (and an order) already made by prepare(), which any thread may run.
    void setBooks(QList<Book> books, BookListIndex keys);
    static BookListIndex prepare(const QList<Book>& books, SortBy by, SortDir dir);
    // Filters and orders the loaded books again.
    void apply(const BookListFilter& filter, SortBy by, SortDir dir);

    const QList<Book>& books() const { return books_; }
    const BookListFilter& filter() const { return filter_; }
    int count() const { return int(rows_.size()); }
    const Book& bookAt(int row) const { return books_[rows_[std::size_t(row)]]; }
    int positionAt(int row) const { return rows_[std::size_t(row)]; }
    // The positions (in books()) of the rows shown, in their order.
    const std::vector<int>& shownPositions() const { return rows_; }
    bool isNewAt(int row) const { return index_.isNew(rows_[std::size_t(row)]); }
    QList<std::int64_t> shownIds() const;
    QList<Book> shownBooks() const;
    // The row of the book with this id, -1 when it is not shown.
    int rowOfId(std::int64_t id) const;

    // A manual order: the shown book at `from` moves to `to` (positions after removal).
    void moveRow(int from, int to);
    // The shown books put in this order, the same books staying.
    void sortShown(SortBy by, SortDir dir);

    // Bytes the model holds beside the books themselves.
    std::size_t memoryBytes() const;

signals:
    void countChanged();
    // The shown rows were replaced (a new filter, order or load with other books).
    void rowsReplaced();
    // A load arrived (the keys are new).
    void booksLoaded();

private:
    void showRows(std::vector<int> rows);

    QList<Book> books_;
    BookListIndex index_;
    std::vector<int> rows_;
    BookListFilter filter_;
    SortBy sortBy_ = SortBy::author;
    SortDir sortDir_ = SortDir::asc;
    bool rowsFresh_ = false; // rows_ are the filter's result in the order (no manual order)
};

} // namespace vellumora
