#pragma once

#include "services/covers/cover_disk_cache.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace vellumora {

// The disk cache of covers of books in other libraries ("peerBookCoversCache" in the temporary
// folder: stale after 7 days). Bounded twice: by an object limit derived from the user's cap in
// megabytes, and by that cap enforced on the folder, which deletes nothing until the folder holds
// more than 110 % of the cap. One per process; nothing here reports an error.
class PeerBookCoverCacheManager
{
public:
    static constexpr const char* kKey = "peerBookCoversCache";
    static constexpr std::chrono::seconds kStalePeriod{604800};
    static constexpr int kDefaultCapMb = 100;

    // cap x 1 MiB / 40 KiB, rounded: 1280 at 50 MB, 2560 at 100 MB.
    static int objectLimitFor(int capMb);
    static int capMb();

    // The cache in use, built from the cap when absent. Loads keep the instance they started with.
    static std::shared_ptr<CoverDiskCache> instance();
    static QString cacheDirectory();

    static void evictOnce(const QString& address);

    // Takes the new cap, replaces the instance, then trims the folder (errors ignored).
    static QCoro::Task<void> configure(int capMb);
    // Deletes the oldest files (by modification time) until the folder holds at most the cap,
    // once it holds more than 110 % of it.
    static QCoro::Task<void> enforceCapFromDisk();
    // The bytes of every file under the folder; 0 when there is none.
    static QCoro::Task<qint64> diskSizeBytes();
    // Empties the cache and its folder, builds a new instance and forgets the evicted addresses.
    static QCoro::Task<void> clearAll();

    using RemoveFile = EvictedAddresses::RemoveFile;
    static void setRemoveFileImpl(RemoveFile remove);
    static void resetForTests();

    // The synchronous forms, run on a worker by the tasks above.
    static qint64 folderSizeBytes(const QString& folder);
    static void trimFolder(const QString& folder, qint64 capBytes);
};

} // namespace vellumora
