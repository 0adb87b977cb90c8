/*
 * Keeps one shared disk cache of peer covers and bounds the size of its folder. The state sits in
 * a function-local static; its mutex guards the cap and the cache pointer, which instance() fills
 * on first use and which configure and clearAll replace. Folder scans and deletions run on the
 * thread pool while the coroutines await them. Callers hold a shared_ptr, so replacing the
 * instance does not destroy one still in use.
 */
#include "services/covers/peer_book_cover_cache_manager.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellumora {

namespace {

struct PeerCoverCacheState
{
    // Not recursive, and both capMb() and instance() take it, so neither may be called while it is
    // held. makeCache calls neither and can run under the lock.
    QMutex mutex;
    int capMb = PeerBookCoverCacheManager::kDefaultCapMb;
    std::shared_ptr<CoverDiskCache> cache;
    EvictedAddresses evicted;
};

PeerCoverCacheState& peerCoverCacheState()
{
    static PeerCoverCacheState s;
    return s;
}

std::shared_ptr<CoverDiskCache> makeCache(int capMb)
{
    return std::make_shared<CoverDiskCache>(QString::fromLatin1(PeerBookCoverCacheManager::kKey),
                                            PeerBookCoverCacheManager::cacheDirectory(),
                                            PeerBookCoverCacheManager::kStalePeriod,
                                            PeerBookCoverCacheManager::objectLimitFor(capMb));
}

// Every file under the folder, without following links (folders and links are skipped).
QFileInfoList filesUnder(const QString& folder)
{
    QFileInfoList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isSymLink() && info.isFile())
            files << info;
    }
    return files;
}

} // namespace

int PeerBookCoverCacheManager::objectLimitFor(int capMb)
{
    // Computed in double, so a large cap cannot overflow int before the division; 1 MB gives 25.6
    // and so 26 objects.
    return int(std::lround(double(capMb) * 1048576.0 / 40960.0));
}

int PeerBookCoverCacheManager::capMb()
{
    QMutexLocker lock(&peerCoverCacheState().mutex);
    return peerCoverCacheState().capMb;
}

std::shared_ptr<CoverDiskCache> PeerBookCoverCacheManager::instance()
{
    PeerCoverCacheState& s = peerCoverCacheState();
    QMutexLocker lock(&s.mutex);
    if (!s.cache)
        s.cache = makeCache(s.capMb);
    return s.cache;
}

QString PeerBookCoverCacheManager::cacheDirectory()
{
    return CoverDiskCache::temporaryDirectory() + '/' + QString::fromLatin1(kKey);
}

void PeerBookCoverCacheManager::evictOnce(const QString& address)
{
    // The callback goes through instance(), which locks the mutex, so the mutex is not held here.
    peerCoverCacheState().evicted.evictOnce(address,
                                            [](const QString& a) { instance()->removeFile(a); });
}

QCoro::Task<void> PeerBookCoverCacheManager::configure(int capMb)
{
    {
        // The block ends the lock before the co_await: enforceCapFromDisk locks the same mutex
        // through capMb() and would deadlock otherwise.
        PeerCoverCacheState& s = peerCoverCacheState();
        QMutexLocker lock(&s.mutex);
        s.capMb = capMb;
        s.cache = makeCache(capMb);
    }
    co_await enforceCapFromDisk();
}

qint64 PeerBookCoverCacheManager::folderSizeBytes(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return 0;
    qint64 total = 0;
    for (const QFileInfo& file : filesUnder(folder))
        total += std::max<qint64>(file.size(), 0);
    return total;
}

void PeerBookCoverCacheManager::trimFolder(const QString& folder, qint64 capBytes)
{
    if (!QFileInfo(folder).isDir())
        return;
    qint64 size = folderSizeBytes(folder);
    // The margin keeps a folder near its cap from being trimmed on each call: with a cap of 100
    // MiB, 105 MiB stays as it is, while 111 MiB is trimmed towards 100 MiB.
    if (double(size) <= 1.1 * double(capBytes))
        return;
    QFileInfoList files = filesUnder(folder);
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo& file : files) {
        if (size <= capBytes)
            break;
        // Looks at the disk again, since the listing may be out of date by the time this file's
        // turn comes.
        QFileInfo fresh(file.filePath());
        if (!fresh.exists())
            continue; // deleted meanwhile
        const qint64 length = fresh.size();
        // Only a successful removal lowers the total, so a file that cannot be deleted makes the
        // loop go on to newer ones.
        if (QFile::remove(file.filePath()))
            size -= length;
    }
}

QCoro::Task<void> PeerBookCoverCacheManager::enforceCapFromDisk()
{
    // Widened before multiplying: from 2048 MB on, the product no longer fits a 32-bit int.
    const qint64 capBytes = qint64(capMb()) * 1048576;
    const QString folder = cacheDirectory();
    QFuture<void> trimmed = QtConcurrent::run([folder, capBytes] { trimFolder(folder, capBytes); });
    co_await trimmed;
}

QCoro::Task<qint64> PeerBookCoverCacheManager::diskSizeBytes()
{
    const QString folder = cacheDirectory();
    QFuture<qint64> measured = QtConcurrent::run([folder] { return folderSizeBytes(folder); });
    co_await measured;
    const qint64 size = measured.result();
    co_return size;
}

QCoro::Task<void> PeerBookCoverCacheManager::clearAll()
{
    const std::shared_ptr<CoverDiskCache> current = instance();
    const QString folder = cacheDirectory();
    QFuture<void> emptied = QtConcurrent::run([current, folder] {
        current->emptyCache();
        if (QFileInfo(folder).isDir())
            QDir(folder).removeRecursively();
    });
    co_await emptied;
    PeerCoverCacheState& s = peerCoverCacheState();
    s.evicted.clear();
    QMutexLocker lock(&s.mutex);
    // Built with the cap in force now, which configure may have changed while the worker ran.
    s.cache = makeCache(s.capMb);
}

void PeerBookCoverCacheManager::setRemoveFileImpl(RemoveFile remove)
{
    peerCoverCacheState().evicted.setRemoveFile(std::move(remove));
}

void PeerBookCoverCacheManager::resetForTests()
{
    PeerCoverCacheState& s = peerCoverCacheState();
    s.evicted.reset();
    QMutexLocker lock(&s.mutex);
    s.capMb = kDefaultCapMb;
    s.cache.reset();
}

} // namespace vellumora
