#pragma once

// The operation log calls of the core. They have no facade method: the operation log state and
// the statistics screens call them directly and handle failures themselves. Arguments are in wire
// order; every call fails at once with NativeStateError before NativeLib::init(), and an error
// reply fails it with the core's text.

#include "protocol/calls/operation_log_calls.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::native {

// The entity type names present in the log.
QCoro::Task<std::vector<std::string>> operationLogEntityTypes();
// One page of the log, newest first, narrowed by every filter given (an absent one does not
// filter): the entries from pageIndex × pageSize on, at most pageSize of them.
QCoro::Task<std::vector<protocol::CoreOperationLogEntry>>
operationLogList(const std::optional<std::string>& entityType,
                 const std::optional<std::string>& operation,
                 const std::optional<std::string>& status, const std::optional<std::string>& search,
                 std::optional<std::uint64_t> pageIndex, std::optional<std::uint64_t> pageSize);
// How many entries of the whole log the same filters leave.
QCoro::Task<std::uint64_t> operationLogCount(const std::optional<std::string>& entityType,
                                             const std::optional<std::string>& operation,
                                             const std::optional<std::string>& status,
                                             const std::optional<std::string>& search);
// The counters of the whole log.
QCoro::Task<protocol::CoreOperationLogStats> operationLogStats();

} // namespace vellumora::native
