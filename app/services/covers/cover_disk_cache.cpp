/*
 * Stores each address's bytes in a file named by a hash and judges freshness from the modification
 * time, so the folder itself is the index and survives a restart. Beside it only a file count is
 * kept in memory, which tells store() when to trim without listing the folder each time. One mutex
 * serialises the methods that change files or the count; lookups do not take it. EvictedAddresses
 * is independent of the folder and gets its removal function from the caller.
 */
#include "services/covers/cover_disk_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vellumora {

namespace {

QString& temporaryOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString CoverDiskCache::temporaryDirectory()
{
    if (!temporaryOverride().isEmpty())
        return temporaryOverride();
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

void CoverDiskCache::setTemporaryDirectory(const QString& folder)
{
    // Affects later calls of temporaryDirectory() only; a cache already built keeps its folder. An
    // empty text restores the system location.
    temporaryOverride() = folder;
}

CoverDiskCache::CoverDiskCache(QString key, QString folder, std::chrono::seconds stalePeriod,
                               int maxObjects)
    : key_(std::move(key)), folder_(std::move(folder)), stalePeriod_(stalePeriod),
      maxObjects_(maxObjects)
{
}

QString CoverDiskCache::filePathFor(const QString& address) const
{
    // The hex digest is 40 characters from 0-9 and a-f, so an address with slashes or of great
    // length still gives a valid file name.
    const QByteArray digest =
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder_ + '/' + QString::fromLatin1(digest);
}

std::optional<QString> CoverDiskCache::freshFile(const QString& address) const
{
    const QString path = filePathFor(address);
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    const qint64 age = info.lastModified().secsTo(QDateTime::currentDateTime());
    // An age equal to the period is already stale: with 604800 seconds, 604799 is still fresh. The
    // stale file stays until it is replaced, trimmed or removed.
    if (age >= stalePeriod_.count())
        return std::nullopt;
    return path;
}

bool CoverDiskCache::store(const QString& address, const QByteArray& bytes)
{
    QMutexLocker lock(&mutex_);
    if (!QDir().mkpath(folder_))
        return false;
    const QString path = filePathFor(address);
    // Must be asked before commit(), after which the file exists in either case and a replacement
    // could not be told from an addition.
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    // The first count is taken after the commit and so includes the new file; later stores add one
    // only for a new address.
    if (knownCount_ < 0)
        knownCount_ = int(QDir(folder_).entryList(QDir::Files | QDir::NoDotAndDotDot).size());
    else if (!existed)
        ++knownCount_;
    if (knownCount_ > maxObjects_)
        trimToObjectLimit();
    return true;
}

void CoverDiskCache::trimToObjectLimit()
{
    // QDir::Time lists the newest first, so Reversed puts the oldest in front. The caller already
    // holds mutex_, which is not recursive and must not be locked again here.
    QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files | QDir::NoDotAndDotDot,
                                                      QDir::Time | QDir::Reversed);
    // With 503 files and a limit of 500 the excess is 3. A file that cannot be removed does not
    // lower it, so the next oldest is tried instead.
    qsizetype excess = files.size() - maxObjects_;
    for (qsizetype i = 0; i < files.size() && excess > 0; ++i) {
        if (QFile::remove(files[i].filePath()))
            --excess;
    }
    knownCount_ = int(QDir(folder_).entryList(QDir::Files | QDir::NoDotAndDotDot).size());
}

void CoverDiskCache::removeFile(const QString& address)
{
    QMutexLocker lock(&mutex_);
    // The test above 0 keeps -1 meaning "not counted yet" and stops a count of 0 from turning into
    // it.
    if (QFile::remove(filePathFor(address)) && knownCount_ > 0)
        --knownCount_;
}

void CoverDiskCache::emptyCache()
{
    QMutexLocker lock(&mutex_);
    const QDir dir(folder_);
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot))
        QFile::remove(dir.filePath(name));
    knownCount_ = 0;
}

void EvictedAddresses::evictOnce(const QString& address, const RemoveFile& removeFromCache)
{
    RemoveFile remove;
    {
        QMutexLocker lock(&mutex_);
        if (evicted_.contains(address))
            return;
        evicted_.insert(address);
        // Copied under the lock but called after it is released, so a slow removal does not block
        // other addresses. The address is already marked, so a second caller returns even while
        // the first removal is running.
        remove = remove_;
    }
    if (remove)
        remove(address);
    else
        removeFromCache(address);
}

void EvictedAddresses::setRemoveFile(RemoveFile remove)
{
    QMutexLocker lock(&mutex_);
    remove_ = std::move(remove);
}

void EvictedAddresses::clear()
{
    QMutexLocker lock(&mutex_);
    evicted_.clear();
}

void EvictedAddresses::reset()
{
    QMutexLocker lock(&mutex_);
    evicted_.clear();
    remove_ = nullptr;
}

} // namespace vellumora
