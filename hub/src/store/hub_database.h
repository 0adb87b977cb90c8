#pragma once

#include <SQLiteCpp/Database.h>

#include <mutex>
#include <string>

namespace vellumora::hub {

// The hub's own SQLite file, migrated to the current schema on opening. One connection serves
// every request; callers hold lock() for the whole of a request's work so that each request sees
// and leaves a consistent state.
class HubDatabase
{
public:
    explicit HubDatabase(const std::string& path);

    SQLite::Database& db() { return db_; }
    std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

    int schemaVersion();

private:
    void migrate();

    SQLite::Database db_;
    std::mutex mutex_;
};

} // namespace vellumora::hub
