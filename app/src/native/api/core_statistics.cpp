#include "src/native/api/core_statistics.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<std::vector<CoreShelfRatingSum>>
getShelfRatingSums(const std::vector<std::string>& shelfNames)
{
    return callCore<GetShelfRatingSums>(shelfNames);
}

QCoro::Task<std::vector<CoreCollectionMembers>> getCollectionMemberIds()
{
    return callCore<GetCollectionMemberIds>();
}

} // namespace vellumora::native
