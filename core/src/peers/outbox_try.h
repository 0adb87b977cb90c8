#pragma once

#include <SQLiteCpp/Database.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace vellumora::core::peers {

// After one try of a delivery waiting in an outbox table (peer_relay_outbox, peer_loan_outbox:
// each a row with "attempts", "last_error" and "next_attempt_at"), inside the caller's write: a
// row that is done (delivered, or given up) goes; any other waits `wait` for its next try.
// `table` is one of those names, never outside text.
void settleOutboxTry(SQLite::Database& c, const char* table, std::int64_t id, bool done,
                     const std::string& outcome, std::chrono::seconds wait);

} // namespace vellumora::core::peers
