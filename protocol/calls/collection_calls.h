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
