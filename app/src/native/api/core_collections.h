#pragma once

// The collection calls of the core. Arguments are in wire order; every call fails at once with
// NativeStateError before NativeLib::init(), and an error reply fails it with the core's text.

#include "protocol/calls/collection_calls.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::native {

QCoro::Task<protocol::CoreCollection>
createCollection(const std::string& name, const std::optional<std::string>& description);
QCoro::Task<void> deleteCollection(const std::string& collectionId);
// The ids of the books deleted with the collection.
QCoro::Task<std::vector<std::int32_t>> deleteCollectionWithBooks(const std::string& collectionId);
QCoro::Task<std::vector<protocol::CoreCollection>> getAllCollections();
QCoro::Task<std::vector<protocol::CoreCollection>> getBookCollections(std::int32_t bookId);
QCoro::Task<std::vector<protocol::CoreCollectionBook>>
getCollectionBooks(const std::string& collectionId);
// Every collection's members, and every collection with its counts and first covers, each in
// collection order (the core's own calls).
QCoro::Task<std::vector<protocol::CoreCollectionMembers>> getCollectionMemberships();
QCoro::Task<std::vector<protocol::CoreCollectionSummary>> getCollectionSummaries();
QCoro::Task<protocol::CoreCollectionDeletionPreview>
getCollectionDeletionPreview(const std::string& collectionId);
QCoro::Task<void> removeBookFromCollection(const std::string& collectionId, std::int32_t bookId);
// `collectionIds` is the book's complete new set of collections.
QCoro::Task<void> updateBookCollections(std::int32_t bookId,
                                        std::vector<std::string> collectionIds);

} // namespace vellumora::native
