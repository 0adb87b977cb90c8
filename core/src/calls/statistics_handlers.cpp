// The statistics family: the aggregate reads of a statistics load.

#include "core/abi/call_registry.h"
#include "core/core_context.h"
#include "core/store/statistics_queries.h"
#include "protocol/calls/statistics_calls.h"

using namespace vellumora;
using core::CoreContext;
using core::store::StatisticsQueries;

VL_CORE_CALLS(statistics)
{
    registry.on<protocol::GetShelfRatingSums>([](const std::vector<std::string>& shelfNames) {
        auto db = CoreContext::instance().database();
        return StatisticsQueries(*db).shelfRatingSums(shelfNames);
    });

    registry.on<protocol::GetCollectionMemberIds>([] {
        auto db = CoreContext::instance().database();
        return StatisticsQueries(*db).collectionMemberIds();
    });
}
