#pragma once

#include "models/books/book.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The books of one collection group as its sheet lists them (the cover strip and the tiles):
// title, author, the cover to display (the stored one, else the ISBN's) and the label a screen
// reader announces ("title, author"; the author empty when there is none).
class CollectionGroupBooksModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the group sheet")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles { IdRole = Qt::UserRole + 1, TitleRole, AuthorRole, CoverUrlRole, AccessibleRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setBooks(QList<Book> books);
    int count() const { return int(books_.size()); }
    const Book& bookAt(int row) const { return books_[row]; }

signals:
    void countChanged();

private:
    QList<Book> books_;
};

} // namespace vellumora
