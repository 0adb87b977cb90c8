#pragma once

#include "core/devices/local_installation.h"
#include "core/store/database.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vellumora::core::peers {

// Work on peers' catalogues that a search need not wait for: storing a whole copy just read
// (a 100k-book copy takes over half a second to write), and what follows a pull in the database
// (the peer's last contact, its profile once read, the wish-list notices). A search answers from
// what it read, and the work runs afterwards: each library's jobs one after another, different
// libraries' side by side on a few threads of their own. Jobs never reach the network, so that
// one library that stalls holds back nobody's copy, not even its own.
class CatalogueWriteBehind
{
public:
    using Job = std::function<void(const devices::LocalInstallation&)>;

    // Queues `job` about `peerId`'s catalogue for `db` (held until it ran). A job that throws is
    // logged.
    static void post(const std::shared_ptr<store::Database>& db, std::int64_t peerId, Job job);
    // Waits until no job about `peerId`'s catalogue in `db` is queued or running: pulls of the
    // copy and reads of it (PeerCatalogStore) see what the searches before them read. Returns at
    // once on the queue's own threads. Never waits for other peers' jobs.
    static void waitFor(const store::Database& db, std::int64_t peerId);
    // Drops what waits for `db` and waits for its running job: its file is about to be replaced
    // (a restore). What was dropped is read again by the next search.
    static void forget(const store::Database& db);
    // Runs what is queued to its end and stops the thread (the core stops; a test starts
    // afresh). A later post starts it again.
    static void drain();
};

} // namespace vellumora::core::peers
