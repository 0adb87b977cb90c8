#pragma once

#include <cstdint>

namespace vellumora {

// The counts shown before a collection is deleted together with its books.
class CollectionDeletionPreview
{
public:
    CollectionDeletionPreview(std::int64_t total, std::int64_t toDelete, std::int64_t toKeep)
        : total_(total), toDelete_(toDelete), toKeep_(toKeep)
    {
    }

    // Books in the collection, books the deletion would remove, books that stay in the catalogue.
    std::int64_t total() const { return total_; }
    std::int64_t toDelete() const { return toDelete_; }
    std::int64_t toKeep() const { return toKeep_; }

private:
    std::int64_t total_;
    std::int64_t toDelete_;
    std::int64_t toKeep_;
};

} // namespace vellumora
