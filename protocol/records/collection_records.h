#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// A collection; collections are identified by a text id. The two times are carried as texts.
VL_RECORD(CoreCollection, (std::string, id), (std::string, name),
          (std::optional<std::string>, description), (std::string, source),
          (std::int64_t, totalBooks), (std::int64_t, ownedBooks), (std::string, createdAt),
          (std::string, updatedAt))

// A book as a member of a collection. `addedAt` must be an ISO 8601 date-time: the application
// reads it strictly.
VL_RECORD(CoreCollectionBook, (std::int32_t, bookId), (std::string, title),
          (std::optional<std::string>, author), (std::optional<std::string>, coverUrl),
          (std::optional<std::string>, publisher), (std::optional<std::int32_t>, publicationYear),
          (std::string, addedAt), (bool, owned), (std::optional<std::vector<std::string>>, formats))

// The member books of one collection, in the order they joined it (their ids only).
VL_RECORD(CoreCollectionMembers, (std::string, collectionId), (std::vector<std::int32_t>, bookIds))

// A collection with the stored covers of its first books that have one (absent and empty covers
// skipped), in member order, at most four.
VL_RECORD(CoreCollectionSummary, (CoreCollection, collection), (std::vector<std::string>, covers))

// What deleting a collection together with its books would do.
VL_RECORD(CoreCollectionDeletionPreview, (std::int64_t, total), (std::int64_t, toDelete),
          (std::int64_t, toKeep))

} // namespace vellumora::protocol
