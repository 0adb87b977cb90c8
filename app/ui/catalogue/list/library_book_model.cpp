/*
 * Gives each book of the list a colour seed, offered to QML as one extra role and to the shelf of
 * spines through ShelfBooks, both computed from the book on every read.
 */
#include "ui/catalogue/list/library_book_model.h"

#include "ui/theme/palettes/book_color_seed.h"

namespace vellumora {

QVariant LibraryBookModel::data(const QModelIndex& index, int role) const
{
    if (role == SeedRole) {
        if (!index.isValid() || index.row() >= count())
            return {};
        // QML numbers are doubles, so the seed is handed over as one; magnitudes up to 2^53 stay
        // exact.
        return double(seedAt(index.row()));
    }
    return BookListModel::data(index, role);
}

QHash<int, QByteArray> LibraryBookModel::roleNames() const
{
    QHash<int, QByteArray> roles = BookListModel::roleNames();
    roles.insert(SeedRole, "seed");
    return roles;
}

ShelfBooks::Spine LibraryBookModel::shelfSpineAt(int row) const
{
    const Book& book = bookAt(row);
    return Spine{book.title(), book.publisher().value_or(QString()), book.owned()};
}

std::int64_t LibraryBookModel::seedAt(int row) const
{
    return bookColorSeed(bookAt(row));
}

} // namespace vellumora
