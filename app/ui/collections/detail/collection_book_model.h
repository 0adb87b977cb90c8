#pragma once

#include "models/collections/collection_book.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace vellumora {

// The member books of a collection as its page lists them. A new list that only changed flags,
// dropped members or appended new ones updates the rows in place, so the list keeps its place
// after a toggle, a removal or an addition; anything else resets it.
class CollectionBookModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the collection page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        BookIdRole = Qt::UserRole + 1,
        TitleRole,
        AuthorRole,
        CoverUrlRole,
        // The title, then ", " and the author when there is one: the cover's fallback text.
        CoverTitleRole,
        // "Publisher (1965)", "Publisher", "(1965)" or "".
        DetailsRole,
        OwnedRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setBooks(QList<CollectionBook> books);
    // Takes one member out at once (its removal was stored); false when it is not listed.
    bool removeBook(std::int64_t bookId);

    int count() const { return int(books_.size()); }
    int ownedCount() const { return owned_; }
    const QList<CollectionBook>& books() const { return books_; }
    // The listed member, or null.
    const CollectionBook* find(std::int64_t bookId) const;

    static QString detailsOf(const CollectionBook& book);
    static QString coverTitleOf(const CollectionBook& book);

signals:
    void countChanged();

private:
    void reindex();

    QList<CollectionBook> books_;
    QHash<std::int64_t, int> rows_;
    int owned_ = 0;
};

} // namespace vellumora
