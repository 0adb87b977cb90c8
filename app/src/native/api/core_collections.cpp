/*
 * Forwards the collection calls to the core by way of callCore and keeps no state between them.
 * Calls with an answer return callCore's task as it is; those without one await it, so a failure
 * still reaches whoever awaits them.
 */
#include "src/native/api/core_collections.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<CoreCollection> createCollection(const std::string& name,
                                             const std::optional<std::string>& description)
{
    return callCore<CreateCollection>(name, description);
}

// This coroutine holds only a reference to the id. That is enough because the task starts at once
// and reads the id before it can first suspend.
QCoro::Task<void> deleteCollection(const std::string& collectionId)
{
    co_await callCore<DeleteCollection>(collectionId);
}

QCoro::Task<std::vector<std::int32_t>> deleteCollectionWithBooks(const std::string& collectionId)
{
    return callCore<DeleteCollectionWithBooks>(collectionId);
}

QCoro::Task<std::vector<CoreCollection>> getAllCollections()
{
    return callCore<GetAllCollections>();
}

QCoro::Task<std::vector<CoreCollection>> getBookCollections(std::int32_t bookId)
{
    return callCore<GetBookCollections>(bookId);
}

QCoro::Task<std::vector<CoreCollectionBook>> getCollectionBooks(const std::string& collectionId)
{
    return callCore<GetCollectionBooks>(collectionId);
}

QCoro::Task<std::vector<CoreCollectionMembers>> getCollectionMemberships()
{
    // The core's own call (as the summaries below): one answer for every collection.
    return callCore<GetCollectionMemberships>();
}

QCoro::Task<std::vector<CoreCollectionSummary>> getCollectionSummaries()
{
    return callCore<GetCollectionSummaries>();
}

QCoro::Task<CoreCollectionDeletionPreview>
getCollectionDeletionPreview(const std::string& collectionId)
{
    return callCore<GetCollectionDeletionPreview>(collectionId);
}

// The collection comes first here but the book comes first in updateBookCollections(); each
// follows its own call's wire order.
QCoro::Task<void> removeBookFromCollection(const std::string& collectionId, std::int32_t bookId)
{
    co_await callCore<RemoveBookFromCollection>(collectionId, bookId);
}

// The list is passed on unchecked, an empty one included.
QCoro::Task<void> updateBookCollections(std::int32_t bookId, std::vector<std::string> collectionIds)
{
    co_await callCore<UpdateBookCollections>(bookId, std::move(collectionIds));
}

} // namespace vellumora::native
