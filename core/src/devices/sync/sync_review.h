#pragma once

#include "core/store/database.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vellumora::core::devices {

// The user's decisions on operations received from linked devices.
//
// Approving applies the operations to this device's rows of their identities, oldest first, in
// one transaction; each has a savepoint of its own, so one that cannot apply stays for review with
// its reason and the others still apply. An operation that is held (review_list.h) is not applied;
// one in conflict is applied by an approval of its own id, taking the incoming row, and
// approve-all leaves it for that. Their log entries are queued for the other linked devices, not
// for the one they came from; the decision on a conflict, approved or rejected, goes to that one
// (sync_decisions.h). Rejecting drops the operations. Unknown ids are skipped. Each answers how
// many it applied or dropped; what stays keeps its reason.
class SyncReview
{
public:
    explicit SyncReview(store::Database& db) : db_(db) {}

    std::uint32_t approve(const std::vector<std::int32_t>& ids);
    std::uint32_t approveAll();
    std::uint32_t reject(const std::vector<std::int32_t>& ids);
    std::uint32_t rejectAll();

private:
    // Every pending operation when `ids` is none; conflicts only when their ids are given.
    std::uint32_t approveSome(const std::optional<std::vector<std::int32_t>>& ids);
    std::uint32_t rejectSome(const std::optional<std::vector<std::int32_t>>& ids);

    store::Database& db_;
};

} // namespace vellumora::core::devices
