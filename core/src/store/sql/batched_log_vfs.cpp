#include "core/store/sql/batched_log_vfs.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace vellumora::core::store {

namespace {

constexpr const char* kName = "vellumora-batched-log";
// The default layer writes at most 128 KiB a call (larger writes fail as a full disk).
constexpr std::size_t kBatchBytes = 120 << 10;
// A log frame starts with a header of 24 bytes; bytes 4 to 7 hold the database's size in pages
// after a commit in the frame that ends it, and 0 in every other frame.
constexpr int kFrameHeaderBytes = 24;

struct File
{
    sqlite3_file base;
    sqlite3_file* real;
    // The write-ahead log of a main database file, and the other way round (either may be null).
    File* log;
    File* database;
    bool isLog;
    // The gathered writes: `used` bytes for the file from `start` on.
    unsigned char* batch;
    std::size_t used;
    sqlite3_int64 start;
    // The header of a commit's frame was just gathered: its page goes out with it.
    bool commitFrame;
};

sqlite3_vfs* realVfs()
{
    static sqlite3_vfs* const found = sqlite3_vfs_find(nullptr);
    return found;
}

File* fileOf(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file);
}

// Main database files by the name SQLite opened them with, for their logs to find them: the
// log's name is kept in the same allocation, behind the database's (sqlite3_filename_database).
std::mutex& linksMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::unordered_map<const char*, File*>& databasesByName()
{
    static std::unordered_map<const char*, File*> files;
    return files;
}
std::unordered_map<File*, const char*>& namesOfDatabases()
{
    static std::unordered_map<File*, const char*> names;
    return names;
}

int flush(File* file)
{
    if (!file->used)
        return SQLITE_OK;
    const int rc = file->real->pMethods->xWrite(file->real, file->batch,
                                                static_cast<int>(file->used), file->start);
    file->used = 0;
    return rc;
}

// The gathered writes of the database's log, when the log has some.
void flushLogOf(File* database)
{
    std::lock_guard lock(linksMutex());
    if (database->log)
        flush(database->log);
}

int fileClose(sqlite3_file* handle)
{
    auto* file = fileOf(handle);
    int rc = flush(file);
    {
        std::lock_guard lock(linksMutex());
        if (file->isLog && file->database)
            file->database->log = nullptr;
        if (file->log)
            file->log->database = nullptr;
        if (const auto name = namesOfDatabases().find(file); name != namesOfDatabases().end()) {
            databasesByName().erase(name->second);
            namesOfDatabases().erase(name);
        }
    }
    const int closed = file->real->pMethods->xClose(file->real);
    std::free(file->batch);
    return rc == SQLITE_OK ? closed : rc;
}

int fileRead(sqlite3_file* handle, void* data, int size, sqlite3_int64 offset)
{
    auto* file = fileOf(handle);
    if (const int rc = flush(file); rc != SQLITE_OK)
        return rc;
    return file->real->pMethods->xRead(file->real, data, size, offset);
}

int fileWrite(sqlite3_file* handle, const void* data, int size, sqlite3_int64 offset)
{
    auto* file = fileOf(handle);
    if (!file->isLog)
        return file->real->pMethods->xWrite(file->real, data, size, offset);
    const auto bytes = static_cast<std::size_t>(size);
    if (file->used && (offset != file->start + static_cast<sqlite3_int64>(file->used) ||
                       file->used + bytes > kBatchBytes)) {
        if (const int rc = flush(file); rc != SQLITE_OK)
            return rc;
    }
    if (bytes > kBatchBytes)
        return file->real->pMethods->xWrite(file->real, data, size, offset);
    if (!file->batch) {
        file->batch = static_cast<unsigned char*>(std::malloc(kBatchBytes));
        if (!file->batch)
            return file->real->pMethods->xWrite(file->real, data, size, offset);
    }
    if (!file->used)
        file->start = offset;
    std::memcpy(file->batch + file->used, data, bytes);
    file->used += bytes;
    if (file->commitFrame) {
        file->commitFrame = false;
        return flush(file);
    }
    if (size == kFrameHeaderBytes) {
        const auto* header = static_cast<const unsigned char*>(data);
        file->commitFrame = (header[4] | header[5] | header[6] | header[7]) != 0;
    }
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file* handle, sqlite3_int64 size)
{
    auto* file = fileOf(handle);
    if (const int rc = flush(file); rc != SQLITE_OK)
        return rc;
    return file->real->pMethods->xTruncate(file->real, size);
}

int fileSync(sqlite3_file* handle, int flags)
{
    auto* file = fileOf(handle);
    if (const int rc = flush(file); rc != SQLITE_OK)
        return rc;
    return file->real->pMethods->xSync(file->real, flags);
}

int fileSizeOf(sqlite3_file* handle, sqlite3_int64* size)
{
    auto* file = fileOf(handle);
    if (const int rc = flush(file); rc != SQLITE_OK)
        return rc;
    return file->real->pMethods->xFileSize(file->real, size);
}

int fileLock(sqlite3_file* handle, int level)
{
    return fileOf(handle)->real->pMethods->xLock(fileOf(handle)->real, level);
}

int fileUnlock(sqlite3_file* handle, int level)
{
    return fileOf(handle)->real->pMethods->xUnlock(fileOf(handle)->real, level);
}

int fileCheckReservedLock(sqlite3_file* handle, int* reserved)
{
    return fileOf(handle)->real->pMethods->xCheckReservedLock(fileOf(handle)->real, reserved);
}

int fileFileControl(sqlite3_file* handle, int op, void* arg)
{
    auto* file = fileOf(handle);
    if (const int rc = flush(file); rc != SQLITE_OK)
        return rc;
    return file->real->pMethods->xFileControl(file->real, op, arg);
}

int fileSectorSize(sqlite3_file* handle)
{
    return fileOf(handle)->real->pMethods->xSectorSize(fileOf(handle)->real);
}

int fileDeviceCharacteristics(sqlite3_file* handle)
{
    return fileOf(handle)->real->pMethods->xDeviceCharacteristics(fileOf(handle)->real);
}

// The log's index is shared memory of the main database file. Its header, which tells other
// connections which frames are committed, is written around a barrier: a commit's frames are
// written by then (see write), this only covers a sequence of writes that one did not foresee.
int fileShmMap(sqlite3_file* handle, int page, int pageSize, int extend, void volatile** memory)
{
    return fileOf(handle)->real->pMethods->xShmMap(fileOf(handle)->real, page, pageSize, extend,
                                                   memory);
}

int fileShmLock(sqlite3_file* handle, int offset, int n, int flags)
{
    return fileOf(handle)->real->pMethods->xShmLock(fileOf(handle)->real, offset, n, flags);
}

void fileShmBarrier(sqlite3_file* handle)
{
    flushLogOf(fileOf(handle));
    fileOf(handle)->real->pMethods->xShmBarrier(fileOf(handle)->real);
}

int fileShmUnmap(sqlite3_file* handle, int deleteFlag)
{
    return fileOf(handle)->real->pMethods->xShmUnmap(fileOf(handle)->real, deleteFlag);
}

int fileFetch(sqlite3_file* handle, sqlite3_int64 offset, int size, void** pointer)
{
    auto* file = fileOf(handle);
    if (const int rc = flush(file); rc != SQLITE_OK)
        return rc;
    return file->real->pMethods->xFetch(file->real, offset, size, pointer);
}

int fileUnfetch(sqlite3_file* handle, sqlite3_int64 offset, void* pointer)
{
    return fileOf(handle)->real->pMethods->xUnfetch(fileOf(handle)->real, offset, pointer);
}

// clang-format off
const sqlite3_io_methods kMethods = {
    3,
    fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSizeOf,
    fileLock, fileUnlock, fileCheckReservedLock, fileFileControl,
    fileSectorSize, fileDeviceCharacteristics,
    fileShmMap, fileShmLock, fileShmBarrier, fileShmUnmap,
    fileFetch, fileUnfetch,
};
// clang-format on

constexpr std::size_t kRealOffset = (sizeof(File) + 7) & ~std::size_t(7);

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* handle, int flags, int* outFlags)
{
    auto* file = fileOf(handle);
    std::memset(file, 0, sizeof(File));
    file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(handle) + kRealOffset);
    const int rc = realVfs()->xOpen(realVfs(), name, file->real, flags, outFlags);
    if (rc != SQLITE_OK || !file->real->pMethods) {
        // The file layer below cleaned up after itself; SQLite calls no method of this file.
        file->base.pMethods = nullptr;
        return rc;
    }
    // Every method is passed on: the layer below must have them all (the default one has).
    if (file->real->pMethods->iVersion < 3) {
        file->real->pMethods->xClose(file->real);
        file->base.pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    file->isLog = (flags & SQLITE_OPEN_WAL) != 0;
    file->base.pMethods = &kMethods;
    std::lock_guard lock(linksMutex());
    if (flags & SQLITE_OPEN_MAIN_DB && name) {
        databasesByName()[name] = file;
        namesOfDatabases()[file] = name;
    } else if (file->isLog && name) {
        if (const auto database = databasesByName().find(sqlite3_filename_database(name));
            database != databasesByName().end()) {
            file->database = database->second;
            database->second->log = file;
        }
    }
    return rc;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return realVfs()->xDelete(realVfs(), name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* result)
{
    return realVfs()->xAccess(realVfs(), name, flags, result);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return realVfs()->xFullPathname(realVfs(), name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name)
{
    return realVfs()->xDlOpen(realVfs(), name);
}
void vfsDlError(sqlite3_vfs*, int size, char* out)
{
    realVfs()->xDlError(realVfs(), size, out);
}
void (*vfsDlSym(sqlite3_vfs*, void* library, const char* symbol))(void)
{
    return realVfs()->xDlSym(realVfs(), library, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* library)
{
    realVfs()->xDlClose(realVfs(), library);
}
int vfsRandomness(sqlite3_vfs*, int size, char* out)
{
    return realVfs()->xRandomness(realVfs(), size, out);
}
int vfsSleep(sqlite3_vfs*, int microseconds)
{
    return realVfs()->xSleep(realVfs(), microseconds);
}
int vfsCurrentTime(sqlite3_vfs*, double* now)
{
    return realVfs()->xCurrentTime(realVfs(), now);
}
int vfsLastError(sqlite3_vfs*, int size, char* out)
{
    return realVfs()->xGetLastError(realVfs(), size, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now)
{
    return realVfs()->xCurrentTimeInt64(realVfs(), now);
}

} // namespace

const char* batchedLogVfs()
{
    static std::once_flag once;
    static sqlite3_vfs vfs{};
    std::call_once(once, [] {
        vfs.iVersion = 2;
        vfs.szOsFile = static_cast<int>(kRealOffset) + realVfs()->szOsFile;
        vfs.mxPathname = realVfs()->mxPathname;
        vfs.zName = kName;
        vfs.xOpen = vfsOpen;
        vfs.xDelete = vfsDelete;
        vfs.xAccess = vfsAccess;
        vfs.xFullPathname = vfsFullPathname;
        vfs.xDlOpen = vfsDlOpen;
        vfs.xDlError = vfsDlError;
        vfs.xDlSym = vfsDlSym;
        vfs.xDlClose = vfsDlClose;
        vfs.xRandomness = vfsRandomness;
        vfs.xSleep = vfsSleep;
        vfs.xCurrentTime = vfsCurrentTime;
        vfs.xGetLastError = vfsLastError;
        vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        sqlite3_vfs_register(&vfs, 0);
    });
    return kName;
}

} // namespace vellumora::core::store
