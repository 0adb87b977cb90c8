#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace vellumora {

// A folder of downloaded cover files, one file per address (named by the address's digest), the
// file's modification time being the moment it was stored. A file older than the stale period is
// not used; storing beyond the object limit removes the oldest files. Safe to use from worker
// threads; nothing here throws.
class CoverDiskCache
{
public:
    CoverDiskCache(QString key, QString folder, std::chrono::seconds stalePeriod, int maxObjects);

    // The folder the caches live in: the system's temporary folder, or the one set for tests.
    static QString temporaryDirectory();
    static void setTemporaryDirectory(const QString& folder);

    const QString& key() const { return key_; }
    const QString& folder() const { return folder_; }
    std::chrono::seconds stalePeriod() const { return stalePeriod_; }
    int maxObjects() const { return maxObjects_; }

    QString filePathFor(const QString& address) const;
    // The stored file of the address when it is there and not stale.
    std::optional<QString> freshFile(const QString& address) const;
    // Writes through a temporary name, then trims to the object limit. False when it failed.
    bool store(const QString& address, const QByteArray& bytes);
    void removeFile(const QString& address);
    // Removes every file of the folder.
    void emptyCache();

private:
    void trimToObjectLimit();

    QString key_;
    QString folder_;
    std::chrono::seconds stalePeriod_;
    int maxObjects_;
    mutable QMutex mutex_;
    int knownCount_ = -1; // files in the folder, counted on the first store
};

// The addresses a cache has dropped in this run: the first eviction of an address removes its
// file (through the removal function set for tests, or the cache's own), later ones do nothing.
class EvictedAddresses
{
public:
    using RemoveFile = std::function<void(const QString&)>;

    void evictOnce(const QString& address, const RemoveFile& removeFromCache);
    void setRemoveFile(RemoveFile remove);
    // Forgets the addresses (the removal function stays).
    void clear();
    // Forgets the addresses and the removal function.
    void reset();

private:
    QMutex mutex_;
    QSet<QString> evicted_;
    RemoveFile remove_;
};

} // namespace vellumora
