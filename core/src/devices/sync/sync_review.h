#pragma once

#include "core/store/database.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vellumora::core::devices {

// The user's decisions on operations received from linked devices.
//
// Approving applies the operations to the user's tables, oldest first, in one transaction; each
// operation has a savepoint of its own, so one that cannot apply (a note whose book is gone, a
// shelf name taken) stays for review with its reason and the others still apply. Their log
// entries are queued for the other linked devices, not for the one they came from. Rejecting
// drops them. Unknown ids are skipped. Each answers how many it applied or dropped.
class SyncReview
{
public:
    explicit SyncReview(store::Database& db) : db_(db) {}

    std::uint32_t approve(const std::vector<std::int32_t>& ids);
    std::uint32_t approveAll();
    std::uint32_t reject(const std::vector<std::int32_t>& ids);
    std::uint32_t rejectAll();

private:
    // Every pending operation when `ids` is none.
    std::uint32_t approveSome(const std::optional<std::vector<std::int32_t>>& ids);

    store::Database& db_;
};

} // namespace vellumora::core::devices
