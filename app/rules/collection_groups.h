#pragma once

#include "models/books/book.h"
#include "models/collections/collection.h"
#include "models/collections/collection_members.h"

#include <QList>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vellumora {

// One group of the book list's view by collection: the shown books of one collection, or one
// shown book that belongs to no collection.
struct CollectionGroup
{
    int collection = -1;    // index into the collections; -1 for a book in no collection
    std::vector<int> books; // positions in the loaded book list, in the order shown

    bool operator==(const CollectionGroup&) const = default;
};

// What collectionOfEachBook() answers for a book in no collection, and for a book without id
// (which no group shows).
inline constexpr int kUncollectedBook = -1;
inline constexpr int kBookWithoutId = -2;

// For each book of `books`, the index in `collections` of the first collection, in that order,
// whose members list it. Members of a collection that `collections` does not hold are ignored.
std::vector<int> collectionOfEachBook(const QList<Book>& books,
                                      const QList<Collection>& collections,
                                      const QList<CollectionMembers>& members);

// The groups of the shown books (`shown`: positions in the loaded list, in the order shown;
// `collectionOf`: collectionOfEachBook() of that list): one per collection that received a shown
// book, in collection order, holding its books in the shown order; then one group per shown book
// in no collection, in the shown order. Books without id are left out.
std::vector<CollectionGroup> groupBooksByCollection(const std::vector<int>& shown,
                                                    const std::vector<int>& collectionOf,
                                                    int collectionCount);

// The group's owned books.
int ownedCount(const QList<Book>& books, const CollectionGroup& group);
// The covers a group's stack shows: each book's cover to display (the stored one, else the
// ISBN's), empty ones skipped, the first `limit` in the group's order.
QStringList stackCoverUrls(const QList<Book>& books, const CollectionGroup& group, int limit = 4);

} // namespace vellumora
