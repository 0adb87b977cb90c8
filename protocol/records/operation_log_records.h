#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// One entry of the operation log: which operation ("INSERT", "UPDATE", "DELETE") touched which
// entity, with the change as a JSON object text. `entityId` is 0 for an entity keyed by a text,
// whose key the payload carries as "_str_id". `status` is "pending", "applied", "failed" or
// "skipped".
VL_RECORD(CoreOperationLogEntry, (std::int32_t, id), (std::string, entityType),
          (std::int32_t, entityId), (std::string, operation), (std::optional<std::string>, payload),
          (std::string, status), (std::optional<std::string>, errorMessage), (bool, pinned),
          (std::string, createdAt))

// The counters of the whole log (no filter applies): `today` counts the entries since 00:00 UTC.
VL_RECORD(CoreOperationLogStats, (std::uint64_t, total), (std::uint64_t, today),
          (std::uint64_t, pending), (std::uint64_t, failed))

} // namespace vellumora::protocol
