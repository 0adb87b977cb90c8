#pragma once

#include "core/store/database.h"
#include "protocol/records/statistics_records.h"

#include <string>
#include <vector>

namespace vellumora::core::store {

// The aggregate reads of the statistics: what a statistics load would otherwise ask as one book
// list per shelf and one member list per collection, answered in one read transaction.
class StatisticsQueries
{
public:
    explicit StatisticsQueries(Database& db) : db_(db) {}

    // Per given shelf text, the rated books among those a book list filtered by that text holds
    // (BookQuery::tag: ShelfTree::filterKeys), in the given order.
    std::vector<protocol::CoreShelfRatingSum>
    shelfRatingSums(const std::vector<std::string>& shelfNames) const;

    // Every collection in list order (creation order) with its member ids in joining order.
    std::vector<protocol::CoreCollectionMembers> collectionMemberIds() const;

private:
    Database& db_;
};

} // namespace vellumora::core::store
