// The operation log family: the log viewer's pages, its entity type choices and its counters.

#include "core/abi/call_registry.h"
#include "core/core_context.h"
#include "core/store/library/operation_log_repository.h"
#include "protocol/calls/operation_log_calls.h"

using namespace vellumora;
using core::CoreContext;
using core::store::OperationLogFilter;
using core::store::OperationLogRepository;

VL_CORE_CALLS(operation_log)
{
    registry.on<protocol::OperationLogEntityTypes>([] {
        auto db = CoreContext::instance().database();
        return OperationLogRepository(*db).entityTypes();
    });

    registry.on<protocol::OperationLogList>(
        [](std::optional<std::string> entityType, std::optional<std::string> operation,
           std::optional<std::string> status, std::optional<std::string> search,
           std::optional<std::uint64_t> pageIndex, std::optional<std::uint64_t> pageSize) {
            auto db = CoreContext::instance().database();
            OperationLogFilter filter{std::move(entityType), std::move(operation),
                                      std::move(status), std::move(search)};
            return OperationLogRepository(*db).list(filter, pageIndex, pageSize);
        });

    registry.on<protocol::OperationLogCount>(
        [](std::optional<std::string> entityType, std::optional<std::string> operation,
           std::optional<std::string> status, std::optional<std::string> search) {
            auto db = CoreContext::instance().database();
            OperationLogFilter filter{std::move(entityType), std::move(operation),
                                      std::move(status), std::move(search)};
            return OperationLogRepository(*db).count(filter);
        });

    registry.on<protocol::OperationLogStats>([] {
        auto db = CoreContext::instance().database();
        return OperationLogRepository(*db).stats();
    });
}
