#pragma once

#include "data/repositories/collection_repository.h"

namespace vellumora {

class ApiService;
class FfiService;

// Collections over the core facade: each operation is a single facade call whose answer and
// failure reach the caller unchanged. Given an API client that runs over HTTP (no core loaded
// here), a book's collections go through the local API instead, so that a book's page and form
// work in that mode.
class CollectionRepositoryImpl : public CollectionRepository
{
public:
    explicit CollectionRepositoryImpl(FfiService& ffi, ApiService* api = nullptr)
        : ffi_(ffi), api_(api)
    {
    }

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
    // The HTTP client when a book's collections go through it; null in bridge mode.
    ApiService* httpApi() const;

    FfiService& ffi_;
    ApiService* api_;
};

} // namespace vellumora
