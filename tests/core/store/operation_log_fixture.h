#pragma once

// A fresh core with helpers to read its operation log through the C exports, and to put entries
// into it directly where a test needs statuses, errors or times no write of the core produces.

#include "support/core_fixture.h"

#include "protocol/calls/operation_log_calls.h"

#include <optional>
#include <string>
#include <vector>

namespace vellumora::testing {

// The arguments of operationLogList: no filter, the first page of 50 unless said otherwise.
struct OperationLogQuery
{
    std::optional<std::string> entityType, operation, status, search;
    std::optional<std::uint64_t> pageIndex = 0, pageSize = 50;
};

class OperationLogFixture : public CoreFixture
{
protected:
    using Entries = std::vector<protocol::CoreOperationLogEntry>;
    using Query = OperationLogQuery;

    Entries list(const Query& q = {});
    // The whole log, newest first.
    Entries all();
    // "<entity type> <operation> <entity id>" of each entry newer than `afterId`, newest first.
    std::vector<std::string> summariesAfter(std::int32_t afterId);
    std::int32_t lastId();

    struct Row
    {
        std::string entityType;
        std::int64_t entityId = 1;
        std::string operation = "INSERT";
        std::optional<std::string> payload;
        std::string status = "applied";
        std::optional<std::string> errorMessage;
        std::optional<std::string> createdAt; // now when absent
    };
    // Appends entries as the triggers would, in one transaction; answers the first new id.
    std::int32_t insert(const std::vector<Row>& rows);

    static std::vector<std::int32_t> idsOf(const Entries& entries);
    static std::string summary(const protocol::CoreOperationLogEntry& e);
};

} // namespace vellumora::testing
