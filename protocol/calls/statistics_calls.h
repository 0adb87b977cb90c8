#pragma once

#include "protocol/call.h"
#include "protocol/records/statistics_records.h"

namespace vellumora::protocol {

// One entry per given shelf text, in the given order (repeated texts answer repeated entries).
struct GetShelfRatingSums : Call<CallId::getShelfRatingSums, std::vector<CoreShelfRatingSum>,
                                 std::vector<std::string> /*shelfNames*/>
{
};
// Every collection, in list order, with its member ids.
struct GetCollectionMemberIds
    : Call<CallId::getCollectionMemberIds, std::vector<CoreCollectionMembers>>
{
};

} // namespace vellumora::protocol
