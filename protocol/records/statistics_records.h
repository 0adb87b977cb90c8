#pragma once

#include "protocol/record.h"
#include "protocol/records/collection_records.h"

namespace vellumora::protocol {

// The rated books among those a book list filtered by the shelf text `name` holds (the same
// membership as GetAllBooks with that tag): how many have a user rating above 0, and the sum of
// those ratings.
VL_RECORD(CoreShelfRatingSum, (std::string, name), (std::int64_t, ratedCount),
          (std::int64_t, ratingSum))

} // namespace vellumora::protocol
