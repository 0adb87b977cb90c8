#pragma once

#include "models/network/peer_book_table.h"
#include "ui/catalogue/list/shelf_books.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellumora {

class PeerBorrowState;

// The books of a peer library page that its views show, over the page's book table: in the order
// received, filtered by the open search (title and author), or, once the user typed, the books
// whose title, author or ISBN hold the text, by surname, author and title. Books arriving at the
// end are appended as rows; the typed search's order is computed off the event loop and kept
// until the table changes. Rows decode their book's text only when a view asks for them.
class PeerBookListModel : public QAbstractListModel, public ShelfBooks
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the peer library page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        TitleRole = Qt::UserRole + 1,
        AuthorRole,
        PublisherRole,
        CoverUrlRole,     // the cover the grid shows: the library's, else the ISBN's
        ListCoverUrlRole, // the library's cover only (list rows, the sheet)
        StatusRole,
        OwnedRole,
        IsNewRole,
        SeedRole,
        BorrowLabelRole,
        BorrowEnabledRole,
        AccessibleRole,
    };

    // `coverBase` is the library's address that its cover paths are served from.
    PeerBookListModel(const PeerBookTable& table, const PeerBorrowState& borrow,
                      std::function<QDateTime()> clock, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rowsFrom_ == RowsFrom::List ? rows_.size() : rowCount_); }
    // The table position of a shown row.
    std::size_t positionAt(int row) const
    {
        switch (rowsFrom_) {
        case RowsFrom::Table:
            return std::size_t(row);
        case RowsFrom::Order:
            return order_[std::size_t(row)];
        case RowsFrom::List:
            break;
        }
        return rows_[std::size_t(row)];
    }
    bool sorted() const { return sorted_; }

    void setCoverBase(QString url);
    const QString& coverBase() const { return coverBase_; }

    // The table was replaced: the rows follow in the order received, filtered when `query` is
    // set (the open search's text).
    void tableReplaced(const QString& query);
    // Books were appended from `first` on: matching ones become rows at the end (after a typed
    // search the rows are derived again in the order received).
    void tableAppended(std::size_t first, const QString& query);
    // Typed search: the books whose title, author or ISBN hold `text` (all of them for an empty
    // text), by surname, author and title. Completes at once when the order is known, else once
    // it has been computed off the event loop.
    void search(const QString& text);
    bool orderReady() const { return orderFor_ == tableVersion_; }
    // The borrow labels changed.
    void borrowChanged();
    // The row's cover is shown again from its address (its caches were emptied).
    void reloadCover(int row);

    // The resolved cover of a book: the library's web address, or its path through the local
    // server's proxy for that library.
    std::optional<QString> peerCoverAt(std::size_t position) const;

    QAbstractItemModel& shelfModel() override { return *this; }
    int shelfCount() const override { return count(); }
    std::int64_t shelfSeedAt(int row) const override;
    bool shelfIsNewAt(int row) const override;
    Spine shelfSpineAt(int row) const override;

    // Bytes the model holds beside the table.
    std::size_t memoryBytes() const;

signals:
    void countChanged();
    // A typed search's order arrived and its rows are shown.
    void searched();

private:
    // Where the shown rows come from: every book of the table in the order received, the whole
    // typed-search order, or a list of their own (a filter's). The first two hold no list.
    enum class RowsFrom { Table, Order, List };

    const Book* decoded(std::size_t position) const;
    QDateTime now() const;
    void showRows(RowsFrom from, std::vector<std::uint32_t> rows, bool sorted);
    // The shown rows' positions, in order.
    std::vector<std::uint32_t> shownPositions() const;
    void applySearch();
    void computeOrder();

    const PeerBookTable& table_;
    const PeerBorrowState& borrow_;
    std::function<QDateTime()> clock_;
    QString coverBase_;
    RowsFrom rowsFrom_ = RowsFrom::List;
    // The rows taken from the table or the order.
    std::size_t rowCount_ = 0;
    std::vector<std::uint32_t> rows_;
    bool sorted_ = false;
    // The table's changes, and the version the sorted order belongs to.
    std::uint64_t tableVersion_ = 1;
    std::uint64_t orderFor_ = 0;
    std::uint64_t orderRequested_ = 0;
    std::vector<std::uint32_t> order_;
    std::optional<QString> pendingSearch_;
    // The text of the shown rows' typed search, and the table version they were found in.
    std::string searched_;
    std::uint64_t searchedFor_ = 0;
    // The last books decoded for the views (a delegate reads several roles of one row).
    mutable std::array<std::pair<std::size_t, std::optional<Book>>, 4> decoded_;
    mutable std::size_t nextDecoded_ = 0;
    mutable bool decodedValid_ = false;
    // Which books are new is decided at the time of the last change of the rows.
    QDateTime rowsTime_;
    // The same in minutes since 1970: a local time's conversion costs too much per book.
    std::int64_t rowsMinutes_ = 0;
    // A row whose cover is blanked for a moment, so that its view loads it again.
    std::optional<std::size_t> blankCover_;
};

} // namespace vellumora
