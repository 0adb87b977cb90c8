#pragma once

#include "services/covers/cover_disk_cache.h"

#include <QSet>
#include <QString>

#include <functional>

namespace vellumora {

// The disk cache of the covers of the user's own books ("bookCoversCache" in the temporary
// folder: stale after 7 days, at most 500 files). One per process.
class BookCoverCacheManager
{
public:
    static constexpr const char* kKey = "bookCoversCache";
    static constexpr std::chrono::seconds kStalePeriod{604800};
    static constexpr int kMaxObjects = 500;

    static CoverDiskCache& instance();
    // Removes the address's file the first time it is asked for it in this run; later calls for
    // the same address do nothing.
    static void evictOnce(const QString& address);

    using RemoveFile = EvictedAddresses::RemoveFile;
    static void setRemoveFileImpl(RemoveFile remove);
    // Forgets the evicted addresses and the removal function (tests).
    static void resetForTests();
};

} // namespace vellumora
