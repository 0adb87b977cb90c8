#pragma once

#include "protocol/call.h"
#include "protocol/records/operation_log_records.h"

namespace vellumora::protocol {

struct OperationLogEntityTypes : Call<CallId::operationLogEntityTypes, std::vector<std::string>>
{
};
// The filters combine; an absent one does not filter. Newest first, one page of the filtered log.
struct OperationLogList
    : Call<CallId::operationLogList, std::vector<CoreOperationLogEntry>,
           std::optional<std::string> /*entityType*/, std::optional<std::string> /*operation*/,
           std::optional<std::string> /*status*/, std::optional<std::string> /*search*/,
           std::optional<std::uint64_t> /*pageIndex*/, std::optional<std::uint64_t> /*pageSize*/>
{
};
// How many entries the same filters leave in the whole log: the viewer's number of pages.
struct OperationLogCount
    : Call<CallId::operationLogCount, std::uint64_t, std::optional<std::string> /*entityType*/,
           std::optional<std::string> /*operation*/, std::optional<std::string> /*status*/,
           std::optional<std::string> /*search*/>
{
};
struct OperationLogStats : Call<CallId::operationLogStats, CoreOperationLogStats>
{
};

} // namespace vellumora::protocol
