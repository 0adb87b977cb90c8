#pragma once

#include "models/collections/collection.h"
#include "models/collections/collection_members.h"
#include "rules/collection_groups.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace vellumora {

class Book;
class BookListModel;
class ThemeProvider;

// The tiles of the book list's view by collection: one per group of the books the list shows
// (groupBooksByCollection), a stack for a collection's books and the book's own card for a
// book in no collection. The memberships are read once per load of the list; regroup() after
// each filter is then a pass over the shown rows.
class CollectionGroupsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its book list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        KindRole = Qt::UserRole + 1, // "stack", or "book" for a book in no collection
        NameRole,                    // the collection's name, or the uncollected label
        TotalRole,
        OwnedCountRole,
        CoversRole,           // the stack's covers, at most four
        PlaceholderColorRole, // of a stack without covers: the colour of its name
        ToolTipRole,          // name, line break, "n books - owned"
        AccessibleRole,       // "name, n books. hint"
        // Of the book of a "book" tile:
        TitleRole,
        AuthorRole,
        CoverUrlRole,
        StatusRole,
        OwnedRole,
        SeedRole,
    };

    CollectionGroupsModel(const BookListModel& books, const ThemeProvider& settings,
                          QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The collections in their order and their members; regroups.
    void setMemberships(QList<Collection> collections, QList<CollectionMembers> members);
    bool hasMemberships() const { return hasMemberships_; }
    // Groups the rows the book list shows now (after a load or a filter).
    void regroup();
    // The texts follow a change of language.
    void retranslate();

    int count() const { return int(groups_.size()); }
    const std::vector<CollectionGroup>& groups() const { return groups_; }
    std::optional<Collection> collectionAt(int row) const;
    // The group's books, in its order.
    QList<Book> booksAt(int row) const;
    // The collection's name, or the translated "collection_group_uncollected".
    QString nameAt(int row) const;
    int ownedAt(int row) const;
    bool isSingleBook(int row) const;

signals:
    void countChanged();

private:
    QString text(const char* key) const;
    QString counted(const char* key, qint64 count) const;

    const BookListModel& books_;
    const ThemeProvider& settings_;
    QList<Collection> collections_;
    QList<CollectionMembers> members_;
    bool hasMemberships_ = false;
    // collectionOfEachBook() of the loaded list; made again after a load or new memberships.
    std::vector<int> collectionOf_;
    bool collectionOfStale_ = true;
    std::vector<CollectionGroup> groups_;
};

} // namespace vellumora
