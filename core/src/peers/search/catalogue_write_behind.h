#pragma once

#include "core/devices/local_installation.h"
#include "core/store/database.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vellumora::core::peers {

// Work on peers' catalogues that a search need not wait for: storing a whole copy just read
// (a 100k-book copy takes over half a second to write, and the writes of several libraries
// queue behind each other), and what follows a pull (the peer's last contact, its profile, the
// wish-list notices). A search answers from what it read, and the work runs afterwards, one job
// after another on a thread of its own.
class CatalogueWriteBehind
{
public:
    using Job = std::function<void(const devices::LocalInstallation&)>;

    // Queues `job` about `peerId`'s catalogue for `db` (held until it ran). A job that throws is
    // logged.
    static void post(const std::shared_ptr<store::Database>& db, std::int64_t peerId, Job job);
    // Waits until no job about `peerId`'s catalogue in `db` is queued or running: pulls of the
    // copy and reads of it (PeerCatalogStore) see what the searches before them read. Returns at
    // once on the queue's own thread.
    static void waitFor(const store::Database& db, std::int64_t peerId);
    // Drops what waits for `db` and waits for its running job: its file is about to be replaced
    // (a restore). What was dropped is read again by the next search.
    static void forget(const store::Database& db);
    // Runs what is queued to its end and stops the thread (the core stops; a test starts
    // afresh). A later post starts it again.
    static void drain();
};

} // namespace vellumora::core::peers
