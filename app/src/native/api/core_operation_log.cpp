#include "src/native/api/core_operation_log.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<std::vector<std::string>> operationLogEntityTypes()
{
    return callCore<OperationLogEntityTypes>();
}

QCoro::Task<std::vector<CoreOperationLogEntry>>
operationLogList(const std::optional<std::string>& entityType,
                 const std::optional<std::string>& operation,
                 const std::optional<std::string>& status, const std::optional<std::string>& search,
                 std::optional<std::uint64_t> pageIndex, std::optional<std::uint64_t> pageSize)
{
    return callCore<OperationLogList>(entityType, operation, status, search, pageIndex, pageSize);
}

QCoro::Task<std::uint64_t> operationLogCount(const std::optional<std::string>& entityType,
                                             const std::optional<std::string>& operation,
                                             const std::optional<std::string>& status,
                                             const std::optional<std::string>& search)
{
    return callCore<OperationLogCount>(entityType, operation, status, search);
}

QCoro::Task<CoreOperationLogStats> operationLogStats()
{
    return callCore<OperationLogStats>();
}

} // namespace vellumora::native
