#pragma once

#include "models/collections/collection.h"
#include "models/collections/collection_book.h"
#include "models/collections/collection_deletion_preview.h"
#include "models/collections/collection_members.h"
#include "models/collections/collection_summary.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vellumora {

// Collections and their books. Collection ids are texts, book ids integers.
class CollectionRepository
{
public:
    virtual ~CollectionRepository() = default;

    // In priority order (the order the grouped book list uses).
    virtual QCoro::Task<QList<Collection>> getCollections() = 0;
    virtual QCoro::Task<Collection> createCollection(QString name,
                                                     std::optional<QString> description) = 0;
    // The member books stay in the catalogue.
    virtual QCoro::Task<void> deleteCollection(QString collectionId) = 0;
    // Deletes with it the member books that getDeletionPreview counts as to delete; answers their
    // ids.
    virtual QCoro::Task<QList<std::int64_t>> deleteCollectionWithBooks(QString collectionId) = 0;
    // What deleteCollectionWithBooks would delete and keep.
    virtual QCoro::Task<CollectionDeletionPreview> getDeletionPreview(QString collectionId) = 0;
    virtual QCoro::Task<QList<CollectionBook>> getCollectionBooks(QString collectionId) = 0;
    // The member ids of every collection, collections in getCollections() order, books in
    // getCollectionBooks() order: one call where the grouped book list would read each
    // collection in turn.
    virtual QCoro::Task<QList<CollectionMembers>> getCollectionMemberships() = 0;
    // Every collection with the stored covers of its first books that have a non-empty one, at
    // most four in getCollectionBooks() order: one call for all the collection cards.
    virtual QCoro::Task<QList<CollectionSummary>> getCollectionSummaries() = 0;
    virtual QCoro::Task<QList<Collection>> getBookCollections(std::int64_t bookId) = 0;
    // `collectionIds` is the book's complete new set of collections.
    virtual QCoro::Task<void> updateBookCollections(std::int64_t bookId,
                                                    QStringList collectionIds) = 0;
    virtual QCoro::Task<void> removeBookFromCollection(QString collectionId,
                                                       std::int64_t bookId) = 0;
};

} // namespace vellumora
