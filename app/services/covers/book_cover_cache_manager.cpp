/*
 * Puts one lazily built disk cache and one record of evicted addresses behind static functions,
 * both held in a single process-wide state.
 */
#include "services/covers/book_cover_cache_manager.h"

#include <QMutex>

#include <memory>

namespace vellumora {

namespace {

struct State
{
    // Guards only the cache pointer; EvictedAddresses has a lock of its own.
    QMutex mutex;
    std::unique_ptr<CoverDiskCache> cache;
    EvictedAddresses evicted;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

CoverDiskCache& BookCoverCacheManager::instance()
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.cache) {
        s.cache = std::make_unique<CoverDiskCache>(QString::fromLatin1(kKey),
                                                   CoverDiskCache::temporaryDirectory() + '/' +
                                                       QString::fromLatin1(kKey),
                                                   kStalePeriod, kMaxObjects);
    }
    return *s.cache;
}

void BookCoverCacheManager::evictOnce(const QString& address)
{
    // instance() is called inside the lambda, so the cache is not built here when a replacement
    // removal function is set.
    state().evicted.evictOnce(address, [](const QString& a) { instance().removeFile(a); });
}

void BookCoverCacheManager::setRemoveFileImpl(RemoveFile remove)
{
    state().evicted.setRemoveFile(std::move(remove));
}

void BookCoverCacheManager::resetForTests()
{
    State& s = state();
    s.evicted.reset();
    QMutexLocker lock(&s.mutex);
    // References handed out by instance() end here; the next call builds a new cache, and the
    // files on disk stay.
    s.cache.reset();
}

} // namespace vellumora
