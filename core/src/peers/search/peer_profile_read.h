#pragma once

#include "core/store/database.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vellumora::core::peers {

// A connected library's public profile read after a search pulled its catalogue: on a thread of
// its own, never on the searching thread nor the catalogue write-behind, so that a library that
// stalls after its answer holds nothing but this read. At most one read per library runs at a
// time (a search while it runs asks for nothing more); what it read is stored through the
// write-behind, in that library's order.
class PeerProfileRead
{
public:
    // Reads the profile of `peerId` at `url` for `db`, unless a read of it runs already.
    static void start(const std::shared_ptr<store::Database>& db, std::int64_t peerId,
                      const std::string& url);
    // Reads of `db` store nothing from now on (its file is about to be replaced).
    static void forget(const store::Database& db);
    // Waits for the reads under way (each bounded by its timeout) and stops.
    static void drain();
};

} // namespace vellumora::core::peers
