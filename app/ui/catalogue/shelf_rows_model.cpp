/*
 * Packs books into shelf rows that fit a given width and offers one model row per shelf. The books
 * stay in LibraryBookModel. A row here is only a range of it (first book, count, height), so a
 * reset or move there, or a new width, makes rebuild() work the ranges out again. data() reads the
 * spines of a range from the book model at the time of the call.
 */
#include "ui/catalogue/shelf_rows_model.h"

#include "ui/catalogue/cover_style.h"
#include "ui/catalogue/library_book_model.h"

#include <QColor>
#include <QVariantMap>

#include <algorithm>

namespace vellumora {

// Fills each row greedily in book order. With 100 available and widths 40, 50 and 30, the first
// two use 90 and the third would reach 120, so it opens a second row. A slot wider than the shelf
// still gets a row, because a break needs at least one slot already in the row.
std::vector<ShelfRowsModel::Row> ShelfRowsModel::breakRows(const std::vector<Slot>& spaces,
                                                           qreal availableWidth)
{
    std::vector<Row> rows;
    Row row;
    qreal used = 0;
    for (int i = 0; i < int(spaces.size()); ++i) {
        const Slot& slot = spaces[std::size_t(i)];
        if (row.count > 0 && used + slot.width > availableWidth) {
            rows.push_back(row);
            row = Row{i, 0, 0};
            used = 0;
        }
        ++row.count;
        row.height = std::max(row.height, slot.height);
        used += slot.width;
    }
    if (row.count > 0)
        rows.push_back(row);
    return rows;
}

ShelfRowsModel::ShelfRowsModel(LibraryBookModel& books, QObject* parent)
    : QAbstractListModel(parent), books_(books)
{
    connect(&books_, &QAbstractItemModel::modelReset, this, &ShelfRowsModel::rebuild);
    connect(&books_, &QAbstractItemModel::rowsMoved, this, &ShelfRowsModel::rebuild);
    // A reload with the same books keeps the rows; their spines are read again.
    connect(&books_, &QAbstractItemModel::dataChanged, this, [this] {
        if (!rows_.empty())
            emit dataChanged(index(0), index(int(rows_.size()) - 1));
    });
}

ShelfRowsModel::Slot ShelfRowsModel::slotAt(int bookRow) const
{
    const QSize size = CoverStyle::spineSizeOf(books_.seedAt(bookRow));
    // The margin counts on both sides: a spine 30 wide takes 40 when new, otherwise 36.
    const int side = books_.isNewAt(bookRow) ? 5 : 3;
    return Slot{size.width() + 2 * side, size.height()};
}

void ShelfRowsModel::rebuild()
{
    std::vector<Slot> spaces;
    spaces.reserve(std::size_t(books_.count()));
    for (int i = 0; i < books_.count(); ++i)
        spaces.push_back(slotAt(i));
    beginResetModel();
    rows_ = breakRows(spaces, availableWidth_);
    endResetModel();
}

void ShelfRowsModel::setAvailableWidth(qreal width)
{
    // An equal width, give or take rounding, must not reset the view.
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
    // The second bound keeps the range inside the book model should it now hold fewer books than
    // when the rows were made.
    for (int i = row.first; i < row.first + row.count && i < books_.count(); ++i) {
        const Book& book = books_.bookAt(i);
        const std::int64_t seed = books_.seedAt(i);
        const QSize size = CoverStyle::spineSizeOf(seed);
        spines << QVariantMap{{"bookRow", i},
                              {"title", book.title()},
                              {"subtitle", book.publisher().value_or(QString())},
                              {"color", CoverStyle::spineColorOf(seed)},
                              {"spineWidth", size.width()},
                              {"spineHeight", size.height()},
                              {"owned", book.owned()},
                              {"isNew", books_.isNewAt(i)}};
    }
    return spines;
}

QHash<int, QByteArray> ShelfRowsModel::roleNames() const
{
    return {{SpinesRole, "spines"}, {RowHeightRole, "rowHeight"}};
}

} // namespace vellumora
