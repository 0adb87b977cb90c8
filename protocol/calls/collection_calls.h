#pragma once

#include "protocol/call.h"
#include "protocol/records/collection_records.h"

namespace vellumora::protocol {

struct CreateCollection : Call<CallId::createCollection, CoreCollection, std::string /*name*/,
                               std::optional<std::string> /*description*/>
{
};
struct DeleteCollection : Call<CallId::deleteCollection, Unit, std::string /*collectionId*/>
{
};
// Answers the ids of the books deleted with the collection.
struct DeleteCollectionWithBooks : Call<CallId::deleteCollectionWithBooks,
                                        std::vector<std::int32_t>, std::string /*collectionId*/>
{
};
struct GetAllCollections : Call<CallId::getAllCollections, std::vector<CoreCollection>>
{
};
struct GetBookCollections
    : Call<CallId::getBookCollections, std::vector<CoreCollection>, std::int32_t /*bookId*/>
{
};
struct GetCollectionBooks : Call<CallId::getCollectionBooks, std::vector<CoreCollectionBook>,
                                 std::string /*collectionId*/>
{
};
// Every collection's members, the collections in list order (the core's own call).
struct GetCollectionMemberships
    : Call<CallId::getCollectionMemberships, std::vector<CoreCollectionMembers>>
{
};
// Every collection in list order with its counts and first covers (the core's own call).
struct GetCollectionSummaries
    : Call<CallId::getCollectionSummaries, std::vector<CoreCollectionSummary>>
{
};
struct GetCollectionDeletionPreview
    : Call<CallId::getCollectionDeletionPreview, CoreCollectionDeletionPreview,
           std::string /*collectionId*/>
{
};
struct RemoveBookFromCollection : Call<CallId::removeBookFromCollection, Unit,
                                       std::string /*collectionId*/, std::int32_t /*bookId*/>
{
};
// `collectionIds` is the book's complete new set of collections.
struct UpdateBookCollections : Call<CallId::updateBookCollections, Unit, std::int32_t /*bookId*/,
                                    std::vector<std::string> /*collectionIds*/>
{
};

} // namespace vellumora::protocol
