#pragma once

#include "data/repositories/collection_repository.h"

namespace vellumora {

class FfiService;

// Collections straight over the core facade, whichever mode the API client runs in: each
// operation is a single facade call whose answer and failure reach the caller unchanged.
class CollectionRepositoryImpl : public CollectionRepository
{
public:
    explicit CollectionRepositoryImpl(FfiService& ffi) : ffi_(ffi) {}

    QCoro::Task<QList<Collection>> getCollections() override;
    QCoro::Task<Collection> createCollection(QString name,
                                             std::optional<QString> description) override;
    QCoro::Task<void> deleteCollection(QString collectionId) override;
    QCoro::Task<QList<std::int64_t>> deleteCollectionWithBooks(QString collectionId) override;
    QCoro::Task<CollectionDeletionPreview> getDeletionPreview(QString collectionId) override;
    QCoro::Task<QList<CollectionBook>> getCollectionBooks(QString collectionId) override;
    QCoro::Task<QList<CollectionMembers>> getCollectionMemberships() override;
    QCoro::Task<QList<CollectionSummary>> getCollectionSummaries() override;
    QCoro::Task<QList<Collection>> getBookCollections(std::int64_t bookId) override;
    QCoro::Task<void> updateBookCollections(std::int64_t bookId,
                                            QStringList collectionIds) override;
    QCoro::Task<void> removeBookFromCollection(QString collectionId, std::int64_t bookId) override;

private:
    FfiService& ffi_;
};

} // namespace vellumora
