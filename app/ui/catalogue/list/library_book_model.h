#pragma once

#include "models/book_list/book_list_model.h"
#include "ui/catalogue/list/shelf_books.h"

#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The book list with what the library's views draw besides the book: its colour seed (for the
// generated cover and the spine colours).
class LibraryBookModel : public BookListModel, public ShelfBooks
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Book lists are made by their screen")

public:
    enum ExtraRoles { SeedRole = FirstExtraRole };

    using BookListModel::BookListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    std::int64_t seedAt(int row) const;

    QAbstractItemModel& shelfModel() override { return *this; }
    int shelfCount() const override { return count(); }
    std::int64_t shelfSeedAt(int row) const override { return seedAt(row); }
    bool shelfIsNewAt(int row) const override { return isNewAt(row); }
    Spine shelfSpineAt(int row) const override;
};

} // namespace vellumora
