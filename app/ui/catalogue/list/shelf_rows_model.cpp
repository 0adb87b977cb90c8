/*
 * Lays the books of a list model out as rows of spines and keeps the rows in step with it. Each
 * book becomes a Slot, breakRows packs the slots in order, and rows_ keeps just the first book,
 * count and height of each row. Books appended at the end go through extend; a reset, move,
 * removal or other insertion rebuilds everything. The spines themselves are read from the books
 * when data is asked for them.
 */
#include "ui/catalogue/list/shelf_rows_model.h"

#include "ui/catalogue/covers/cover_style.h"
#include "ui/catalogue/list/shelf_books.h"

#include <QColor>
#include <QVariantMap>

#include <algorithm>

namespace vellumora {

std::vector<ShelfRowsModel::Row> ShelfRowsModel::breakRows(const std::vector<Slot>& spaces,
                                                           qreal availableWidth)
{
    std::vector<Row> rows;
    Row row;
    qreal used = 0;
    for (int i = 0; i < int(spaces.size()); ++i) {
        const Slot& slot = spaces[std::size_t(i)];
        // The count check lets a spine wider than the shelf in as the first of its row, so no row
        // is empty. With a width of 100 and slots of 40, 50 and 30, the first two use 90; 90 + 30
        // is over 100, so the third starts a row with first = 2.
        if (row.count > 0 && used + slot.width > availableWidth) {
            rows.push_back(row);
            row = Row{i, 0, 0};
            used = 0;
        }
        ++row.count;
        row.height = std::max(row.height, slot.height);
        used += slot.width;
    }
    // The last row is still open when the slots run out; with no slots there is no row at all.
    if (row.count > 0)
        rows.push_back(row);
    return rows;
}

// The books are kept by reference and read on later signals and data calls, so they must outlive
// this model.
ShelfRowsModel::ShelfRowsModel(ShelfBooks& books, QObject* parent)
    : QAbstractListModel(parent), books_(books)
{
    QAbstractItemModel* model = &books_.shelfModel();
    connect(model, &QAbstractItemModel::modelReset, this, &ShelfRowsModel::rebuild);
    connect(model, &QAbstractItemModel::rowsMoved, this, &ShelfRowsModel::rebuild);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ShelfRowsModel::rebuild);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // The count already includes the new books: rows 8 to 9 inserted into what is now
                // a list of 10 are an append, as 9 + 1 == 10.
                if (last + 1 == books_.shelfCount())
                    extend(first);
                else
                    rebuild();
            });
    // A reload with the same books keeps the rows; their spines are read again.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        if (!rows_.empty())
            emit dataChanged(index(0), index(int(rows_.size()) - 1));
    });
}

ShelfRowsModel::Slot ShelfRowsModel::slotAt(int bookRow) const
{
    const QSize size = CoverStyle::spineSizeOf(books_.shelfSeedAt(bookRow));
    // The side space counts twice: a spine 20 wide takes 30 for a new book and 26 otherwise.
    const int side = books_.shelfIsNewAt(bookRow) ? 5 : 3;
    return Slot{size.width() + 2 * side, size.height()};
}

void ShelfRowsModel::rebuild()
{
    // No shelf has been laid out yet (the page opened on another view): the rows wait for its
    // width, so opening a large library does not lay out spines nobody sees.
    if (availableWidth_ <= 0) {
        // A width that went back to zero drops the rows made before; with none there is no reset
        // to announce.
        if (!rows_.empty()) {
            beginResetModel();
            rows_.clear();
            endResetModel();
        }
        return;
    }
    std::vector<Slot> spaces;
    const int count = books_.shelfCount();
    spaces.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        spaces.push_back(slotAt(i));
    beginResetModel();
    rows_ = breakRows(spaces, availableWidth_);
    endResetModel();
}

void ShelfRowsModel::extend(int first)
{
    if (availableWidth_ <= 0)
        return;
    // The last row may have room for some of the new books: it is broken again with them.
    const int from = rows_.empty() ? 0 : std::min(first, rows_.back().first);
    // With rows starting at books 0, 5 and 9 and new books from 12, from is 9: the spines from 9
    // on are broken again and the earlier rows stay.
    std::vector<Slot> spaces;
    const int count = books_.shelfCount();
    spaces.reserve(std::size_t(std::max(0, count - from)));
    for (int i = from; i < count; ++i)
        spaces.push_back(slotAt(i));
    std::vector<Row> tail = breakRows(spaces, availableWidth_);
    // breakRows counts from 0 within spaces, so its rows are shifted to the books' own numbering.
    for (Row& row : tail)
        row.first += from;
    // The old last row is replaced in place by the first row of the tail, and what remains is
    // inserted after it.
    if (!rows_.empty() && rows_.back().first == from) {
        const int last = int(rows_.size()) - 1;
        rows_.back() = tail.front();
        emit dataChanged(index(last), index(last));
        tail.erase(tail.begin());
    }
    // The new books all fitted into the old last row; beginInsertRows must not be given an empty
    // range.
    if (tail.empty())
        return;
    const int at = int(rows_.size());
    beginInsertRows({}, at, at + int(tail.size()) - 1);
    rows_.insert(rows_.end(), tail.begin(), tail.end());
    endInsertRows();
}

void ShelfRowsModel::setAvailableWidth(qreal width)
{
    if (qFuzzyCompare(width, availableWidth_))
        return;
    availableWidth_ = width;
    emit availableWidthChanged();
    rebuild();
}

int ShelfRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ShelfRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    if (role == RowHeightRole)
        return row.height;
    if (role != SpinesRole)
        return {};
    QVariantList spines;
    const int count = books_.shelfCount();
    // Until the rebuild after a removal has run, rows_ may still name books that are gone, so the
    // index is also held below the present count.
    for (int i = row.first; i < row.first + row.count && i < count; ++i) {
        const ShelfBooks::Spine spine = books_.shelfSpineAt(i);
        const std::int64_t seed = books_.shelfSeedAt(i);
        const QSize size = CoverStyle::spineSizeOf(seed);
        spines << QVariantMap{{"bookRow", i},
                              {"title", spine.title},
                              {"subtitle", spine.subtitle},
                              {"color", CoverStyle::spineColorOf(seed)},
                              {"spineWidth", size.width()},
                              {"spineHeight", size.height()},
                              {"owned", spine.owned},
                              {"isNew", books_.shelfIsNewAt(i)}};
    }
    return spines;
}

QHash<int, QByteArray> ShelfRowsModel::roleNames() const
{
    return {{SpinesRole, "spines"}, {RowHeightRole, "rowHeight"}};
}

} // namespace vellumora
