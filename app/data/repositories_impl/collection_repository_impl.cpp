/*
 * Passes each collection operation on as one call to FfiService or, for two of them, possibly to
 * ApiService. The methods are plain functions, not coroutines: they hand back the callee's task
 * itself, so its result or failure arrives when the caller awaits it. httpApi makes the choice for
 * reading and replacing a book's collections; the remaining operations use the facade in both
 * modes.
 */
#include "data/repositories_impl/collection_repository_impl.h"

#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"

namespace vellumora {

// Asked again on each call, so the client's current mode decides. Null covers both a repository
// built without a client and a client that uses the facade.
ApiService* CollectionRepositoryImpl::httpApi() const
{
    return api_ && !api_->useFfi() ? api_ : nullptr;
}

QCoro::Task<QList<Collection>> CollectionRepositoryImpl::getCollections()
{
    return ffi_.getCollections();
}

QCoro::Task<Collection>
CollectionRepositoryImpl::createCollection(QString name, std::optional<QString> description)
{
    return ffi_.createCollection(std::move(name), std::move(description));
}

QCoro::Task<void> CollectionRepositoryImpl::deleteCollection(QString collectionId)
{
    return ffi_.deleteCollection(std::move(collectionId));
}

QCoro::Task<QList<std::int64_t>>
CollectionRepositoryImpl::deleteCollectionWithBooks(QString collectionId)
{
    // Removes catalogue books without moving BookRepositoryImpl's write count; that class notices
    // through its notifier or watermark.
    return ffi_.deleteCollectionWithBooks(std::move(collectionId));
}

QCoro::Task<CollectionDeletionPreview>
CollectionRepositoryImpl::getDeletionPreview(QString collectionId)
{
    return ffi_.getCollectionDeletionPreview(std::move(collectionId));
}

QCoro::Task<QList<CollectionBook>>
CollectionRepositoryImpl::getCollectionBooks(QString collectionId)
{
    return ffi_.getCollectionBooks(std::move(collectionId));
}

QCoro::Task<QList<CollectionMembers>> CollectionRepositoryImpl::getCollectionMemberships()
{
    // One facade call each, as the other operations.
    return ffi_.getCollectionMemberships();
}

QCoro::Task<QList<CollectionSummary>> CollectionRepositoryImpl::getCollectionSummaries()
{
    return ffi_.getCollectionSummaries();
}

QCoro::Task<QList<Collection>> CollectionRepositoryImpl::getBookCollections(std::int64_t bookId)
{
    if (ApiService* api = httpApi())
        return api->getBookCollections(bookId);
    return ffi_.getBookCollections(bookId);
}

QCoro::Task<void> CollectionRepositoryImpl::updateBookCollections(std::int64_t bookId,
                                                                  QStringList collectionIds)
{
    // The ids are moved inside the branch that returns, so the facade call below still receives
    // them intact.
    if (ApiService* api = httpApi())
        return api->updateBookCollections(bookId, std::move(collectionIds));
    return ffi_.updateBookCollections(bookId, std::move(collectionIds));
}

QCoro::Task<void> CollectionRepositoryImpl::removeBookFromCollection(QString collectionId,
                                                                     std::int64_t bookId)
{
    return ffi_.removeBookFromCollection(std::move(collectionId), bookId);
}

} // namespace vellumora
